#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExerciseTestSupport.h"
#include "GameTestHost.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::PushingScene;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::sceneEvent;

constexpr float kButtonX = 320, kButtonY = 61;
// Frames of the countdown (from the first count sound to the start) and of the button's pop.
constexpr long kCountdownFrames = 192;
constexpr long kPopFrames = 18;
constexpr long kReleaseFrames = 12;

using exercisetest::digit;

class PushingSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(scene(), nullptr);
    }

    PushingScene* scene() { return t.layer<PushingScene>(); }

    // Past the countdown and the button's pop: pushes count from here on.
    void untilReady() {
        t.host().advance(3.6);
        ASSERT_TRUE(scene()->pressReady);
    }
    // Complete taps, each followed by enough time for the bar to come back down.
    void push(int times) {
        for (int i = 0; i < times; ++i) {
            t.host().tap(kButtonX, kButtonY);
            t.host().advance(0.25);
        }
    }
    // Where a popup button is on screen once the popup has popped up.
    rt::Vec2 onScreen(rt::Sprite* button) {
        return scene()->wellDonePopup->convertToWorldSpace(button->position());
    }

    std::size_t count(std::initializer_list<std::string> fragments) {
        return t.eventsWith(fragments).size();
    }

    GameTestHost t{{{"UserConsent", "true"}}, "PushingScene"};
};

TEST_F(PushingSceneTest, CountdownRunsThreePointTwoSecondsAndTouchesDuringItDoNothing) {
    PushingScene* s = scene();
    for (rt::Sprite* image : s->countdownImages) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->opacity(), 0);
    }
    EXPECT_TRUE(s->restPose->isVisible());
    EXPECT_FALSE(s->pushPose->isVisible());
    EXPECT_FLOAT_EQ(s->counterFrame->scale(), 0);
    EXPECT_FLOAT_EQ(s->wellDonePopup->scale(), 0);
    ASSERT_NE(t.findSprite(digit(0)), nullptr);
    EXPECT_EQ(t.findSprite(digit(0))->parent(), s->counterFrame);

    // Taps on the button and where the popup's buttons will be, all through the countdown.
    const rt::Vec2 replayAt{320 - 443 / 2.0f + 93, 519 - 380 / 2.0f + 100};
    const rt::Vec2 nextAt{320 - 443 / 2.0f + 350, 519 - 380 / 2.0f + 100};
    while (t.host().frame() < kCountdownFrames - 10) {
        t.host().tap(kButtonX, kButtonY);
        t.host().tap(replayAt.x, replayAt.y);
        t.host().tap(nextAt.x, nextAt.y);
    }
    ASSERT_LT(t.host().frame(), kCountdownFrames);

    // Counted from the frame the scene was shown: the first number comes with the first frame,
    // the next ones 0.8 s and 1.6 s later.
    const long entry = frameOf(t.eventsWith({sceneEvent("PushingScene")}).at(0));
    const auto counts = t.eventsWith({"\"effect\"", "numberCount.mp3"});
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(frameOf(counts[0]), entry + 1);
    EXPECT_EQ(frameOf(counts[1]), entry + 48);
    EXPECT_EQ(frameOf(counts[2]), entry + 96);
    // "Ready, go" follows the third count in the same frame.
    const long third = indexOf(t.events(), {counts[2]});
    const long readyGo = indexOf(t.events(), {"readyGo.mp3"});
    EXPECT_EQ(readyGo, third + 1);

    // gameStart: the button and the counter start their pop exactly 3.2 s after the scene was
    // shown.
    t.host().stepFrames(entry + kCountdownFrames - 1 - t.host().frame());
    EXPECT_EQ(s->pressButton->numberOfRunningActions(), 0u);
    EXPECT_EQ(s->counterFrame->numberOfRunningActions(), 0u);
    t.host().stepFrames(1);
    EXPECT_EQ(s->pressButton->numberOfRunningActions(), 1u);
    EXPECT_EQ(s->counterFrame->numberOfRunningActions(), 1u);
    EXPECT_FALSE(s->pressReady);

    // Input opens when the button's pop ends.
    t.host().stepFrames(kPopFrames - 1);
    EXPECT_FALSE(s->pressReady);
    t.host().stepFrames(1);
    EXPECT_TRUE(s->pressReady);
    EXPECT_FLOAT_EQ(s->counterFrame->scale(), 1);

    EXPECT_EQ(s->pushCount, 0);
    EXPECT_EQ(count({"click.mp3"}), 0u);
    EXPECT_EQ(count({"sounds/count.mp3"}), 0u);
    EXPECT_EQ(count({"\"scene\""}), 1u);
}

