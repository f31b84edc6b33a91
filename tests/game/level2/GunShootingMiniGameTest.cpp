#include <gtest/gtest.h>

#include <string>

#include "Level2TestSupport.h"
#include "game/level2/GunShootingMiniGame.h"

namespace {

using level2test::played;
using level2test::Screen;
using orv::GunShootingMiniGame;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::sceneEvent;

// The cards' buttons on screen once a card has grown: the card's centre (344, 538) minus half
// its 480 x 520 size, plus the button's place on it.
const rt::Vec2 kStart{319, 371};
// The card's corner is (104, 278), from 344 - 240 and 538 - 260, so this is the point (230, 96) on
// the card, where the button sits while it is the only one shown.
const rt::Vec2 kRetryAlone{334, 374};
const rt::Vec2 kRetryMoved{460, 374};
const rt::Vec2 kLevelMap{192, 374};
const std::string kLevelSet = "\"action\":\"set\",\"key\":\"level\"";

// Not derived from testing::Test, so that a fixture can add either Test or TestWithParam without
// inheriting Test twice.
class RangeBase {
protected:
    explicit RangeBase(const char* storedLevel)
        : s("GunShootingMiniGame", {{"level", storedLevel}}) {}
    void start() { open(s); }
    // Points r at the layer now on screen. After a retry r still holds the old scene until this
    // runs again, and the other helpers read through r.
    void open(Screen& screen) {
        ASSERT_TRUE(screen.launched()) << screen.error();
        r = screen.layer<GunShootingMiniGame>();
        ASSERT_NE(r, nullptr);
        screen.frame(1);
    }
    // The start card has grown; the start tap runs the countdown into the game.
    void begin() {
        s.advance(1.1);
        s.tap(kStart);
        // Allows 300 frames, 5 s, for a countdown of a little over 3 s, and stops on the first
        // frame that shows play running, which becomes gameStart.
        for (int i = 0; i < 300 && !r->gameRunning; ++i) s.frame(1);
        ASSERT_TRUE(r->gameRunning);
        gameStart = s.host().frame();
        s.advance(0.6);  // the first board is in place
    }
    // Takes the left board if it is within the 640 wide screen and otherwise the right one, even
    // when neither is there, so it suits only moments when a board is in place.
    rt::Sprite* board() {
        const float x = r->leftBoard->position().x;
        return x > 0 && x < 640 ? r->leftBoard : r->rightBoard;
    }
    rt::Vec2 onScreen(rt::Sprite* onBoard) {
        return board()->convertToWorldSpace(onBoard->position());
    }
    rt::Vec2 spot() { return onScreen(board() == r->leftBoard ? r->leftDot : r->rightDot); }
    rt::Sprite* lowerZone() {
        return board() == r->leftBoard ? r->leftLowerZone : r->rightLowerZone;
    }
    rt::Sprite* upperZone() {
        return board() == r->leftBoard ? r->leftUpperZone : r->rightUpperZone;
    }
    // The face of the board well away from the spot, which sits within 50 units of the middle.
    rt::Vec2 besideTheSpot() {
        const rt::Vec2 p = spot();
        const rt::Vec2 zone = onScreen(lowerZone());
        // Goes 50 units to the side opposite the spot, which keeps the shot at least 50 away from
        // it: with the zone at x 320 and the spot at 300, the shot goes to 370.
        return {zone.x + (p.x < zone.x ? 50.0f : -50.0f), zone.y - 55};
    }
    // Shoots at a point and waits until the next board is in place.
    void shootAt(rt::Vec2 p) {
        s.tap(p);
        s.advance(2.1);
    }
    // Writes the percentage straight to the timer without scoring, so setting 90 does not end the
    // game; the next event does.
    void setGauge(float percent) { r->gauge.timer()->setPercentage(percent); }
    float gauge() { return r->gauge.percentage(); }
    void untilGameTime(double seconds) {
        // Counts from gameStart, so the 0.6 s spent in begin are included: 40 gives frame
        // gameStart + 2400. The moment must still lie ahead.
        s.frame(gameStart + static_cast<long>(seconds * 60) - s.host().frame());
    }
    // The result card has grown.
    void untilTimeUpAndResult() {
        untilGameTime(40);
        s.advance(2.1);
    }

