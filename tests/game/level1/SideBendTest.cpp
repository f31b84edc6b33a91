/*
 * Drives the side-bend exercise through simulated touches on a headless host and judges it by the
 * scene's fields and the host's event log. A small driver launches the scene with a preset store,
 * steps to the frame where the buttons open, and turns strings of L and R into spaced taps.
 * Completion takes ten left and right pairs plus the release of the last touch, after which the
 * popup leads to a replay or the level map. The tests check the order of logged events as well as
 * their number, because sounds, scene changes and store writes must follow one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExerciseTestSupport.h"
#include "GameTestHost.h"
#include "game/level1/SideBend.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::SelectionScene;
using orv::SideBend;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::Presets;
using shelltest::sceneEvent;

using exercisetest::kLeft;
using exercisetest::kRight;
// From the scene's first frame: the countdown, the right button's 0.3 s wait and its pop.
constexpr long kButtonsOnFrame = 192 + 18 + 18;

using exercisetest::digit;

// The side bends on the headless host, with the progress store preset as a test needs it.
class Bends {
public:
    explicit Bends(Presets presets = {}) : t(withConsent(std::move(presets)), "SideBend") {}

    SideBend* scene() { return t.layer<SideBend>(); }
    // Steps only the frames still missing up to 228, so it also works after a test has already
    // spent some on early taps. It counts from the host's first frame, so it suits the first scene
    // but not a replayed one.
    void untilButtonsWork() { t.host().stepFrames(kButtonsOnFrame - t.host().frame()); }
    // 'L' and 'R' tap that side; each tap waits out the other side's lock after its release.
    void bend(const std::string& taps) {
        for (char c : taps) {
            const rt::Vec2 p = c == 'L' ? kLeft : kRight;
            t.host().tap(p.x, p.y);
            // The wait must outlast the tenth of a second for which the other side stays locked,
            // or the next tap of an alternating string would be ignored.
            t.host().advance(0.15);
        }
    }
    // Nine repetitions, then the left tap and the right touch down of the tenth.
    void downOnTheTenth() {
        bend("LRLRLRLRLRLRLRLRLRL");
        t.down(kRight.x, kRight.y);
    }
    // Expects working buttons and a count of zero. The release ends the exercise, and the 0.3 s
    // lets the popup become ready for taps.
    void complete() {
        downOnTheTenth();
        t.up(kRight.x, kRight.y);
        t.host().advance(0.3);
    }
    // The button's position is relative to the popup, so it has to be converted before it can
    // serve as a touch point.
    rt::Vec2 onScreen(rt::Sprite* button) {
        return scene()->wellDonePopup->convertToWorldSpace(button->position());
    }
    std::vector<std::string> storeEvents() const { return t.eventsWith({"\"store\""}); }

    GameTestHost t;

private:
    // Static because it runs in the initializer list, before the host member exists.
    static Presets withConsent(Presets p) {
        p.emplace_back("UserConsent", "true");
        return p;
    }
};

// GoogleTest builds the driver member before SetUp runs, so the scene has already launched when
// the process state is reset. A test that needs the state prepared before launch builds its own
// driver after resetting.
class SideBendTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(b.t.launched()) << b.t.error();
        ASSERT_NE(b.scene(), nullptr);
    }
    // Counts over the whole log since launch, so expected numbers accumulate within a test.
    std::size_t count(std::initializer_list<std::string> fragments) {
        return b.t.eventsWith(fragments).size();
    }

    Bends b;
};

TEST_F(SideBendTest, OpensWithItsTuneAndTheButtonsWorkThreePointEightSecondsIn) {
    SideBend* s = b.scene();
    const auto& ev = b.t.events();
    const long tune = indexOf(ev, {"sounds/abc.mp3"});
    // A negative index means no such event, so this must pass before the index is cast and used.
    ASSERT_GE(tune, 0);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(tune)]), 0);
    EXPECT_TRUE(s->exerciseActive);
    EXPECT_TRUE(s->neutralPose->isVisible());
    EXPECT_FALSE(s->leftBendPose->isVisible() || s->rightBendPose->isVisible());
    EXPECT_FLOAT_EQ(s->leftButton->scale(), 0);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 0);

    // The taps themselves advance the frame, which ends the loop. Stopping four frames early keeps
    // the last pair from running past the opening frame.
    while (b.t.host().frame() < kButtonsOnFrame - 4) {
        b.t.host().tap(kLeft.x, kLeft.y);
        b.t.host().tap(kRight.x, kRight.y);
    }
    b.untilButtonsWork();
    EXPECT_TRUE(s->leftButtonOn && s->rightButtonOn);
    EXPECT_EQ(count({"click.mp3"}), 0u);
    EXPECT_EQ(s->leftTapped + s->rightTapped, 0);
    EXPECT_TRUE(s->neutralPose->isVisible());
}

// The order of the sides is free and repeats on one side add nothing: LRRL gives one pair from LR
// and a second from RL, while LRLRL gives two and leaves a left tap waiting.
TEST_F(SideBendTest, ARepetitionNeedsOneTapOnEachSide) {
    struct Case {
        const char* taps;
        int repetitions;
    };
    for (const Case c :
         {Case{"LLR", 1}, Case{"LRRL", 2}, Case{"LLLL", 0}, Case{"RL", 1}, Case{"LRLRL", 2}}) {
        SCOPED_TRACE(c.taps);
        Bends h;
        h.untilButtonsWork();
        h.bend(c.taps);
        EXPECT_EQ(h.scene()->bendCount, c.repetitions);
        EXPECT_EQ(h.t.eventsWith({"sounds/count.mp3"}).size(),
                  static_cast<std::size_t>(c.repetitions));
        // Every accepted tap clicks, including a repeated one that adds no repetition.
        EXPECT_EQ(h.t.eventsWith({"click.mp3"}).size(), std::string(c.taps).size());
        EXPECT_EQ(h.scene()->counterDigit, h.t.findSprite(digit(c.repetitions)));
    }
}

TEST_F(SideBendTest, HoldingBendsHerAndTheOtherSideWaitsATenthOfASecondAfterTheRelease) {
    b.untilButtonsWork();
    SideBend* s = b.scene();
    b.t.host().down(kLeft.x, kLeft.y, 0);
    // A full second lets the press and bend animations settle before their scales are compared.
    b.t.host().advance(1.0);
    EXPECT_TRUE(s->leftHeld);
    EXPECT_TRUE(s->leftBendPose->isVisible());
    EXPECT_FALSE(s->neutralPose->isVisible());
    EXPECT_FLOAT_EQ(s->leftButton->scale(), 0.9f);
    EXPECT_FLOAT_EQ(s->leftBendPose->scaleY(), 1);

    // A second finger on the other side does nothing while the first one holds.
    b.t.down(kRight.x, kRight.y, 1);
    EXPECT_EQ(count({"click.mp3"}), 1u);
    EXPECT_EQ(s->rightTapped, 0);
    EXPECT_TRUE(s->leftBendPose->isVisible());

    // The release sets her upright with a small rock; the right side opens only after it.
    b.t.up(kLeft.x, kLeft.y, 0);
    b.t.up(kRight.x, kRight.y, 1);
    EXPECT_TRUE(s->neutralPose->isVisible());
    EXPECT_FALSE(s->leftBendPose->isVisible());
    EXPECT_GT(s->neutralPose->rotation(), 0);
    EXPECT_FALSE(s->rightButtonOn);
    b.t.host().tap(kRight.x, kRight.y);
    EXPECT_EQ(count({"click.mp3"}), 1u);
    // The tapped side itself stays open: it is accepted but counts nothing.
    b.t.host().tap(kLeft.x, kLeft.y);
    EXPECT_EQ(count({"click.mp3"}), 2u);
    EXPECT_EQ(s->bendCount, 0);

    b.t.host().advance(0.15);
    EXPECT_TRUE(s->rightButtonOn);
    EXPECT_FLOAT_EQ(s->neutralPose->rotation(), 0);
    b.t.host().tap(kRight.x, kRight.y);
    // Two left taps and one right tap make a single repetition.
    EXPECT_EQ(s->bendCount, 1);
    EXPECT_FALSE(s->leftButtonOn);
    b.t.host().advance(0.15);
    EXPECT_TRUE(s->leftButtonOn);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 1);
}

TEST_F(SideBendTest, TheTenthRepetitionEndsTheExerciseWhenItsTouchEnds) {
    b.untilButtonsWork();
    SideBend* s = b.scene();
    // Eleven taps are five pairs and a waiting left, so the next right tap makes the sixth
    // repetition and starts the breathing loop.
    b.bend("LRLRLRLRLRL");
    EXPECT_EQ(s->bendCount, 5);
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 0u);
    b.bend("R");
    EXPECT_EQ(count({"Human Breath Sound.wav", "\"loop\":true"}), 1u);

    // Back to nine, then the tenth on a touch down.
    b.bend("LRLRLRL");
    b.t.down(kRight.x, kRight.y);
    EXPECT_EQ(s->bendCount, 10);
    EXPECT_TRUE(s->rightBendPose->isVisible());
    EXPECT_EQ(count({"level complete.wav"}), 0u);
    EXPECT_TRUE(b.storeEvents().empty());

    b.t.up(kRight.x, kRight.y);
    const auto& ev = b.t.events();
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    ASSERT_GE(stopAll, 0);
    // The completion sound has to come after the stop of all audio, or it would be cut off with
    // the loop.
    EXPECT_GT(indexOf(ev, {"level complete.wav"}), stopAll);
    EXPECT_TRUE(b.t.host().audio().playingLoops().empty());
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 1u);
    EXPECT_FALSE(s->exerciseActive);
    EXPECT_EQ(s->bendCount, 0);
    // The count is cleared on completion, yet the digit shown stays at ten.
    EXPECT_EQ(s->counterDigit, b.t.findSprite(digit(10)));
    EXPECT_TRUE(s->neutralPose->isVisible());
    EXPECT_FALSE(s->leftBendPose->isVisible() || s->rightBendPose->isVisible());

    // The release rock still re-opens a button flag later, but nothing reacts any more.
    b.t.host().advance(0.3);
    EXPECT_TRUE(s->popupReady);
    const std::size_t before = b.t.mark();
    b.bend("LRLR");
    EXPECT_TRUE(b.t.eventsSince(before).empty());
    EXPECT_EQ(s->bendCount, 0);
    EXPECT_TRUE(s->neutralPose->isVisible());
}

TEST_F(SideBendTest, CompletionUnlocksLevelTwoOnlyWhenItIsNotOpenYet) {
    struct Case {
        const char* stored;  // null: never written
        bool writes;
    };
    for (const Case c : {Case{nullptr, true}, Case{"0", true}, Case{"1", true}, Case{"2", false},
                         Case{"5", false}}) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        orv::resetProcessState();
        orv::Progress::CurrentLevel = 4;  // whatever the running game believed before
        // An absent key and a stored 0 are separate cases, and both must lead to a write.
        Bends h(c.stored ? Presets{{"level", c.stored}} : Presets{});
        ASSERT_TRUE(h.t.launched()) << h.t.error();
        h.untilButtonsWork();
        h.complete();

        const auto writes = h.storeEvents();
        if (c.writes) {
            ASSERT_EQ(writes.size(), 2u);
            EXPECT_NE(writes[0].find("\"action\":\"set\",\"key\":\"level\",\"value\":2"),
                      std::string::npos);
            EXPECT_NE(writes[1].find("\"action\":\"flush\""), std::string::npos);
            EXPECT_EQ(orv::Progress::CurrentLevel, 2);
            EXPECT_EQ(h.t.host().rawStore().getInt("level"), 2);
        } else {
            EXPECT_TRUE(writes.empty());
            // The preset 4 survives here and becomes 2 in the writing cases, so the decision rests
            // on the stored level and not on this variable.
            EXPECT_EQ(orv::Progress::CurrentLevel, 4);
            // The stored text cannot be null in this branch, since the null case expects a write.
            EXPECT_EQ(h.t.host().rawStore().getInt("level"), std::stoi(c.stored));
        }
    }
}

TEST_F(SideBendTest, ReplayingAndCompletingAgainWritesTheProgressOnce) {
    b.untilButtonsWork();
    b.complete();
    ASSERT_TRUE(b.scene()->popupReady);
    const rt::Vec2 replay = b.onScreen(b.scene()->replayButton);
    const std::size_t before = b.t.mark();
    b.t.host().tap(replay.x, replay.y);
    const auto ev = b.t.eventsSince(before);
    EXPECT_LT(indexOf(ev, {"click.mp3"}), indexOf(ev, {sceneEvent("SideBend")}));
    ASSERT_NE(b.scene(), nullptr);
    EXPECT_TRUE(b.scene()->exerciseActive);
    EXPECT_EQ(b.scene()->counterDigit, b.t.findSprite(digit(0)));

    // The replayed scene runs its own countdown, so the wait is a little over 3.8 s from its
    // start.
    b.t.host().advance(3.9);
    b.complete();
    EXPECT_TRUE(b.scene()->popupReady);
    // The second completion finds level 2 already stored and leaves the store alone.
    EXPECT_EQ(b.t.eventsWith({"\"store\"", "\"set\""}).size(), 1u);
    EXPECT_EQ(b.t.eventsWith({"\"store\"", "\"flush\""}).size(), 1u);
}

TEST_F(SideBendTest, NextOpensTheLevelMapWithLevelTwoUnlocked) {
    b.untilButtonsWork();
    b.complete();
    const rt::Vec2 next = b.onScreen(b.scene()->nextButton);
    const std::size_t before = b.t.mark();
    // A touch down alone is enough for this button; no release is sent.
    b.t.down(next.x, next.y);
    const auto ev = b.t.eventsSince(before);
    const long click = indexOf(ev, {"click.mp3"});
    const long map = indexOf(ev, {sceneEvent("SelectionScene")});
    ASSERT_GE(click, 0);
    ASSERT_GT(map, click);
    // The fade takes no time: the map shows in the frame of the touch.
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(map)]), b.t.host().frame());
    SelectionScene* levelMap = b.t.layer<SelectionScene>();
    ASSERT_NE(levelMap, nullptr);
    ASSERT_EQ(levelMap->locks.size(), 5u);
    EXPECT_FALSE(levelMap->locks[0]->isVisible());
    EXPECT_FALSE(levelMap->locks[1]->isVisible());
    EXPECT_TRUE(levelMap->locks[2]->isVisible());
}

TEST_F(SideBendTest, BackLeavesForTheLevelMapSilentlyAndSavesNothing) {
    b.untilButtonsWork();
    // Twelve taps give six repetitions, enough for the breathing loop to be playing when the
    // player leaves.
    b.bend("LRLRLRLRLRLR");
    ASSERT_EQ(b.t.host().audio().playingLoops().size(), 1u);
    // Even with the tenth repetition counted, leaving before its release saves nothing.
    b.bend("LRLRLRL");
    b.t.down(kRight.x, kRight.y);
    EXPECT_EQ(b.scene()->bendCount, 10);
    const std::size_t before = b.t.mark();
    b.t.back();
    const auto ev = b.t.eventsSince(before);
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    ASSERT_GE(stopAll, 0);
    EXPECT_GT(indexOf(ev, {sceneEvent("SelectionScene")}), stopAll);
    EXPECT_TRUE(b.t.host().audio().playingLoops().empty());
    EXPECT_TRUE(b.storeEvents().empty());
    EXPECT_EQ(orv::Progress::CurrentLevel, 1);
}

}  // namespace