TEST_F(PushingSceneTest, APushCountsWhenTheBarIsBackDownTwoTenthsAfterTheRelease) {
    untilReady();
    PushingScene* s = scene();

    // Holding: the pushing pose lifts the bar, however long the finger stays.
    t.down(kButtonX, kButtonY);
    EXPECT_EQ(count({"click.mp3"}), 1u);
    EXPECT_TRUE(s->pressing);
    EXPECT_FALSE(s->restPose->isVisible());
    EXPECT_TRUE(s->pushPose->isVisible());
    t.host().advance(2.0);
    EXPECT_FLOAT_EQ(s->pushPose->position().y, 580);
    EXPECT_EQ(s->pushCount, 0);

    t.up(kButtonX, kButtonY);
    EXPECT_FALSE(s->pressing);
    t.host().stepFrames(kReleaseFrames - 1);
    EXPECT_EQ(s->pushCount, 0);
    EXPECT_TRUE(s->pushPose->isVisible());
    EXPECT_EQ(count({"sounds/count.mp3"}), 0u);
    t.host().stepFrames(1);
    EXPECT_EQ(s->pushCount, 1);
    EXPECT_FLOAT_EQ(s->pushPose->position().y, 565);
    EXPECT_TRUE(s->restPose->isVisible());
    EXPECT_FALSE(s->pushPose->isVisible());
    EXPECT_EQ(count({"sounds/count.mp3"}), 1u);
    // The counter holds exactly one number, the new one, in the middle of its panel.
    ASSERT_NE(t.findSprite(digit(1)), nullptr);
    EXPECT_EQ(s->counterDigit, t.findSprite(digit(1)));
    EXPECT_EQ(s->counterDigit->parent(), s->counterFrame);
    EXPECT_FLOAT_EQ(s->counterDigit->position().x, 36);
    EXPECT_FLOAT_EQ(s->counterDigit->position().y, 61);
    EXPECT_EQ(s->counterFrame->children().size(), 1u);

    // The shortest tap counts just the same.
    t.host().tap(kButtonX, kButtonY);
    t.host().advance(0.25);
    EXPECT_EQ(s->pushCount, 2);
    EXPECT_EQ(s->counterDigit, t.findSprite(digit(2)));
}

TEST_F(PushingSceneTest, APressDuringTheReleaseCancelsItSoTwoQuickTapsCountOnce) {
    untilReady();
    PushingScene* s = scene();
    t.host().tap(kButtonX, kButtonY);
    t.host().advance(0.1);
    t.host().tap(kButtonX, kButtonY);
    t.host().advance(1.0);
    EXPECT_EQ(count({"click.mp3"}), 2u);
    EXPECT_EQ(count({"sounds/count.mp3"}), 1u);
    EXPECT_EQ(s->pushCount, 1);
    EXPECT_TRUE(s->restPose->isVisible());
    EXPECT_FALSE(s->pushPose->isVisible());

    // Taps far enough apart each count.
    push(2);
    EXPECT_EQ(s->pushCount, 3);
}