    Screen s;
    GunShootingMiniGame* r = nullptr;
    long gameStart = 0;
};

class RangeTest : public RangeBase, public ::testing::Test {
protected:
    RangeTest() : RangeBase("2") {}
    void SetUp() override { start(); }
};

TEST_F(RangeTest, TheStartTapSlidesTheGaugeInAndCountsDownToTheGame) {
    EXPECT_EQ(r->gauge.frame()->position().x, -1.950521f * 640);
    s.advance(1.1);
    s.tap(besideTheSpot());  // no game yet: nothing to shoot
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), 0u);
    const std::size_t mark = s.mark();
    s.tap(kStart);
    s.tap(kStart);  // a quick second tap while the card shrinks
    EXPECT_NEAR(r->gauge.frame()->position().x, 0.084896f * 640, 0.01f);
    EXPECT_EQ(gauge(), 0);
    s.advance(3.0);
    EXPECT_FALSE(r->gameRunning);
    s.advance(0.3);
    EXPECT_TRUE(r->gameRunning);
    EXPECT_EQ(s.countSince(mark, played("sounds/numberCount.mp3")), 3u);
    EXPECT_EQ(s.countSince(mark, played("sounds/readyGo.mp3")), 1u);
    EXPECT_EQ(r->clock.label()->string(), "40");
    s.advance(1.0);
    EXPECT_EQ(r->clock.label()->string(), "39");
    EXPECT_EQ(r->startCard().card()->scale(), 0);
}

TEST_F(RangeTest, AHitOnTheSpotRaisesTheGaugeByTenAndTheBoardLeavesHalfASecondLater) {
    begin();
    // Kept as a pointer, because board() can switch to the other one once this has left.
    rt::Sprite* shot = board();
    const float standing = shot->position().x;
    s.tap(spot());
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), 1u);
    EXPECT_TRUE(r->boardShot);
    s.advance(0.45);
    EXPECT_EQ(shot->position().x, standing);
    s.advance(0.1);
    EXPECT_FLOAT_EQ(gauge(), 10);
    EXPECT_NE(shot->position().x, standing);
    EXPECT_TRUE((shot == r->leftBoard ? r->leftMark : r->rightMark)->isVisible());
    s.advance(0.5);
    EXPECT_FALSE(r->leftMark->isVisible());
    EXPECT_FALSE(r->rightMark->isVisible());
}

// Each bad event costs 10, and the gauge never goes below 0.
struct BadEvent {
    const char* name;
    int kind;  // 0: the board beside the spot, 1: its rod, 2: no shot at all
    float from;
    float to;
};
class BadEventTest : public RangeTest, public ::testing::WithParamInterface<BadEvent> {};

TEST_P(BadEventTest, CostsTenDownToZero) {
    const BadEvent& e = GetParam();
    begin();
    setGauge(e.from);
    if (e.kind == 0) s.tap(besideTheSpot());
    if (e.kind == 1) s.tap(onScreen(upperZone()));
    // Long enough for one board to be judged and too short for a second, so 30 ends at 20 and not
    // at 10. Without a shot the board leaves by itself in this time.
    s.advance(2.0);
    EXPECT_FLOAT_EQ(gauge(), e.to);
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), e.kind == 2 ? 0u : 1u);
    EXPECT_TRUE(r->gameRunning);
}

INSTANTIATE_TEST_SUITE_P(Range, BadEventTest,
                         ::testing::Values(BadEvent{"Beside", 0, 30, 20},
                                           BadEvent{"Rod", 1, 30, 20},
                                           BadEvent{"Unshot", 2, 30, 20},
                                           BadEvent{"BesideAtZero", 0, 0, 0},
                                           BadEvent{"UnshotAtZero", 2, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RangeTest, AMissedShotLeavesItsMarkWhereItHitAndATapOffTheBoardDoesNothing) {
    begin();
    s.tap({600, 900});
    s.tap({60, 620});
    EXPECT_FALSE(r->boardShot);
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), 0u);
    const rt::Vec2 p = besideTheSpot();
    rt::Sprite* mark = board() == r->leftBoard ? r->leftMark : r->rightMark;
    s.tap(p);
    EXPECT_NEAR(board()->convertToWorldSpace(mark->position()).x, p.x, 0.01f);
    EXPECT_NEAR(board()->convertToWorldSpace(mark->position()).y, p.y, 0.01f);
}

