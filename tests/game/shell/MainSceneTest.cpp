/*
 * Drives the main menu in a simulated host at 60 frames a second and checks its opening animation,
 * its buttons, the quit popup and where play leads. Tests confirm the launch, advance time until
 * the part they need is on screen, tap fixed points or press back, and then read either the
 * layer's nodes or the host's event log. Whether play opens the alarm or the level map hangs on
 * the static MainScene::flagfirst, which outlives a scene, so process state is reset for each
 * test.
 */
#include <gtest/gtest.h>

#include "GateSupport.h"
#include "ShellTestSupport.h"
#include "game/app/Settings.h"
#include "game/level1/AlarmScene.h"

using namespace shelltest;
using orv::MainScene;

namespace {

// Taps go to screen points, not to nodes, so these must follow the layout: play comes to rest at y
// 197 and the other two at y 67, as the opening test checks.
constexpr float kPlayX = 99, kPlayY = 197;
constexpr float kMoreX = 54, kMoreY = 67;
constexpr float kRateX = 158, kRateY = 67;
// The quit popup's buttons on screen (popup centred at (320, 519), 580 x 380).
constexpr float kYesX = 199, kNoX = 440, kQuitButtonsY = 417;
constexpr float kMakerX = 588.8f, kMakerY = 48;

struct MainSceneTest : ::testing::Test {
    // GoogleTest constructs the fixture, and t with it, before it calls SetUp, so the statics are
    // reset after the host is built and before the test body runs.
    void SetUp() override { orv::resetProcessState(); }
    GameTestHost t{Presets{}, "MainScene"};
    MainScene* menu() { return t.layer<MainScene>(); }
    // After the buttons have bounced in.
    void waitForButtons() { t.host().advance(10.0); }
    // The wait matters: the popup counts as open only once it has finished popping, and a tap on
    // yes before that is ignored.
    void openQuitPopup() {
        t.back();
        t.host().advance(0.3);
    }
};

TEST_F(MainSceneTest, OpeningPlaysInOrder) {
    ASSERT_TRUE(t.launched()) << t.error();
    MainScene* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->thief->scale(), 0.3f);
    EXPECT_EQ(m->thief->localZOrder(), 1);
    EXPECT_FLOAT_EQ(m->title->percentage(), 0);

    // The steps add up, so the samples fall at 0.6, 1.2 and 1.8 s; changing one step moves every
    // later check in this test.
    t.host().advance(0.6);
    EXPECT_TRUE(m->thief->isFlippedX());
    t.host().advance(0.6);
    EXPECT_FALSE(m->thief->isFlippedX());
    t.host().advance(0.6);
    EXPECT_TRUE(m->thief->isFlippedX());

    // At 2 s the thief stops flickering and runs off in front of the hedge.
    t.host().advance(0.2);
    EXPECT_FALSE(m->thief->isFlippedX());
    EXPECT_EQ(m->thief->localZOrder(), 3);
    t.host().advance(1.0);
    EXPECT_FLOAT_EQ(m->thief->scale(), 1.0f);
    EXPECT_TRUE(t.eventsWith({"Police.wav"}).empty());

    t.host().advance(1.0);  // 4 s: the car drives in with one siren call
    const auto siren = t.eventsWith({"\"effect\"", "sounds/Police.wav"});
    ASSERT_EQ(siren.size(), 1u);
    EXPECT_NE(siren[0].find("\"loop\":false"), std::string::npos);
    // Frame 240 is 4 s at 60 frames a second: 3 x 0.6 + 0.2 + 1.0 + 1.0.
    EXPECT_EQ(frameOf(siren[0]), 240);
    EXPECT_FLOAT_EQ(m->thief->position().x, -70);
    t.host().advance(1.0);
    EXPECT_FLOAT_EQ(m->policeCar->position().x, 675);

    t.host().advance(2.0);  // 7 s: the girl has landed; the dog is on its way
    EXPECT_FLOAT_EQ(m->girl->position().y, 420);
    EXPECT_GT(m->dog->position().x, 368);
    t.host().advance(2.0);  // 9 s: dog in place, title revealed
    EXPECT_FLOAT_EQ(m->dog->position().x, 368);
    EXPECT_FLOAT_EQ(m->title->percentage(), 100);
    EXPECT_GT(m->playButton->position().y, 197);  // still bouncing in since 8.4 s
    t.host().advance(0.5);
    EXPECT_FLOAT_EQ(m->playButton->position().y, 197);
    EXPECT_FLOAT_EQ(m->moreGamesButton->position().y, 67);
    EXPECT_FLOAT_EQ(m->rateUsButton->position().y, 67);
}

