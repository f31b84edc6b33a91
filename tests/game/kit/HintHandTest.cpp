/*
 * Checks the hint hand from outside: when it appears, where it points, what it leaves behind, and
 * that it does not alter the game's events. The tests start a screen on a test host, advance its
 * clock by frames, and compare the hand's position and hint with the nodes of the running screen.
 * Small helpers find the hand on the current scene and turn node boxes into world points. Tap and
 * drag hints are run from tables of screens, while the rest follow single behaviours such as
 * repeating, going away on a touch, or being switched off. The exact advances matter, because they
 * pick out phases of one gesture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "e2e/ScriptRecorder.h"
#include "game/kit/GameRandom.h"
#include "game/kit/HintHand.h"
#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"
#include "game/level2/CardScene.h"
#include "game/level2/GunShootingMiniGame.h"
#include "game/level2/OrvantideDressupScene.h"
#include "game/level3/CarResuceScene.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "game/level4/CatRescueScene.h"
#include "game/level4/JumpingMiniGame.h"
#include "game/level5/LastScene.h"
#include "game/level5/OldManRescueScene.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using namespace orv;

// The same recorded play-through for both runs of the last test, found relative to the directory
// the build passes in as a macro.
const std::string kWholeGame =
    std::string(ORVANTIDE_GAME_TESTS_DIR) + "/../e2e/scripts/whole_game.txt";

// The hand hangs on the running scene beside the screen's layer.
HintHand* handOf(GameTestHost& t) {
    // Looked up afresh on each call because the hand belongs to its scene: a pointer kept across a
    // change of screen would refer to the old one. The result is null without a running scene or
    // without a hand on it.
    rt::Scene* scene = t.host().director().runningScene();
    if (scene == nullptr) return nullptr;
    for (const auto& child : scene->children())
        if (auto* hand = dynamic_cast<HintHand*>(child.get())) return hand;
    return nullptr;
}

// A bounding box is given in the coordinates of the node's parent, so the parent does the
// conversion. The node must therefore have a parent.
rt::Vec2 worldMiddle(const rt::Node* node) {
    const rt::Rect box = node->boundingBox();
    return node->parent()->convertToWorldSpace({box.midX(), box.midY()});
}

// Dots are recognised by the path of their picture, as they are ordinary sprites among the hand's
// children. A sprite without a texture is passed over before its path is read.
int trailDots(const HintHand* hand) {
    int dots = 0;
    for (const auto& child : hand->children()) {
        const auto* sprite = dynamic_cast<const rt::Sprite*>(child.get());
        if (sprite != nullptr && sprite->texture() != nullptr &&
            sprite->texture()->path == HintHand::kTrailPicture)
            ++dots;
    }
    return dots;
}

// The see-through copy of the tool the hand carries: the one child showing the tool's picture.
const rt::Sprite* ghostOf(const HintHand* hand, const rt::Node* tool) {
    // A tool that is not a sprite gives null here, and then no child can match.
    const auto* real = dynamic_cast<const rt::Sprite*>(tool);
    for (const auto& child : hand->children()) {
        const auto* sprite = dynamic_cast<const rt::Sprite*>(child.get());
        if (sprite != nullptr && real != nullptr && sprite->texture() == real->texture())
            return sprite;
    }
    return nullptr;
}

// The hand's picture may not exist until it is first shown, so null counts as not visible. Visible
// does not mean opaque: a picture can be visible with an opacity of 0.
bool handVisible(GameTestHost& t) {
    HintHand* hand = handOf(t);
    return hand != nullptr && hand->hand() != nullptr && hand->hand()->isVisible();
}

// One screen whose first step is a tap. The target is a function, not a node, because the nodes
// exist only once the host has launched the screen, and it is asked again at each use.
struct TapCase {
    const char* scene;
    shelltest::Presets presets;
    // The node the screen's first step is a tap on.
    std::function<const rt::Node*(GameTestHost&)> target;
};

// Serves the screens whose first step is a member called startButton. The cast to a base node
// comes from the function's return type, so the layer's own type is needed only here.
template <class L>
std::function<const rt::Node*(GameTestHost&)> startOf() {
    return [](GameTestHost& t) { return t.layer<L>()->startButton; };
}

const std::vector<TapCase>& tapCases() {
    // Built once, on the first call, and handed out by reference. The presets give the consent
    // and, where needed, the level stored when the screen opens.
    static const std::vector<TapCase> cases = {
        {"MainScene",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<MainScene>()->playButton; }},
        {"SelectionScene",
         {{"UserConsent", "true"}, {"level", "3"}},
         [](GameTestHost& t) { return t.layer<SelectionScene>()->levelButtons[2]; }},
        {"AlarmScene",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<AlarmScene>()->stopButton; }},
        {"PushingScene",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<PushingScene>()->pressButton; }},
        {"CyclingScene",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<CyclingScene>()->leftPedal; }},
        {"SideBend",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<SideBend>()->leftButton; }},
        {"CardScene",
         {{"UserConsent", "true"}, {"level", "2"}},
         [](GameTestHost& t) { return t.layer<CardScene>()->printButton; }},
        {"GunShootingMiniGame",
         {{"UserConsent", "true"}, {"level", "2"}},
         startOf<GunShootingMiniGame>()},
        {"PoliceCarMinigame",
         {{"UserConsent", "true"}, {"level", "3"}},
         startOf<PoliceCarMinigame>()},
        {"JumpingMiniGame", {{"UserConsent", "true"}, {"level", "4"}}, startOf<JumpingMiniGame>()},
        {"PoliceBikeMinigame",
         {{"UserConsent", "true"}, {"level", "5"}},
         startOf<PoliceBikeMinigame>()},
        {"LastScene",
         {{"UserConsent", "true"}, {"level", "5"}},
         [](GameTestHost& t) { return t.layer<LastScene>()->replayButton; }},
    };
    return cases;
}

// For each screen this waits until the hint names the expected node, then measures the idle time
// from that frame and finally looks at the fingertip.
TEST(HintHandTest, SixIdleSecondsBringTheHandToTheNextTapAndItPressesThere) {
    for (const TapCase& c : tapCases()) {
        SCOPED_TRACE(c.scene);
        orv::resetProcessState();
        GameTestHost t{c.presets, c.scene};
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(handOf(t), nullptr);
        // The idle seconds count from when the screen first has the step to show (after its
        // opening, its countdown, a button bouncing in).
        for (int frame = 0; frame < 60 * 20 && handOf(t)->hint().node != c.target(t); ++frame)
            t.frame();
        // The wait is limited to 1200 frames, 20 seconds at 60 frames a second. This check tells a
        // step that never came from a loop that ended because it was found.
        ASSERT_EQ(handOf(t)->hint().node, c.target(t)) << "never the step to show";
        // With six idle seconds the hand must still be hidden at 5.7 and be visible at 6.2. By 6.9
        // it has come in and can be compared with the target.
        t.advance(HintHand::kIdleSeconds - 0.3);
        EXPECT_FALSE(handVisible(t)) << "too early";
        t.advance(0.5);
        ASSERT_TRUE(handVisible(t));
        // Once it has come in, its fingertip (the picture's middle) is on the target.
        t.advance(0.7);
        const rt::Vec2 tip = handOf(t)->hand()->position();
        const rt::Vec2 goal = worldMiddle(c.target(t));
        EXPECT_NEAR(tip.x, goal.x, 1.0f);
        EXPECT_NEAR(tip.y, goal.y, 1.0f);
        // The scale is read in the middle of the press, so it depends on the advances above:
        // changing them would look at another phase of the gesture.
        EXPECT_LT(handOf(t)->hand()->scale(), 1.4f) << "pressing";
    }
}

TEST(HintHandTest, WhileTheRangeRunsTheHandShowsTheBoardThatIsInAndARaceShowsNone) {
    orv::resetProcessState();
    {
        // The braces end this host before the process state is reset for the second one.
        GameTestHost t{{{"UserConsent", "true"}, {"level", "2"}}, "GunShootingMiniGame"};
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(1.5);
        t.tap(worldMiddle(t.layer<GunShootingMiniGame>()->startButton));
        // The countdown, then boards come and go every 3 s: the idle time runs on through them.
        t.advance(3.5 + HintHand::kIdleSeconds);
        auto* range = t.layer<GunShootingMiniGame>();
        ASSERT_TRUE(range->gameRunning);
        const rt::Node* dot = handOf(t)->hint().node;
        // Either board may be in at this moment, so both dots are accepted.
        EXPECT_TRUE(dot == range->leftDot || dot == range->rightDot);
        bool shown = false;
        // Gives the hand 240 frames, or 4 seconds, which is one full repeat, because this moment
        // may fall between two gestures or two boards. A visible hand counts only while the hint
        // still names a node.
        for (int frame = 0; frame < 60 * 4 && !shown; ++frame) {
            t.frame();
            shown = handVisible(t) && handOf(t)->hint().node != nullptr;
        }
        EXPECT_TRUE(shown) << "no hand over a board";
    }
    orv::resetProcessState();
    GameTestHost t{{{"UserConsent", "true"}, {"level", "3"}}, "PoliceCarMinigame"};
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(1.5);
    t.tap(worldMiddle(t.layer<PoliceCarMinigame>()->startButton));
    // Runs for 15 seconds, more than twice the idle time, and checks each frame so that even a
    // brief appearance is caught.
    for (int frame = 0; frame < 60 * 15; ++frame) {
        t.frame();
        ASSERT_FALSE(handVisible(t)) << "a hand during the chase, frame " << frame;
    }
}

// One screen whose first step is a drag from tool to target. As before, both are functions because
// the nodes do not exist before the launch.
struct DragCase {
    const char* scene;
    shelltest::Presets presets;
    std::function<const rt::Node*(GameTestHost&)> tool;
    std::function<const rt::Node*(GameTestHost&)> target;
    // What the child has done before standing still (nothing by default).
    std::function<void(GameTestHost&)> before = [](GameTestHost&) {};
};

// Follows one gesture through its phases from the first visible frame: at 0.75 seconds on the
// tool, at 1.35 on the way, at 2.05 over the target, and at 3.85 after the trail has faded.
TEST(HintHandTest, ADragHintPicksTheToolUpAndCarriesItToWhereItGoesWithATrail) {
    const std::vector<DragCase> cases = {
        {"CleaningScene",
         {{"UserConsent", "true"}},
         [](GameTestHost& t) { return t.layer<CleaningScene>()->soapStand; },
         [](GameTestHost& t) { return t.layer<CleaningScene>()->headArea; }},
        {"OrvantideDressupScene",
         {{"UserConsent", "true"}, {"level", "2"}},
         [](GameTestHost& t) { return t.layer<OrvantideDressupScene>()->smallItems[0]; },
         [](GameTestHost& t) { return t.layer<OrvantideDressupScene>()->bigItems[0]; },
         // The screen's own pointing hand shows the first piece until one is picked up.
         [](GameTestHost& t) {
             // Picking up the first piece ends the screen's own pointing, and the hint under test
             // can begin after that touch.
             t.advance(1.0);
             t.tap(worldMiddle(t.layer<OrvantideDressupScene>()->smallItems[0]));
         }},
        // The extinguisher's nozzle, not its middle, has to reach the fire.
        {"CarResuceScene",
         {{"UserConsent", "true"}, {"level", "3"}},
         [](GameTestHost& t) { return t.layer<CarResuceScene>()->extinguisherIcon; },
         [](GameTestHost& t) { return t.layer<CarResuceScene>()->leftFireZone; }},
        {"CatRescueScene",
         {{"UserConsent", "true"}, {"level", "4"}},
         [](GameTestHost& t) { return t.layer<CatRescueScene>()->toolOneButton; },
         [](GameTestHost& t) { return t.layer<CatRescueScene>()->arrowSprite; }},
        {"OldManRescueScene",
         {{"UserConsent", "true"}, {"level", "5"}},
         [](GameTestHost& t) { return t.layer<OldManRescueScene>()->tool1; },
         [](GameTestHost& t) { return t.layer<OldManRescueScene>()->heldMan; }},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.scene);
        orv::resetProcessState();
        GameTestHost t{c.presets, c.scene};
        ASSERT_TRUE(t.launched()) << t.error();
        c.before(t);
        // Wait for the first gesture to begin.
        int frames = 0;
        while (!handVisible(t) && frames++ < 60 * 30) t.frame();
        // The loop gives up after 1800 frames, 30 seconds, so a missing hint fails here instead of
        // running on.
        ASSERT_TRUE(handVisible(t)) << "no hint in 30 s";
        HintHand* hand = handOf(t);
        // Remembered before the drag is shown, to prove at the end that the gesture did not move
        // the real tool.
        const rt::Vec2 toolHome = c.tool(t)->position();
        // Where the hand set off for (a swaying arrow moves on meanwhile).
        const rt::Vec2 goal = worldMiddle(c.target(t)) + hand->hint().offset;
        // A drag hint names both ends. If either were wrong, the positions checked below would be
        // measured against the wrong nodes.
        EXPECT_EQ(hand->hint().node, c.tool(t));
        EXPECT_EQ(hand->hint().target, c.target(t));
        // Come in to the tool and press it.
        t.advance(0.75);
        rt::Vec2 at = hand->hand()->position();
        // The picture's position is compared directly with world points, so these checks rely on
        // the hand's own coordinates matching the world's.
        EXPECT_NEAR(at.x, worldMiddle(c.tool(t)).x, 1.0f);
        EXPECT_NEAR(at.y, worldMiddle(c.tool(t)).y, 1.0f);
        // Half way across it leaves dots behind it; at the end it is over the target.
        t.advance(0.6);
        EXPECT_GT(trailDots(hand), 0) << "no trail";
        t.advance(0.7);
        at = hand->hand()->position();
        EXPECT_NEAR(at.x, goal.x, 1.0f);
        EXPECT_NEAR(at.y, goal.y, 1.0f);
        // It carries a see-through copy of the tool; the real tool stays where it was.
        const rt::Sprite* ghost = ghostOf(hand, c.tool(t));
        // Asserted because the checks below read through the pointer; it is null if no child shows
        // the tool's picture.
        ASSERT_NE(ghost, nullptr);
        // The copy has to sit exactly where the hand is, and an opacity strictly between 0 and 255
        // makes it see-through but not invisible.
        EXPECT_EQ(ghost->position(), at);
        EXPECT_GT(ghost->opacity(), 0);
        EXPECT_LT(ghost->opacity(), 255);
        EXPECT_EQ(c.tool(t)->position(), toolHome);
        // The trail fades away by itself.
        t.advance(HintHand::kRepeatSeconds - 2.2);
        EXPECT_EQ(trailDots(hand), 0);
    }
}

TEST(HintHandTest, ATouchSendsTheHandAwayAndItComesBackAfterTheNextIdleSeconds) {
    orv::resetProcessState();
    GameTestHost t{{{"UserConsent", "true"}}, "AlarmScene"};
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(HintHand::kIdleSeconds + 0.5);
    ASSERT_TRUE(handVisible(t));

    // A tap beside the phone does nothing in the alarm but end the hint.
    const std::size_t before = t.mark();
    // A touch must both hide the hand at once and start the idle time again: it is still away 5.8
    // seconds later and back at 6.2.
    t.tap(20, 20);
    EXPECT_FALSE(handVisible(t));
    // The alarm must still be the running screen, or the hand that comes back would belong to
    // another one.
    EXPECT_EQ(t.layer<AlarmScene>() != nullptr, true);
    t.advance(HintHand::kIdleSeconds - 0.2);
    EXPECT_FALSE(handVisible(t));
    t.advance(0.4);
    EXPECT_TRUE(handVisible(t));
    for (const std::string& line : t.eventsSince(before))
        EXPECT_EQ(line.find("\"effect\""), std::string::npos) << "the hand played " << line;
}

TEST(HintHandTest, TheGestureRepeatsEveryFourSecondsWhileTheChildWaits) {
    orv::resetProcessState();
    GameTestHost t{{{"UserConsent", "true"}}, "AlarmScene"};
    ASSERT_TRUE(t.launched()) << t.error();
    // Count the frames where the hand starts coming in (fully transparent and visible).
    std::vector<double> starts;
    // Remembers the previous frame, so that only a change from hidden to shown counts as a start,
    // not each frame of a gesture.
    bool was = false;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        t.frame();
        // Opacity is tested too, because a hand that has faded to 0 may still be marked visible.
        const bool shown = handVisible(t) && handOf(t)->hand()->opacity() > 0;
        if (shown && !was) starts.push_back(frame / 60.0);
        was = shown;
    }
    // Within 20 seconds, starts at about 6, 10, 14 and 18 fit and the next, at 22, does not.
    ASSERT_EQ(starts.size(), 4u);
    // The tolerance of 0.05 seconds is three frames at 60 frames a second.
    EXPECT_NEAR(starts[0], HintHand::kIdleSeconds, 0.05);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], HintHand::kRepeatSeconds, 0.05);
}

TEST(HintHandTest, TurnedOffInTheStoreThereIsNoHand) {
    orv::resetProcessState();
    GameTestHost t{{{"UserConsent", "true"}, {HintHand::kStoreKey, "false"}}, "MainScene"};
    ASSERT_TRUE(t.launched()) << t.error();
    // No hand is even created, which is stronger than a hidden one. It is checked again after
    // twice the idle time, in case one were added late.
    EXPECT_EQ(handOf(t), nullptr);
    t.advance(HintHand::kIdleSeconds * 2);
    EXPECT_EQ(handOf(t), nullptr);
}

TEST(HintHandTest, AScreenLeftWhileTheHandShowsLeavesNothingBehind) {
    orv::resetProcessState();
    GameTestHost t{{{"UserConsent", "true"}}, "AlarmScene"};
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(HintHand::kIdleSeconds + 0.3);
    ASSERT_TRUE(handVisible(t));
    // Leaves the screen in the middle of a gesture, so the old hand is destroyed while it has
    // pictures on show.
    t.back();
    t.advance(0.5);
    ASSERT_NE(t.layer<SelectionScene>(), nullptr);
    // The map's own hand starts from nothing: hidden, no trail, no picture yet.
    HintHand* hand = handOf(t);
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->showing());
    // A hand has no children until it first shows itself, so any child here would have come from
    // the screen before.
    EXPECT_TRUE(hand->children().empty());
    EXPECT_TRUE(t.eventsWith({"\"missing_asset\""}).empty());
}

// Plays the same script with hints on and then off. The hand may be seen but must not show in the
// events: a sound, a log line or a changed course of play would make the two logs differ.
TEST(HintHandTest, TheWholeGameReplaysTheSameWithHintsOnAndOff) {
    std::vector<std::string> logs[2];
    const char* settings[2] = {"true", "false"};
    for (int i = 0; i < 2; ++i) {
        orv::resetProcessState();
        GameTestHost t{{{HintHand::kStoreKey, settings[i]}}, ""};
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_EQ(runScriptFile(t, kWholeGame), "") << "hints " << settings[i];
        // Kept outside the loop because the host and its log are gone when the next round starts.
        logs[i] = t.events();
    }
    ASSERT_FALSE(logs[0].empty());
    // Checked before the loop, which uses one index for both logs. The loop then stops at the
    // first differing line, where the cause is nearest.
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (std::size_t i = 0; i < logs[0].size(); ++i) ASSERT_EQ(logs[0][i], logs[1][i]) << i;
}

}  // namespace