TEST_F(RangeTest, NinetyDoesNotEndTheGameTheNextEventOfAnyKindWinsIt) {
    begin();
    setGauge(80);
    shootAt(spot());
    EXPECT_FLOAT_EQ(gauge(), 90);
    ASSERT_TRUE(r->gameRunning);
    const std::size_t mark = s.mark();
    // At a lower gauge this miss would cost ten; from 90 it fills the gauge and ends the game at
    // once, without the half second a shot board otherwise stands.
    s.tap(besideTheSpot());
    EXPECT_FALSE(r->gameRunning);
    EXPECT_FLOAT_EQ(gauge(), 100);
    // The tap takes one frame for the press and one for the release, so one frame back is the
    // press that ended the game.
    const long ended = s.host().frame() - 1;
    s.advance(3.0);
    const auto ev = s.eventsSince(mark);
    const long stored = indexOf(ev, {kLevelSet, "\"value\":3"});
    const long map = indexOf(ev, {sceneEvent("SelectionScene")});
    ASSERT_GE(stored, 0);
    ASSERT_GE(map, 0);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(stored)]) - ended, 60)
        << "the result a second later";
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(map)]) - ended, 60 + 78)
        << "then 1.3 s of the card";
    EXPECT_GE(indexOf(ev, {"\"action\":\"flush\""}), stored);
    EXPECT_EQ(orv::Progress::CurrentLevel, 3);
}

// The board whose unshot exit wins the game does not slide out, and no board follows it: once
// the game is won nothing moves until the boards are hidden.
TEST_F(RangeTest, ABoardLeavingUnshotAtNinetyEndsTheGameWonToo) {
    begin();
    setGauge(90);
    rt::Sprite* last = board();
    rt::Sprite* other = last == r->leftBoard ? r->rightBoard : r->leftBoard;
    const rt::Vec2 otherAt = other->position();
    const rt::Vec2 stood = last->position();
    for (int f = 0; f < 60 * 3 && last->isVisible(); ++f) {
        s.frame(1);
        ASSERT_EQ(last->position(), stood) << f;
        ASSERT_EQ(other->position(), otherAt) << f;
    }
    EXPECT_FALSE(r->gameRunning);
    EXPECT_FLOAT_EQ(gauge(), 100);
    EXPECT_FALSE(last->isVisible());
    s.advance(1.1);
    EXPECT_GT(r->winCard().card()->scale(), 0);
    EXPECT_EQ(r->failureCard().card()->scale(), 0);
}

// A touch scores at most one shot: once it has hit the left board the right one is not tried,
// even where the two would lie on top of each other.
TEST_F(RangeTest, ATouchThatHitsTheLeftBoardIsNotTriedOnTheRightOne) {
    begin();
    for (rt::Sprite* b : {r->leftBoard, r->rightBoard}) b->stopAllActions();
    r->leftBoard->setPosition(0.498437f * 640, 0.645833f * 960);
    const rt::Vec2 p = r->leftBoard->convertToWorldSpace(r->leftDot->position());
    const rt::Vec2 rightDot = r->rightBoard->convertToWorldSpace(r->rightDot->position());
    r->rightBoard->setPosition(r->rightBoard->position() + (p - rightDot));
    s.tap(p);
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), 1u);
    EXPECT_EQ(r->shotBoard, 1);
    EXPECT_EQ(r->rightDot->numberOfRunningActions(), 0u);
}

// When the time is up the gauge decides: 50 or more passes.
struct TimeUp {
    const char* name;
    float gauge;
    bool passes;
};
class TimeUpTest : public RangeTest, public ::testing::WithParamInterface<TimeUp> {};

