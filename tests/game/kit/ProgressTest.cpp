/*
 * Exercises the saved level progress and the rule for retried games, checking the store, the
 * in-memory level and the event log. The retry rule unlocks levels in the same store and
 * CurrentLevel that the progress tests use. CurrentLevel is static and outlives a single test, so
 * the tests that read it set it first.
 */
#include "KitProbe.h"
#include "game/kit/Progress.h"
#include "game/kit/RetryRule.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using kittest::KitTest;

// A stored value of 0 means the test writes no level beforehand; expected is what the store must
// hold after the raise.
struct Raise {
    int stored;
    int raiseTo;
    int expected;
};

class RaiseLevelTest : public KitTest, public ::testing::WithParamInterface<Raise> {};

TEST_P(RaiseLevelTest, OnlyEverRaisesAndFlushesWhatItWrites) {
    const Raise r = GetParam();
    if (r.stored != 0) t.host().store().setInt("level", r.stored);
    orv::Progress::CurrentLevel = r.stored == 0 ? 1 : r.stored;
    // Marked after the setup write, so only events caused by raiseLevel are looked at.
    const std::size_t mark = t.mark();
    orv::Progress::raiseLevel(r.raiseTo);
    EXPECT_EQ(t.host().store().getInt("level"), r.expected);
    // A changed value is the sign of a write. For {4, 3, 4} nothing changes, so CurrentLevel stays
    // 4 and neither a flush nor a level event may appear.
    const bool wrote = r.expected != r.stored;
    EXPECT_EQ(orv::Progress::CurrentLevel, wrote ? r.raiseTo : (r.stored == 0 ? 1 : r.stored));
    const auto events = t.eventsSince(mark);
    EXPECT_EQ(shelltest::indexOf(events, {"\"store\"", "\"action\":\"flush\""}) >= 0, wrote);
    EXPECT_EQ(shelltest::indexOf(events, {"\"store\"", "\"key\":\"level\""}) >= 0, wrote);
}

// The cases cover raising from nothing and by one level, asking for the level already held, and
// asking for a lower one.
INSTANTIATE_TEST_SUITE_P(Kit, RaiseLevelTest,
                         ::testing::Values(Raise{0, 2, 2}, Raise{1, 2, 2}, Raise{2, 3, 3},
                                           Raise{3, 3, 3}, Raise{4, 3, 4}, Raise{5, 4, 5}));

TEST_F(KitTest, TheLastLevelIsMarkedDoneOnceWithoutTouchingTheLevel) {
    t.host().store().setInt("level", 5);
    orv::Progress::markLevel5Done();
    EXPECT_EQ(t.host().store().getInt("level5"), 1);
    EXPECT_EQ(t.host().store().getInt("level"), 5);
    const std::size_t mark = t.mark();
    orv::Progress::markLevel5Done();
    EXPECT_TRUE(t.eventsSince(mark).empty()) << "nothing more to write";
}

class RetryRuleTest : public KitTest {
protected:
    void SetUp() override {
        // Must run first, since it sets the probe used on the next line.
        KitTest::SetUp();
        retry = probe->addSprite("ambulanceminigame/splash/2.png", {230, 96}, 1);
        // Starts hidden and at the origin, so a later visible state or new position can only come
        // from the rule.
        wayOn = probe->addSprite("ambulanceminigame/splash/3.png", {0, 0}, 1);
        wayOn->setVisible(false);
        orv::Progress::CurrentLevel = 2;
        t.host().store().setInt("level", 2);
    }
    rt::Sprite* retry = nullptr;
    rt::Sprite* wayOn = nullptr;
};

// With a count of 0 the rule returns false and ignores the level 3 it was offered.
TEST_F(RetryRuleTest, AFirstAttemptKeepsOnlyTheRetryButtonAndUnlocksNothing) {
    int retryCount = 0;
    EXPECT_FALSE(orv::RetryRule::onCreate(retryCount, retry, wayOn, 3));
    EXPECT_FALSE(wayOn->isVisible());
    EXPECT_EQ(retry->position(), (rt::Vec2{230, 96}));
    EXPECT_EQ(t.host().store().getInt("level"), 2);
}

TEST_F(RetryRuleTest, ARetriedGameOffersAWayOnAndUnlocksTheNextLevelAtOnce) {
    int retryCount = 0;
    orv::RetryRule::retried(retryCount);
    EXPECT_TRUE(orv::RetryRule::onCreate(retryCount, retry, wayOn, 3));
    EXPECT_EQ(retryCount, 0) << "the next game is a first attempt again unless retried";
    EXPECT_TRUE(wayOn->isVisible());
    // The two buttons end up side by side at y = 96: the retry button moves from x 230 to 356 to
    // make room.
    EXPECT_EQ(wayOn->position(), (rt::Vec2{88, 96}));
    EXPECT_EQ(retry->position(), (rt::Vec2{356, 96}));
    EXPECT_EQ(t.host().store().getInt("level"), 3);
    EXPECT_EQ(orv::Progress::CurrentLevel, 3);
}

// A next level of 0 means there is nothing to unlock, so the store must not be touched at all.
TEST_F(RetryRuleTest, AGameThatUnlocksNothingOnlyMovesItsButtons) {
    int retryCount = 1;
    const std::size_t mark = t.mark();
    EXPECT_TRUE(orv::RetryRule::onCreate(retryCount, retry, wayOn, 0));
    EXPECT_TRUE(wayOn->isVisible());
    EXPECT_EQ(t.host().store().getInt("level"), 2);
    EXPECT_EQ(shelltest::indexOf(t.eventsSince(mark), {"\"store\""}), -1);
}

// A second tap must not cancel the first, and one onCreate must bring the counter back to 0
// however many taps came before.
TEST_F(RetryRuleTest, TwoRetryTapsBeforeTheChangeStillCountAsARetry) {
    int retryCount = 0;
    orv::RetryRule::retried(retryCount);
    orv::RetryRule::retried(retryCount);
    EXPECT_TRUE(orv::RetryRule::onCreate(retryCount, retry, wayOn, 3));
    EXPECT_EQ(retryCount, 0);
}

}  // namespace