TEST_F(MainSceneTest, ButtonsCannotBeReachedBeforeTheyBounceIn) {
    ASSERT_TRUE(t.launched()) << t.error();
    // A tenth of a second before the bounce starts at 8.4 s, so taps on the resting places must
    // hit nothing.
    t.host().advance(8.3);
    for (auto [x, y] : {std::pair{kPlayX, kPlayY}, {kMoreX, kMoreY}, {kRateX, kRateY}})
        t.host().tap(x, y);
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
    EXPECT_TRUE(t.eventsWith({"click.mp3"}).empty());
    EXPECT_TRUE(hostCalls(t, "openURL").empty());
}

TEST_F(MainSceneTest, MoreGamesAndRateUsOpenTheirPagesWithAClick) {
    ASSERT_TRUE(t.launched()) << t.error();
    waitForButtons();
    // Counts the pages opened so far. The check in the loop runs before the gate is answered, so
    // it expects 0 for the first button and 1 for the second.
    std::size_t pages = 0;
    for (auto [x, y] : {std::pair{kMoreX, kMoreY}, {kRateX, kRateY}}) {
        const std::size_t clicks = t.eventsWith({"click.mp3"}).size();
        t.host().tap(x, y);
        EXPECT_EQ(t.eventsWith({"click.mp3"}).size(), clicks + 1);
        // The page opens once a grown-up has answered the gate.
        EXPECT_EQ(hostCalls(t, "openURL").size(), pages++);
        orv::GrownUpGate* gate = gatetest::linkGate(t);
        ASSERT_NE(gate, nullptr);
        gatetest::pass(t, *gate);
    }
    const auto urls = hostCalls(t, "openURL");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find(orv::settings::kDeveloperStorePage), std::string::npos);
    EXPECT_NE(urls[1].find("market://details?id=com.quellmoor.orvantide"), std::string::npos);
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

