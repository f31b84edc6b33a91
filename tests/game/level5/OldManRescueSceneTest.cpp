/*
 * Plays the river rescue by touch and checks the scene after each step. The steps depend on each
 * other: the intro must run until the tools appear, the buoy must be dragged onto the man, then
 * the reel is tapped, then its handle is turned seven times, and the next button leads to the bike
 * chase. The helpers follow the same order, so a test calls waitForTools before buoyToMan or
 * reelUp. Checks read the sprites and flags of the scene directly and count sounds in the event
 * log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/level5/OldManRescueScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::OldManRescueScene;
using namespace shelltest;

// Screen points for touches, except kBodyStart, the height the man bobs around and the place he is
// put back to. kHeldManStart is both where the buoy is let go on the man and where the picture of
// the man holding it starts.
constexpr rt::Vec2 kTool1{216.6f, 118.4f};
constexpr rt::Vec2 kTool2{420.8f, 118.4f};
constexpr rt::Vec2 kHandle{396.6f, 312};
constexpr rt::Vec2 kBodyStart{380.99968f, 745.99968f};
constexpr rt::Vec2 kHeldManStart{394, 731};

class OldManRescueSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(scene(), nullptr);
    }

    OldManRescueScene* scene() { return t.layer<OldManRescueScene>(); }
    void frame() { t.host().stepFrames(1); }
    // Each of these three runs a frame after the input, so a drag is spread over several frames,
    // as a finger's would be.
    void down(rt::Vec2 p) {
        t.host().down(p.x, p.y);
        frame();
    }
    void move(rt::Vec2 p) {
        t.host().move(p.x, p.y);
        frame();
    }
    void up(rt::Vec2 p) {
        t.host().up(p.x, p.y);
        frame();
    }
    void tap(rt::Vec2 p) { t.host().tap(p.x, p.y); }
    // n counts from launch. At 60 frames a second the intro's moments become frame numbers: 4 s is
    // 240, 4.2 s is 252, 6.2 s is 372.
    void toFrame(long n) { t.host().stepFrames(n - t.host().frame()); }
    std::size_t played(const std::string& file) {
        return t.eventsWith({"\"play\"", "\"" + file + "\""}).size();
    }

    // From the start to the moment the tools are there.
    void waitForTools() { t.host().advance(6.25); }
    // Needs the tools on screen. The release point decides the outcome: let go here, the buoy is
    // used up, while elsewhere it goes home.
    void buoyToMan() {
        down(kTool1);
        move({300, 400});
        move(kHeldManStart);
        up(kHeldManStart);
    }
    // Leaves the reel and its handle showing and ready for the first turn.
    void reelUp() {
        buoyToMan();
        tap(kTool2);
    }

    GameTestHost t{{{"UserConsent", "true"}}, "OldManRescueScene"};
};

TEST_F(OldManRescueSceneTest, IntroPlaysItsTimelineAndTheToolsComeAtSixPointTwoSeconds) {
    OldManRescueScene* s = scene();
    EXPECT_EQ(played("sounds/abc.mp3"), 1u);
    EXPECT_FALSE(s->heldMan->isVisible());
    EXPECT_FLOAT_EQ(s->heldMan->scaleX(), 0.4f);
    EXPECT_FLOAT_EQ(s->rope->scaleY(), 0.7f);
    EXPECT_FLOAT_EQ(s->introPicture->scaleX(), 0.0f);
    for (rt::Sprite* hidden : {s->rope, s->reel, s->handle, s->arrow, s->nextButton})
        EXPECT_FALSE(hidden->isVisible());

    // Frame 60 is t = 1 s.
    toFrame(60);
    EXPECT_NEAR(s->introPicture->scaleX(), 1.0f, 1e-4f);
    // Frames 239 and 240 lie on either side of the 4 s mark, which pins the siren to one exact
    // frame.
    toFrame(239);
    EXPECT_EQ(played("sounds/Police.wav"), 0u);
    EXPECT_NEAR(s->introPicture->scaleX(), 1.0f, 1e-4f);
    toFrame(240);
    EXPECT_EQ(played("sounds/Police.wav"), 1u);
    toFrame(252);
    EXPECT_NEAR(s->introPicture->scaleX(), 0.0f, 1e-4f);
    // The thief has not moved when the picture is gone. He then crosses 960 units in the 90 frames
    // up to 342, which is 1.5 s.
    EXPECT_FLOAT_EQ(s->thief->position().x, 480.0f);
    toFrame(342);
    EXPECT_NEAR(s->thief->position().x, -480.0f, 1e-3f);

    // A tap where the first tool will be, ending just before it exists, does nothing.
    toFrame(369);
    tap(kTool1);
    EXPECT_EQ(s->tool1, nullptr);
    EXPECT_FALSE(s->tool1Active);
    EXPECT_EQ(played("sounds/click.mp3"), 0u);
    toFrame(372);
    ASSERT_NE(s->tool1, nullptr);
    EXPECT_TRUE(s->tool1Active);
    EXPECT_EQ(s->tool1->tag(), 0);
    EXPECT_GT(s->tool1->numberOfRunningActions(), 0u);
    // Still one siren after the whole intro, so it does not repeat.
    EXPECT_EQ(played("sounds/Police.wav"), 1u);
}

TEST_F(OldManRescueSceneTest, TheManBobsWavesAndBlinks) {
    // The heights follow one zigzag: down 30 in the first second, then 60 up and 60 down in turn,
    // a second each. At 1.6 s that gives -30 + 0.6 * 60 = +6, and at 3.1 s it gives -30 + 0.1 * 60
    // = -24. A change to the bob's speed or reach means working out every row again.
    OldManRescueScene* s = scene();
    struct Moment {
        double t;
        float bodyY;
        bool armsUp;
        bool lidsDown;
    };
    // Times a little after each change, so the frame that makes it has run.
    const Moment moments[] = {
        {0.1, kBodyStart.y - 3, true, false},  {1.0, kBodyStart.y - 30, true, false},
        {1.6, kBodyStart.y + 6, false, false}, {2.0, kBodyStart.y + 30, false, false},
        {3.1, kBodyStart.y - 24, true, true},  {3.55, kBodyStart.y + 3, true, false},
        {4.6, kBodyStart.y - 6, false, false},
    };
    for (const Moment& m : moments) {
        // Advances by the difference to the row's time, so the rows must stay in rising order.
        t.host().advance(m.t - t.host().time());
        // At 60 units a second he moves 1 unit a frame, so a margin of 1.5 forgives being one
        // frame off but not two.
        EXPECT_NEAR(s->manBody->position().y, m.bodyY, 1.5f) << "t = " << m.t;
        // The two arm pictures take turns, as do the open and closed eyes: exactly one of each
        // pair shows at every moment tested.
        EXPECT_EQ(s->raisedArms->isVisible(), m.armsUp) << "t = " << m.t;
        EXPECT_EQ(s->loweredArm->isVisible(), !m.armsUp) << "t = " << m.t;
        EXPECT_EQ(s->closedEyes->opacity(), m.lidsDown ? 255 : 0) << "t = " << m.t;
        EXPECT_EQ(s->openEyes->opacity(), m.lidsDown ? 0 : 255) << "t = " << m.t;
    }
}

TEST_F(OldManRescueSceneTest, TheBuoyLetGoAwayFromTheManGoesHomeAndCanBePickedUpAgain) {
    OldManRescueScene* s = scene();
    waitForTools();
    down(kTool1);
    // The tag marks whether the buoy is held: 1 while the finger carries it, 0 when it lies free.
    // Picking it up also ends its pulsing.
    EXPECT_EQ(s->tool1->tag(), 1);
    EXPECT_EQ(s->tool1->numberOfRunningActions(), 0u);
    EXPECT_EQ(played("sounds/click.mp3"), 1u);
    move({300, 400});
    EXPECT_FLOAT_EQ(s->tool1->position().x, 300.0f);
    EXPECT_FLOAT_EQ(s->tool1->position().y, 400.0f);
    up({300, 400});
    // The buoy is back at its place within the frame of the release, with no flight to wait for.
    EXPECT_EQ(s->tool1->tag(), 0);
    EXPECT_NEAR(s->tool1->position().x, kTool1.x, 1e-3f);
    EXPECT_NEAR(s->tool1->position().y, kTool1.y, 1e-3f);
    EXPECT_EQ(s->tool1->numberOfRunningActions(), 0u) << "the buoy stops pulsing once handled";
    EXPECT_TRUE(s->tool1Active);
    EXPECT_TRUE(s->manBody->isVisible());

    // A move without holding the buoy does not carry it.
    move({300, 400});
    EXPECT_NEAR(s->tool1->position().x, kTool1.x, 1e-3f);

    t.host().advance(0.7);
    buoyToMan();
    // Dropped on the man, the buoy is spent and the swimming man is swapped for the one holding
    // it. Every part of the swimmer must be hidden, or two men would show at once.
    EXPECT_FALSE(s->tool1Active);
    EXPECT_FALSE(s->tool1->isVisible());
    EXPECT_TRUE(s->heldMan->isVisible());
    EXPECT_FALSE(s->manBody->isVisible());
    EXPECT_FALSE(s->raisedArms->isVisible());
    EXPECT_FALSE(s->loweredArm->isVisible());
    // The bob is stopped and the hidden body is put back to its start height, wherever in the bob
    // the buoy reached him.
    EXPECT_NEAR(s->manBody->position().x, kBodyStart.x, 1e-3f);
    EXPECT_NEAR(s->manBody->position().y, kBodyStart.y, 1e-3f);
    EXPECT_EQ(s->manBody->numberOfRunningActions(), 0u);
    EXPECT_EQ(s->eyeball->numberOfRunningActions(), 0u);
    // Now the second tool takes over the hint: the reel is unlocked and its button pulses.
    EXPECT_TRUE(s->reelReady);
    EXPECT_GT(s->tool2->numberOfRunningActions(), 0u);
    EXPECT_EQ(played("sounds/Swoosh.wav"), 1u);

    // The man keeps his arms where they were: the waving timer is gone for good.
    t.host().advance(3.0);
    // The arms change at least once between 1.6 s and 3.1 s of the intro, so a timer still running
    // would have brought one of the pictures back within these three seconds.
    EXPECT_FALSE(s->raisedArms->isVisible());
    EXPECT_FALSE(s->loweredArm->isVisible());
}

TEST_F(OldManRescueSceneTest, TheReelAndItsHandleWaitForTheManToHoldTheBuoy) {
    OldManRescueScene* s = scene();
    waitForTools();
    tap(kTool2);
    tap(kHandle);
    EXPECT_TRUE(s->tool2->isVisible());
    EXPECT_FALSE(s->reel->isVisible());
    // No pulse yet, since the reel must not invite a tap before the man has the buoy.
    EXPECT_EQ(s->tool2->numberOfRunningActions(), 0u);
    EXPECT_EQ(s->turnCount, 0);
    EXPECT_EQ(played("sounds/click.mp3"), 0u);

    buoyToMan();
    tap(kHandle);  // the handle is still hidden
    EXPECT_EQ(s->turnCount, 0);
    tap(kTool2);
    EXPECT_FALSE(s->tool2->isVisible());
    EXPECT_EQ(s->tool2->numberOfRunningActions(), 0u);
    for (rt::Sprite* shown : {s->arrow, s->rope, s->handle, s->reel})
        EXPECT_TRUE(shown->isVisible());
    // The early taps and the tap on the hidden handle add no click.
    EXPECT_EQ(played("sounds/click.mp3"), 2u);  // the buoy's pick-up and the reel
}

TEST_F(OldManRescueSceneTest, SevenTurnsEachLockedForSixTenthsPullTheManInAndShowTheNextButton) {
    OldManRescueScene* s = scene();
    waitForTools();
    reelUp();
    // Read from the scene rather than fixed, because the water is checked for how far it moves
    // along with the man.
    const float waterStart = s->upperWater->position().y;
    for (int turn = 1; turn <= 7; ++turn) {
        tap(kHandle);
        EXPECT_EQ(s->turnCount, turn);
        EXPECT_FALSE(s->reelReady);
        EXPECT_FALSE(s->arrow->isVisible());
        // The whole step is done by the time the tap returns. After turn 1 the man is at 731 - 50
        // = 681 with scale 0.45 and the rope at 0.64; after turn 7 he is at 381 with scale 0.75
        // and the rope at 0.28.
        EXPECT_NEAR(s->heldMan->position().y, kHeldManStart.y - 50.0f * turn, 1e-3f);
        EXPECT_NEAR(s->upperWater->position().y, waterStart - 50.0f * turn, 1e-3f);
        EXPECT_NEAR(s->heldMan->scaleX(), 0.4f + 0.05f * turn, 1e-4f);
        EXPECT_NEAR(s->rope->scaleY(), 0.7f - 0.06f * turn, 1e-4f);
        // Taps during the turn are lost.
        t.host().advance(0.3);
        tap(kHandle);
        EXPECT_EQ(s->turnCount, turn);
        t.host().advance(0.25);
        EXPECT_EQ(s->nextButton->isVisible(), turn == 7) << "turn " << turn;
        // After the last turn the reel stays locked while the next button shows. That lock is what
        // makes the extra tap at the end do nothing.
        EXPECT_EQ(s->reelReady, turn < 7) << "turn " << turn;
    }
    // Each turn was tapped twice, so seven sounds also prove that the locked taps were silent.
    EXPECT_EQ(played("sounds/clickrope.mp3"), 7u);
    EXPECT_NEAR(s->heldMan->scaleX(), 0.75f, 1e-4f);
    EXPECT_NEAR(s->rope->scaleY(), 0.28f, 1e-4f);

    tap(kHandle);
    EXPECT_EQ(s->turnCount, 7);
    EXPECT_EQ(played("sounds/clickrope.mp3"), 7u);
}

TEST_F(OldManRescueSceneTest, TheNextButtonOpensTheBikeChase) {
    OldManRescueScene* s = scene();
    waitForTools();
    reelUp();
    for (int turn = 0; turn < 7; ++turn) {
        tap(kHandle);
        // Waits out the lock. A tap sent sooner would be lost and the next button would not appear
        // after seven.
        t.host().advance(0.6);
    }
    ASSERT_TRUE(s->nextButton->isVisible());
    // Taken after the rescue, whose buoy and reel have already clicked.
    const std::size_t clicks = played("sounds/click.mp3");
    tap(s->nextButton->position());
    frame();
    EXPECT_EQ(t.host().runningSceneName(), "PoliceBikeMinigame");
    EXPECT_EQ(played("sounds/click.mp3"), clicks + 1);
}

// Back from the intro, while the buoy is held, and during a turn of the handle.
class OldManRescueBackTest : public OldManRescueSceneTest,
                             public ::testing::WithParamInterface<int> {};

// Each case stops at a moment with something unfinished: the intro's timeline, a touch that is
// still down, or a turn whose lock has not ended. Leaving must work from all three without
// waiting.
TEST_P(OldManRescueBackTest, GoesToTheLevelMap) {
    switch (GetParam()) {
        case 0:
            t.host().advance(1.0);
            break;
        case 1:
            waitForTools();
            down(kTool1);
            move({300, 400});
            break;
        default:
            waitForTools();
            reelUp();
            tap(kHandle);
            break;
    }
    t.host().back();
    frame();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

// The values must match the switch above, where every number other than 0 and 1 runs the turning
// handle.
INSTANTIATE_TEST_SUITE_P(EveryStep, OldManRescueBackTest, ::testing::Values(0, 1, 2));

// A touch does one thing, the first that applies: the tap that brings up the reel does not also
// turn the handle that appears under the finger.
TEST_F(OldManRescueSceneTest, TheTapThatBringsUpTheReelDoesNotTurnItsHandle) {
    OldManRescueScene* s = scene();
    waitForTools();
    buoyToMan();
    // The reel is already unlocked before the tap, so the lock cannot be what protects the handle
    // here.
    ASSERT_TRUE(s->reelReady);
    // A position is relative to the parent, while kTool2 is a screen point, hence the conversion.
    // The handle then appears exactly under the tapping finger.
    s->handle->setPosition(s->handle->parent()->convertToNodeSpace(kTool2));
    tap(kTool2);
    EXPECT_TRUE(s->handle->isVisible());
    EXPECT_EQ(s->turnCount, 0);
    EXPECT_EQ(played("sounds/clickrope.mp3"), 0u);
    // The same point tapped again does turn the handle, which proves that it was within reach the
    // first time.
    tap(kTool2);
    EXPECT_EQ(s->turnCount, 1);
}

}  // namespace