TEST_F(PushingSceneTest, BreathingFromTheSixthPushUntilTheTenthEndsTheExercise) {
    untilReady();
    PushingScene* s = scene();
    push(5);
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 0u);
    push(1);
    const auto breath = t.eventsWith({"Human Breath Sound.wav"});
    ASSERT_EQ(breath.size(), 1u);
    EXPECT_NE(breath[0].find("\"loop\":true"), std::string::npos);
    EXPECT_EQ(t.host().audio().playingLoops().size(), 1u);

    push(3);
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 1u);
    t.host().tap(kButtonX, kButtonY);
    t.host().advance(0.2);
    EXPECT_EQ(s->pushCount, 10);
    EXPECT_EQ(s->counterDigit, t.findSprite(digit(10)));
    EXPECT_FALSE(s->pressReady);

    // Everything stops (the breathing too), then the fanfare plays.
    const auto& ev = t.events();
    const auto counted = t.eventsWith({"sounds/count.mp3"});
    ASSERT_EQ(counted.size(), 10u);
    const long tenth = indexOf(ev, {counted[9]});
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    const long fanfare = indexOf(ev, {"level complete.wav"});
    EXPECT_GT(stopAll, tenth);
    EXPECT_GT(fanfare, stopAll);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(fanfare)]), frameOf(counted[9]));
    EXPECT_TRUE(t.host().audio().playingLoops().empty());

    // The popup pops up over 0.3 s; only then do its buttons work.
    EXPECT_FALSE(s->popupReady);
    t.host().advance(0.3);
    EXPECT_TRUE(s->popupReady);
    EXPECT_FLOAT_EQ(s->wellDonePopup->scale(), 1);

    // The press button no longer reacts.
    const std::size_t before = t.mark();
    t.host().tap(kButtonX, kButtonY);
    t.host().advance(0.5);
    EXPECT_TRUE(t.eventsSince(before).empty());
    EXPECT_EQ(s->pushCount, 10);
    EXPECT_TRUE(s->restPose->isVisible());
}

TEST_F(PushingSceneTest, PopupButtonsReplayWithAFreshPressMachineOrGoOnToTheBike) {
    struct Case {
        bool replay;
        const char* scene;
        bool clicks;
    };
    for (const Case c : {Case{true, "PushingScene", true}, Case{false, "CyclingScene", false}}) {
        SCOPED_TRACE(c.scene);
        GameTestHost h{{{"UserConsent", "true"}}, "PushingScene"};
        ASSERT_TRUE(h.launched()) << h.error();
        PushingScene* s = h.layer<PushingScene>();
        h.host().advance(3.6);
        for (int i = 0; i < 10; ++i) {
            h.host().tap(kButtonX, kButtonY);
            h.host().advance(0.25);
        }
        h.host().advance(0.3);
        ASSERT_TRUE(s->popupReady);
        const rt::Vec2 at = s->wellDonePopup->convertToWorldSpace(
            (c.replay ? s->replayButton : s->nextButton)->position());

        const std::size_t before = h.mark();
        h.down(at.x, at.y);
        const auto ev = h.eventsSince(before);
        EXPECT_EQ(indexOf(ev, {"click.mp3"}) >= 0, c.clicks);
        const long shown = indexOf(ev, {sceneEvent(c.scene)});
        ASSERT_GE(shown, 0);
        EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(shown)]), h.host().frame());
        EXPECT_EQ(h.host().runningSceneName(), c.scene);
        h.up(at.x, at.y);

        if (c.replay) {
            PushingScene* fresh = h.layer<PushingScene>();
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(fresh->pushCount, 0);
            EXPECT_FALSE(fresh->popupReady);
            EXPECT_EQ(fresh->counterDigit, h.findSprite(digit(0)));
            EXPECT_GE(indexOf(h.eventsSince(before), {"numberCount.mp3"}), 0);
        } else {
            EXPECT_NE(h.layer<orv::CyclingScene>(), nullptr);
        }
    }
}

TEST_F(PushingSceneTest, BackSilencesTheBreathingAndOpensTheLevelMapDirectly) {
    untilReady();
    push(7);
    ASSERT_EQ(t.host().audio().playingLoops().size(), 1u);
    const std::size_t before = t.mark();
    t.back();
    const auto ev = t.eventsSince(before);
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    const long map = indexOf(ev, {sceneEvent("SelectionScene")});
    ASSERT_GE(stopAll, 0);
    EXPECT_GT(map, stopAll);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
    EXPECT_TRUE(t.eventsWith({"\"store\""}).empty());
}

TEST_F(PushingSceneTest, BackWorksDuringTheCountdown) {
    t.host().advance(1.0);
    t.back();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(count({"\"stop_all\""}), 1u);
}

}  // namespace