TEST_F(MainSceneTest, FirstPlayOpensTheAlarmAndLaterPlaysTheLevelMap) {
    ASSERT_TRUE(t.launched()) << t.error();
    waitForButtons();
    // The menu's own launch also logged a scene event; the mark leaves it out, so the first one
    // found below belongs to the tap.
    const std::size_t before = t.mark();
    t.host().tap(kPlayX, kPlayY);
    EXPECT_FALSE(MainScene::flagfirst);
    EXPECT_EQ(t.host().runningSceneName(), "AlarmScene");
    const auto tapped = t.eventsSince(before);
    const long shown = indexOf(tapped, {"\"event\":\"scene\""});
    const long click = indexOf(tapped, {"click.mp3"});
    ASSERT_GE(shown, 0);
    ASSERT_GE(click, 0);
    EXPECT_EQ(frameOf(tapped[static_cast<std::size_t>(shown)]),
              frameOf(tapped[static_cast<std::size_t>(click)]));

    // Back on a fresh menu in the same process, play leads to the map.
    t.host().director().replaceScene(MainScene::createScene());
    // The fresh menu's buttons need their own wait, while the static flagfirst keeps the false
    // that the first play left in it.
    t.host().stepFrames(1);
    waitForButtons();
    t.host().tap(kPlayX, kPlayY);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

TEST_F(MainSceneTest, BackAsksForTheQuitAdvertEveryTimeAndPopsThePopup) {
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(1.0);
    t.back();
    EXPECT_EQ(hostCalls(t, "showChartBoostInterstital").size(), 1u);
    // The advert is asked for at the key press itself, but the flag turns true only when the pop
    // is over.
    EXPECT_FALSE(menu()->quitPopupOpen);
    t.host().advance(0.3);
    EXPECT_TRUE(menu()->quitPopupOpen);
    EXPECT_FLOAT_EQ(menu()->quitPopup->scale(), 1.0f);
    t.back();
    const auto adverts = hostCalls(t, "showChartBoostInterstital");
    ASSERT_EQ(adverts.size(), 2u);
    for (const std::string& line : adverts)
        EXPECT_NE(line.find("\"arg\":\"quit\""), std::string::npos);
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

TEST_F(MainSceneTest, YesIsIgnoredWhileThePopupPopsAndEndsTheAppAfterwards) {
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(1.0);
    t.back();
    t.host().advance(0.1);
    // This tap must be dropped, not kept for later: 0.3 s on, the popup is open and the app still
    // runs.
    t.host().tap(kYesX, kQuitButtonsY);
    t.host().advance(0.3);
    EXPECT_FALSE(t.host().ended());
    EXPECT_TRUE(menu()->quitPopupOpen);
    t.host().tap(kYesX, kQuitButtonsY);
    EXPECT_TRUE(t.host().ended());
    EXPECT_EQ(t.eventsWith({"\"event\":\"end\""}).size(), 1u);
}

TEST_F(MainSceneTest, NoClosesThePopup) {
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(1.0);
    openQuitPopup();
    t.host().tap(kNoX, kQuitButtonsY);
    // The flag drops at the tap itself, before the popup has shrunk to nothing.
    EXPECT_FALSE(menu()->quitPopupOpen);
    t.host().advance(0.2);
    EXPECT_FLOAT_EQ(menu()->quitPopup->scale(), 0);
    // Closed again: where yes was is just the street.
    t.host().tap(kYesX, kQuitButtonsY);
    EXPECT_FALSE(t.host().ended());
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

// Two fingers on Play in one frame: the first opens the morning, the second must not also build
// the alarm (or the level map) behind it, or the alarm's ringing would outlive its screen.
TEST_F(MainSceneTest, TwoFingersOnPlayInOneFrameOpenOneScreen) {
    ASSERT_TRUE(t.launched()) << t.error();
    waitForButtons();
    const std::size_t before = t.mark();
    // No frame step separates the two presses, and neither finger is lifted, so play has to act on
    // touch-down and refuse the second finger at once.
    t.host().down(kPlayX, kPlayY, 0);
    t.down(kPlayX + 5, kPlayY, 1);
    const auto events = t.eventsSince(before);
    long scenes = 0;
    for (const std::string& line : events)
        scenes += line.find("\"event\":\"scene\"") != std::string::npos;
    EXPECT_EQ(scenes, 1);
    EXPECT_EQ(t.eventsWith({"click.mp3"}).size(), 1u);
    ASSERT_EQ(t.host().runningSceneName(), "AlarmScene");
    // The only loop is the alarm of the screen that shows.
    const std::vector<rt::EffectHandle> ringing{t.layer<orv::AlarmScene>()->alarmEffect};
    // Comparing the whole list with one handle catches an extra alarm as well as a missing one.
    EXPECT_EQ(t.host().audio().playingLoops(), ringing);
}

TEST_F(MainSceneTest, TwoFingersOnALaterPlayLeaveNothingRinging) {
    ASSERT_TRUE(t.launched()) << t.error();
    // Setting the flag by hand stands for an earlier first play, so this tap takes the level map
    // branch.
    MainScene::flagfirst = false;
    waitForButtons();
    t.host().down(kPlayX, kPlayY, 0);
    t.down(kPlayX + 5, kPlayY, 1);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    // The log keeps past events, so this also rules out an alarm that was started and then
    // stopped.
    EXPECT_TRUE(t.eventsWith({"alarmsound.wav"}).empty());
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

TEST_F(MainSceneTest, PlayStillWorksWhileThePopupIsOpen) {
    ASSERT_TRUE(t.launched()) << t.error();
    waitForButtons();
    openQuitPopup();
    ASSERT_TRUE(menu()->quitPopupOpen);
    // The popup does not block the menu. It is 380 high around y 519, so its nearer edge is at 519
    // - 190 = 329, clear of play at y 197.
    t.host().tap(kPlayX, kPlayY);
    EXPECT_EQ(t.host().runningSceneName(), "AlarmScene");
    EXPECT_FALSE(t.host().ended());
}

TEST_F(MainSceneTest, TheMakerButtonOpensThePrivacyPageFromTheStart) {
    ASSERT_TRUE(t.launched()) << t.error();
    ASSERT_NE(menu()->makerButton, nullptr);
    EXPECT_EQ(menu()->makerButton->tag(), 1);
    // Half a second in, the other buttons are still seconds away, so this button cannot depend on
    // the opening.
    t.host().advance(0.5);
    t.host().tap(kMakerX, kMakerY);
    orv::GrownUpGate* gate = gatetest::linkGate(t);
    ASSERT_NE(gate, nullptr);
    gatetest::pass(t, *gate);
    const auto urls = hostCalls(t, "openURL");
    ASSERT_EQ(urls.size(), 1u);
    // The fragment includes the closing quote, so an address that merely starts with the page
    // would not match.
    EXPECT_NE(urls[0].find(std::string("\"arg\":\"") + orv::settings::kPrivacyPages[0] + "\""),
              std::string::npos);
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

}  // namespace
