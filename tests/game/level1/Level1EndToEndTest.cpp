/*
 * Plays one continuous session through eight scenes, where the tap that finishes one scene opens
 * the next. Simulated time moves only when the test advances it, so every wait has to outlast the
 * animation or input lock before it. Layer pointers are fetched again after each scene change and
 * are used only while that scene is showing. The end state is then checked in the level map, the
 * progress store, the audio and the event log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/kit/ExerciseScene.h"
#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using namespace orv;

// Screen points of the shell's buttons once they are in place.
constexpr rt::Vec2 kAgree{432, 270};
constexpr rt::Vec2 kPlay{99, 197};
// Bathroom points: the head, the face foam, where holding the brush puts it on the teeth, and
// the parked shower's handle.
constexpr rt::Vec2 kHead{405, 737};
constexpr rt::Vec2 kFace{393, 741};
// The brush head sits 100 units left of the finger, so this grip puts it at (400, 500).
constexpr rt::Vec2 kTeethGrip{500, 500};
constexpr rt::Vec2 kShowerGrip{560, 450};
// The bike pedals and the side-bend buttons sit at the same two places.
constexpr rt::Vec2 kBottomLeft = ExerciseScene::kLeftControlAt;
constexpr rt::Vec2 kBottomRight = ExerciseScene::kRightControlAt;
constexpr rt::Vec2 kPressButton{320, 61};

// A first-time player's whole first level, from the consent screen to the level map, driven
// only by touches and time.
class Level1EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(t.launched()) << t.error();
    }

    // A failed ASSERT here leaves only this helper; the test body carries on with its next step.
    void expectScene(const std::string& name) {
        ASSERT_EQ(t.host().runningSceneName(), name) << "at t = " << t.host().time();
    }

    void bathroom() {
        CleaningScene* s = t.layer<CleaningScene>();
        ASSERT_NE(s, nullptr);
        // Touches are ignored for the first 2 s, while she slides in.
        t.host().advance(2.05);
        t.tap(s->soapStand->position());
        t.down(s->soapTool->position());
        // Each move on the head adds 0.8 to the gauge, so 125 moves make exactly 100.
        t.rub(kHead, 125);
        t.up(kHead);

        t.host().advance(1.0);
        t.down(kShowerGrip);
        t.move(kHead);
        // Washed foam leaves the list after a 0.4 s fade and a 1 s pause. The task ends only on a
        // shower move made after that, hence the second move below.
        t.host().advance(1.5);
        t.move(kHead);
        t.up(kHead);

        t.tap(s->combStand->position());
        t.down(s->combTool->position());
        t.rub(kHead, 125);
        t.up(kHead);

        t.tap(s->brushStand->position());
        t.host().advance(1.0);
        t.down(s->zoomBrush->position());
        // The gauge is already full after 125 moves, but this task ends on the 200th foam sprite.
        t.rub(kTeethGrip, 200);
        t.up(kTeethGrip);

        // The face foam is fully in 1.8 s after brushing ends.
        t.host().advance(2.0);
        t.tap(s->towelStand->position());
        t.down(s->towelTool->position());
        t.rub(kFace, 125);
        t.up(kFace);
        ASSERT_TRUE(s->nextButton->isVisible());
        t.tap(s->nextButton->position());
    }

    // Waits for the popup, then taps its next button where it shows on screen.
    void next(ExerciseScene* s) {
        // The popup takes 0.3 s to pop up, and its buttons work only from then on.
        t.host().advance(0.35);
        ASSERT_TRUE(s->popupReady);
        t.tap(s->wellDonePopup->convertToWorldSpace(s->nextButton->position()));
    }

    // Built without a stored consent, so the session starts at the consent screen.
    GameTestHost t;
};

TEST_F(Level1EndToEndTest, AFreshPlayerPlaysTheWholeMorningAndUnlocksLevelTwo) {
    expectScene("GDPRScene");
    t.host().advance(0.8);
    t.tap(kAgree);
    expectScene("MainScene");
    t.host().advance(10.0);
    t.tap(kPlay);
    expectScene("AlarmScene");

    t.host().advance(1.0);
    AlarmScene* alarm = t.layer<AlarmScene>();
    t.tap(alarm->phoneSprite->convertToWorldSpace(alarm->stopButton->position()));
    expectScene("CleaningScene");
    bathroom();
    expectScene("PushingScene");

    PushingScene* press = t.layer<PushingScene>();
    t.host().advance(3.6);
    for (int i = 0; i < 10; ++i) {
        t.tap(kPressButton);
        // A push counts 0.2 s after release, and a new press before then cancels it.
        t.host().advance(0.25);
    }
    EXPECT_EQ(press->pushCount, 10);
    next(press);
    expectScene("CyclingScene");

    CyclingScene* bike = t.layer<CyclingScene>();
    t.host().advance(3.6);
    for (int i = 0; i < 10; ++i) {
        t.tap(kBottomLeft);
        t.tap(kBottomRight);
    }
    next(bike);
    expectScene("SideBend");

    SideBend* bends = t.layer<SideBend>();
    t.host().advance(3.9);
    for (int i = 0; i < 20; ++i) {
        // Even turns tap left and odd ones right, giving ten bends per side.
        t.tap(i % 2 ? kBottomRight : kBottomLeft);
        t.host().advance(0.15);
    }
    EXPECT_FALSE(bends->exerciseActive);
    next(bends);
    expectScene("SelectionScene");

    SelectionScene* levelMap = t.layer<SelectionScene>();
    ASSERT_EQ(levelMap->locks.size(), 5u);
    EXPECT_FALSE(levelMap->locks[1]->isVisible());
    EXPECT_TRUE(levelMap->locks[2]->isVisible());
    EXPECT_EQ(orv::Progress::CurrentLevel, 2);
    EXPECT_EQ(t.host().rawStore().getInt("level"), 2);
    EXPECT_TRUE(t.host().rawStore().getBool("UserConsent"));

    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(t.eventsWith({"\"missing_asset\""}).empty())
        << t.eventsWith({"\"missing_asset\""}).front();
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
    // Every screen of the chain showed once, in order.
    std::vector<std::string> shown;
    for (const std::string& line : t.eventsWith({"\"event\":\"scene\""})) shown.push_back(line);
    const char* const chain[] = {"GDPRScene",    "MainScene",    "AlarmScene", "CleaningScene",
                                 "PushingScene", "CyclingScene", "SideBend",   "SelectionScene"};
    // Must stop the test on a mismatch, because the loop below indexes chain by the size of shown.
    ASSERT_EQ(shown.size(), std::size(chain));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NE(shown[i].find(shelltest::sceneEvent(chain[i])), std::string::npos) << shown[i];
}

}  // namespace
