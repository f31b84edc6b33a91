/*
 * Plays the bike exercise through simulated touches and checks the turn count, the sounds, the
 * closing popup and the scenes it leads to. Tests wait out the countdown, touch the pedals at
 * fixed screen points, then compare the scene's public fields with the host's event log. A turn
 * needs both pedals, and the scene keeps the half turn between taps. What happens on a touch and
 * what happens on its release are checked apart, so several tests send the two separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExerciseTestSupport.h"
#include "GameTestHost.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::CyclingScene;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::sceneEvent;

using exercisetest::kLeft;
using exercisetest::kRight;

using exercisetest::digit;

class CyclingSceneTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use bike() without a
    // null check of their own.
    void SetUp() override {
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(bike(), nullptr);
    }

    CyclingScene* bike() { return t.layer<CyclingScene>(); }

    // Past the countdown and the pedals' pop.
    void untilRiding() {
        // The ASSERTs below leave only this helper when they fail: the calling test is marked as
        // failed but still runs on.
        t.host().advance(3.6);
        ASSERT_TRUE(bike()->leftPedalOn);
        ASSERT_TRUE(bike()->rightPedalOn);
    }
    // 'L' and 'R' tap that pedal, one tap after the other.
    void pedal(const std::string& taps) {
        // Any letter other than 'L' taps the right pedal.
        for (char c : taps) {
            const rt::Vec2 p = c == 'L' ? kLeft : kRight;
            t.host().tap(p.x, p.y);
        }
    }
    std::size_t count(std::initializer_list<std::string> fragments) {
        return t.eventsWith(fragments).size();
    }

    // With consent already stored and the scene named, the host opens on the bike instead of the
    // consent screen.
    GameTestHost t{{{"UserConsent", "true"}}, "CyclingScene"};
};

TEST_F(CyclingSceneTest, PedalsAreHiddenAndInertThroughTheCountdown) {
    CyclingScene* b = bike();
    EXPECT_FLOAT_EQ(b->leftPedal->scale(), 0);
    EXPECT_FLOAT_EQ(b->rightPedal->scale(), 0);
    EXPECT_TRUE(b->leftPose->isVisible());
    EXPECT_FALSE(b->rightPose->isVisible());
    while (t.host().frame() < 200) pedal("LR");
    // Although both pedals were tapped again and again up to frame 200, there must be no sound, no
    // turn and no remembered half turn that one later tap could complete.
    EXPECT_EQ(count({"cycleandtrampo.mp3"}), 0u);
    EXPECT_EQ(b->turnCount, 0);
    EXPECT_EQ(b->leftTapped + b->rightTapped, 0);

    // At 60 frames a second, frame 200 is about 3.33 s, so this ends past the 3.6 s that the other
    // tests wait for.
    t.host().advance(0.4);
    EXPECT_FLOAT_EQ(b->leftPedal->scale(), 1);
    EXPECT_FLOAT_EQ(b->rightPedal->scale(), 1);
    EXPECT_FLOAT_EQ(b->counterFrame->scale(), 1);
    EXPECT_TRUE(b->leftPedalOn && b->rightPedalOn);
}

TEST_F(CyclingSceneTest, ALeftAndARightInEitherOrderMakeOneTurn) {
    struct Case {
        const char* taps;
        int turns;
    };
    // Repeats of one pedal add nothing: in LLR the second L is ignored and R completes the turn.
    // RLLR gives R+L and then L+R, so two. LRLRL gives two turns and leaves its last L waiting for
    // a partner.
    const Case cases[] = {{"LR", 1},  {"RL", 1},   {"LLLLLLLL", 0}, {"RRR", 0},
                          {"LLR", 1}, {"RLLR", 2}, {"LRLRL", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        // Each case gets its own host, because a leftover half turn such as the one after RRR
        // would spill into the next case.
        GameTestHost h{{{"UserConsent", "true"}}, "CyclingScene"};
        ASSERT_TRUE(h.launched()) << h.error();
        h.host().advance(3.6);
        CyclingScene* b = h.layer<CyclingScene>();
        const std::string taps = c.taps;
        for (char tap : taps) {
            const rt::Vec2 p = tap == 'L' ? kLeft : kRight;
            h.host().tap(p.x, p.y);
            // The pose follows the pedal going down.
            EXPECT_EQ(b->leftPose->isVisible(), tap == 'L');
            EXPECT_EQ(b->rightPose->isVisible(), tap == 'R');
        }
        EXPECT_EQ(b->turnCount, c.turns);
        // The pedal sounds on each tap, repeats included, while the count sound comes once per
        // completed turn.
        EXPECT_EQ(h.eventsWith({"cycleandtrampo.mp3"}).size(), taps.size());
        EXPECT_EQ(h.eventsWith({"sounds/count.mp3"}).size(), static_cast<std::size_t>(c.turns));
        EXPECT_EQ(b->counterDigit, h.findSprite(digit(c.turns)));
    }
}

TEST_F(CyclingSceneTest, APedalStaysPressedInAndTheHeroineRocksBackUpright) {
    untilRiding();
    CyclingScene* b = bike();
    pedal("L");
    // Three frames in, the rocking is still under way: negative for the left pose, positive for
    // the right. The further 0.3 s lets it settle at 0.
    t.host().advance(0.05);
    EXPECT_LT(b->leftPose->rotation(), 0);
    t.host().advance(0.3);
    EXPECT_FLOAT_EQ(b->leftPose->rotation(), 0);
    EXPECT_FLOAT_EQ(b->leftPedal->scale(), 0.9f);
    EXPECT_FLOAT_EQ(b->rightPedal->scale(), 1);
    pedal("R");
    t.host().advance(0.05);
    EXPECT_GT(b->rightPose->rotation(), 0);
    t.host().advance(0.3);
    EXPECT_FLOAT_EQ(b->rightPose->rotation(), 0);
    EXPECT_FLOAT_EQ(b->rightPedal->scale(), 0.9f);
}

TEST_F(CyclingSceneTest, WhileOneFingerRestsOnAPedalTheOtherDoesNotReact) {
    untilRiding();
    CyclingScene* b = bike();
    t.down(kLeft.x, kLeft.y, 0);
    t.down(kRight.x, kRight.y, 1);
    EXPECT_EQ(count({"cycleandtrampo.mp3"}), 1u);
    EXPECT_EQ(b->rightTapped, 0);
    EXPECT_TRUE(b->leftPose->isVisible());

    // The ignored finger lifts first. The right tap that follows completes a turn with the left
    // touch made earlier, which shows that the first finger was counted and the second was not.
    t.up(kRight.x, kRight.y, 1);
    t.up(kLeft.x, kLeft.y, 0);
    pedal("R");
    EXPECT_EQ(b->turnCount, 1);
}

TEST_F(CyclingSceneTest, TheTenthTurnCountsOnTheTouchAndThePopupComesWithItsRelease) {
    untilRiding();
    CyclingScene* b = bike();

    // The sixth turn is reached on a touch; the breathing starts when that touch ends.
    pedal("LRLRLRLRLRL");
    // The eleven taps above make five turns and a left half, so this touch alone brings the sixth.
    t.down(kRight.x, kRight.y);
    EXPECT_EQ(b->turnCount, 6);
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 0u);
    t.up(kRight.x, kRight.y);
    EXPECT_EQ(count({"Human Breath Sound.wav", "\"loop\":true"}), 1u);
    EXPECT_TRUE(b->breathing);

    // Three more turns and a left half take the count to 9, and the breathing loop must not be
    // started a second time.
    pedal("LRLRLRL");
    EXPECT_EQ(count({"Human Breath Sound.wav"}), 1u);
    t.down(kRight.x, kRight.y);
    EXPECT_EQ(b->turnCount, 10);
    EXPECT_EQ(b->counterDigit, t.findSprite(digit(10)));
    EXPECT_EQ(count({"level complete.wav"}), 0u);
    EXPECT_EQ(b->wellDonePopup->numberOfRunningActions(), 0u);

    t.up(kRight.x, kRight.y);
    const auto& ev = t.events();
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    const long fanfare = indexOf(ev, {"level complete.wav"});
    ASSERT_GE(stopAll, 0);
    // The order matters: a stop_all logged after the fanfare would cut the fanfare off as well.
    EXPECT_GT(fanfare, stopAll);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(fanfare)]), t.host().frame());
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
    // The count starts again from 0 while the counter keeps showing 10.
    EXPECT_EQ(b->turnCount, 0);
    EXPECT_EQ(b->counterDigit, t.findSprite(digit(10)));
    EXPECT_FALSE(b->leftPedalOn || b->rightPedalOn);
    EXPECT_EQ(b->wellDonePopup->numberOfRunningActions(), 1u);
    t.host().advance(0.3);
    EXPECT_TRUE(b->popupReady);

    // Nothing but the popup reacts any more, however many touches end.
    const std::size_t before = t.mark();
    pedal("LRLRRL");
    // The wait gives any delayed reaction time to reach the log before it is checked.
    t.host().advance(0.5);
    EXPECT_TRUE(t.eventsSince(before).empty());
    EXPECT_FALSE(b->leftPedalOn || b->rightPedalOn);
    EXPECT_EQ(b->turnCount, 0);
}

TEST_F(CyclingSceneTest, PopupButtonsClickAndReplayTheBikeOrGoOnToTheSideBends) {
    for (const bool replay : {true, false}) {
        const std::string expected = replay ? "CyclingScene" : "SideBend";
        SCOPED_TRACE(expected);
        GameTestHost h{{{"UserConsent", "true"}}, "CyclingScene"};
        ASSERT_TRUE(h.launched()) << h.error();
        CyclingScene* b = h.layer<CyclingScene>();
        h.host().advance(3.6);
        for (int i = 0; i < 10; ++i) {
            h.host().tap(kLeft.x, kLeft.y);
            h.host().tap(kRight.x, kRight.y);
        }
        h.host().advance(0.3);
        ASSERT_TRUE(b->popupReady);
        // The buttons' positions are relative to the popup, so they are converted to the screen
        // point a finger would touch.
        const rt::Vec2 at = b->wellDonePopup->convertToWorldSpace(
            (replay ? b->replayButton : b->nextButton)->position());

        const std::size_t before = h.mark();
        h.host().tap(at.x, at.y);
        const auto ev = h.eventsSince(before);
        const long click = indexOf(ev, {"click.mp3"});
        const long shown = indexOf(ev, {sceneEvent(expected)});
        ASSERT_GE(click, 0);
        EXPECT_GT(shown, click);
        EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(shown)]),
                  frameOf(ev[static_cast<std::size_t>(click)]));
        if (replay) {
            // The layer is looked up again because b points into the scene that the replay
            // replaced.
            ASSERT_NE(h.layer<CyclingScene>(), nullptr);
            EXPECT_EQ(h.layer<CyclingScene>()->turnCount, 0);
            // The count already went back to 0 when the popup came, while the counter still showed
            // 10. The picture of 0 is therefore what proves a new start.
            EXPECT_NE(h.findSprite(digit(0)), nullptr);
        } else {
            EXPECT_NE(h.layer<orv::SideBend>(), nullptr);
        }
    }
}

TEST_F(CyclingSceneTest, BackSilencesEveryEffectAndReturnsToThePressMachine) {
    untilRiding();
    // Six full turns, just enough to start the breathing loop, so there is one loop for the back
    // key to silence.
    pedal("LRLRLRLRLRLR");
    ASSERT_EQ(t.host().audio().playingLoops().size(), 1u);
    const std::size_t before = t.mark();
    t.back();
    const auto ev = t.eventsSince(before);
    const long stopAll = indexOf(ev, {"\"stop_all\""});
    ASSERT_GE(stopAll, 0);
    // The ASSERT above has ruled out a negative index, so a scene change that was never logged
    // fails here too.
    EXPECT_GT(indexOf(ev, {sceneEvent("PushingScene")}), stopAll);
    EXPECT_NE(t.layer<orv::PushingScene>(), nullptr);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

}  // namespace