TEST_P(TimeUpTest, TheGaugeDecides) {
    begin();
    // The last board to score before the end leaves at 38 s; the next one is still coming in.
    untilGameTime(39);
    setGauge(GetParam().gauge);
    untilGameTime(40);
    EXPECT_EQ(r->clock.label()->string(), "0");
    EXPECT_FALSE(r->gameRunning);
    s.advance(2.1);
    EXPECT_FALSE(r->leftBoard->isVisible());
    EXPECT_FALSE(r->rightBoard->isVisible());
    EXPECT_EQ(r->winCard().card()->scale() > 0, GetParam().passes);
    EXPECT_EQ(r->failureCard().card()->scale() > 0, !GetParam().passes);
    EXPECT_EQ(s.count({kLevelSet}), GetParam().passes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Range, TimeUpTest,
                         ::testing::Values(TimeUp{"AtFifty", 50, true},
                                           TimeUp{"AtForty", 40, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RangeTest, AFirstFailureOffersOnlyRetryAndARetriedRangeUnlocksLevelThreeAtOnce) {
    begin();
    setGauge(0);
    untilTimeUpAndResult();
    ASSERT_GT(r->failureCard().card()->scale(), 0);
    EXPECT_FALSE(r->wayOnButton->isVisible());
    s.tap(kLevelMap);  // its hidden box does not answer
    EXPECT_EQ(s.scene(), "GunShootingMiniGame");
    EXPECT_EQ(s.layer<GunShootingMiniGame>(), r);

    s.tap(kRetryAlone);
    ASSERT_NE(s.layer<GunShootingMiniGame>(), r);
    start();
    EXPECT_EQ(GunShootingMiniGame::gungameretrycount, 0);
    EXPECT_EQ(s.count({kLevelSet, "\"value\":3"}), 1u);
    EXPECT_EQ(orv::Progress::CurrentLevel, 3);
    EXPECT_TRUE(r->wayOnButton->isVisible());
    EXPECT_EQ(r->wayOnButton->position(), (rt::Vec2{88, 96}));
    EXPECT_EQ(r->retryButton->position(), (rt::Vec2{356, 96}));

    // Failed again, it leads to the map, and the level stays unlocked.
    begin();
    setGauge(0);
    untilTimeUpAndResult();
    s.tap(kLevelMap);
    EXPECT_EQ(s.scene(), "SelectionScene");
    EXPECT_EQ(s.count({kLevelSet}), 1u);
}

// Two fingers lifted from retry in one frame retry once: one click, one count, one new range.
TEST_F(RangeTest, TwoFingersOnRetryInOneFrameRetryOnce) {
    begin();
    setGauge(0);
    untilTimeUpAndResult();
    ASSERT_GT(r->failureCard().card()->scale(), 0);
    const std::size_t mark = s.mark();
    s.host().down(kRetryAlone.x, kRetryAlone.y, 0);
    s.host().down(kRetryAlone.x + 10, kRetryAlone.y, 1);
    s.frame(1);
    s.host().up(kRetryAlone.x, kRetryAlone.y, 0);
    s.host().up(kRetryAlone.x + 10, kRetryAlone.y, 1);
    s.frame(2);
    const auto ev = s.eventsSince(mark);
    std::size_t clicks = 0;
    std::size_t ranges = 0;
    for (const std::string& line : ev) {
        clicks += line.find(played("sounds/click.mp3")) != std::string::npos ? 1 : 0;
        ranges += line.find(sceneEvent("GunShootingMiniGame")) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(clicks, 1u);
    EXPECT_EQ(ranges, 1u);
    EXPECT_EQ(GunShootingMiniGame::gungameretrycount, 0) << "the new range has read the one retry";
}

// A player who has gone further keeps it: neither the retry nor the win writes "level".
class HigherLevelTest : public RangeBase, public ::testing::TestWithParam<const char*> {
protected:
    // GetParam is static, so it can be called here although RangeBase is built before the
    // TestWithParam base.
    HigherLevelTest() : RangeBase(GetParam()) {}
    void SetUp() override { start(); }
};

TEST_P(HigherLevelTest, IsNeverLowered) {
    begin();
    setGauge(0);
    untilTimeUpAndResult();
    ASSERT_GT(r->failureCard().card()->scale(), 0);
    s.tap(kRetryAlone);
    start();
    EXPECT_TRUE(r->wayOnButton->isVisible());
    begin();
    setGauge(90);
    s.advance(5);
    EXPECT_EQ(s.scene(), "SelectionScene");
    EXPECT_TRUE(s.storeEvents().empty()) << GetParam();
}

// 3 is the edge case, equal to the level a win unlocks; 5 lies beyond it.
INSTANTIATE_TEST_SUITE_P(Range, HigherLevelTest, ::testing::Values("3", "5"));

TEST(RangeBackTest, InEveryStateReturnsToTheMapStoringNothing) {
    // Seconds after the start tap. By 47 the countdown of about 3 s, 40 s of play and the 2.1 s
    // for the result card have passed, and with no shots the gauge is still 0.
    const double moments[] = {0.5, 2.0, 8.0, 47.0};  // the card, the countdown, play, failed
    for (double at : moments) {
        Screen screen{"GunShootingMiniGame", {{"level", "2"}}};
        screen.advance(1.1);
        screen.tap(kStart);
        screen.advance(at);
        screen.back();
        EXPECT_EQ(screen.scene(), "SelectionScene") << at;
        EXPECT_TRUE(screen.storeEvents().empty()) << at;
    }
}

}  // namespace
