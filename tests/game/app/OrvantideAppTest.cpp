/*
 * Plays the whole game on the headless host and judges it by its event log, its running scene and
 * the fields of its layers. The tests cover the order of launch, the pause in the background,
 * opening screens by name and the set of first screens. Some game state is static and outlives a
 * host, so resetProcessState comes before a GameTestHost is built; otherwise a test would depend
 * on the ones run before it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GameTestHost.h"
#include "game/level1/AlarmScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::sceneEvent;

TEST(OrvantideAppTest, LaunchStartsTheMusicThenShowsTheConsentScreen) {
    orv::resetProcessState();
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    const auto& lines = t.events();
    const long music = indexOf(
        lines, {"\"event\":\"music\"", "\"action\":\"play\"", "sounds/bg.mp3", "\"loop\":true"});
    // The consent line must come after a music line that was found at index 0 or later, which also
    // proves it was found itself before its index is used below.
    const long consent = indexOf(lines, {sceneEvent("GDPRScene")});
    ASSERT_GE(music, 0);
    ASSERT_GT(consent, music);
    EXPECT_EQ(frameOf(lines[static_cast<std::size_t>(consent)]), 0);
}

TEST(OrvantideAppTest, TheMainMenuBuiltAtLaunchStartsItsOpeningOnlyWhenShown) {
    orv::resetProcessState();
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    // Long enough on the consent screen for the whole opening to have run, had it started.
    t.host().advance(9.0);
    EXPECT_TRUE(t.eventsWith({"sounds/Police.wav"}).empty());
    auto* consent = t.layer<orv::GDPRScene>();
    ASSERT_NE(consent, nullptr);
    // Taps are in world coordinates, so the button's place is taken as a share of the popup and
    // converted: in a popup of 100 by 100 it would be the local point (70, 15).
    const rt::Vec2 agree = consent->popup->convertToWorldSpace(
        {0.7f * consent->popup->contentSize().width, 0.15f * consent->popup->contentSize().height});
    t.host().tap(agree.x, agree.y);
    ASSERT_EQ(t.host().runningSceneName(), "MainScene");
    // The siren is timed from the frame that showed the menu, not from launch, as the 9 seconds on
    // the consent screen must not count. At 60 frames a second, 4 s is 240 frames, and the 5 s
    // advance leaves room for it.
    const long shown = frameOf(t.eventsWith({sceneEvent("MainScene")}).front());
    t.host().advance(5.0);
    const auto siren = t.eventsWith({"\"action\":\"play\"", "sounds/Police.wav"});
    ASSERT_EQ(siren.size(), 1u);
    EXPECT_EQ(frameOf(siren.front()) - shown,
              240);  // the police car comes 4 s after the menu shows
}

TEST(OrvantideAppTest, TheBackgroundFreezesTheGameAndSilencesItUntilItComesBack) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "AlarmScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(0.5);
    auto* alarm = t.layer<orv::AlarmScene>();
    ASSERT_NE(alarm, nullptr);

    std::size_t mark = t.mark();
    t.host().background();
    auto paused = t.eventsSince(mark);
    EXPECT_GE(indexOf(paused, {"\"event\":\"music\"", "\"action\":\"pause\""}), 0);
    EXPECT_GE(indexOf(paused, {"\"event\":\"effect\"", "\"action\":\"pause_all\""}), 0);
    EXPECT_TRUE(t.host().audio().effectsPaused());

    // The bell's step, the phone's scale and the director's frame count are kept from before the
    // wait, so that 2 s of host time can be shown to move none of them.
    const int step = alarm->bellStep;
    const float scale = alarm->phoneSprite->scale();
    const auto frames = t.host().director().frameCount();
    // Marked again so that the pause lines above are left out. The wait must log nothing, so the
    // same mark then serves for the resume lines.
    mark = t.mark();
    t.host().advance(2.0);
    EXPECT_EQ(alarm->bellStep, step);
    EXPECT_EQ(alarm->phoneSprite->scale(), scale);
    EXPECT_EQ(t.host().director().frameCount(), frames);
    EXPECT_TRUE(t.eventsSince(mark).empty());

    t.host().foreground();
    auto resumed = t.eventsSince(mark);
    EXPECT_GE(indexOf(resumed, {"\"event\":\"music\"", "\"action\":\"resume\""}), 0);
    EXPECT_GE(indexOf(resumed, {"\"event\":\"effect\"", "\"action\":\"resume_all\""}), 0);
    EXPECT_FALSE(t.host().audio().effectsPaused());
    ASSERT_FALSE(
        t.host().audio().playingLoops().empty());  // the alarm is still on, and audible again
    t.host().advance(0.3);
    EXPECT_NE(alarm->bellStep, step);
}

// QA opens screens by name (--start); the consent screen, which leads on to the main menu, is one
// of them.
TEST(OrvantideAppTest, EveryRegisteredScreenOpensByNameTheConsentScreenToo) {
    orv::resetProcessState();
    GameTestHost probe;
    ASSERT_TRUE(probe.launched()) << probe.error();
    // The names come from the registry itself, so a newly registered screen is opened too. The
    // four expected names keep an empty or shortened list from passing unnoticed.
    const std::vector<std::string> names = probe.host().director().scenes().names();
    for (const char* expected : {"GDPRScene", "MainScene", "SelectionScene", "AlarmScene"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Repeated for each screen, because the one opened before may have changed static state.
        orv::resetProcessState();
        GameTestHost t({{"UserConsent", "true"}}, name);
        ASSERT_TRUE(t.launched()) << t.error();
        EXPECT_EQ(t.host().runningSceneName(), name);
    }

    orv::resetProcessState();
    // No consent is preset here, and the tap must lead on to the main menu, so the screen has to
    // work as well as open.
    GameTestHost consent({}, "GDPRScene");
    ASSERT_TRUE(consent.launched()) << consent.error();
    consent.host().advance(0.7);  // the popup has slid in
    consent.host().tap(432, 270);
    EXPECT_EQ(consent.host().runningSceneName(), "MainScene");
}

// A host that fetches pictures late ships first what a first run shows before any choice: the
// consent screen, the menu, level 1 and the map it ends on. Every other screen is a later one.
TEST(OrvantideAppTest, AFirstRunsScreensAreTheConsentScreenTheMenuLevelOneAndTheMap) {
    orv::resetProcessState();
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    const std::set<std::string> firstRun = {"GDPRScene",     "MainScene",     "AlarmScene",
                                            "CleaningScene", "PushingScene",  "CyclingScene",
                                            "SideBend",      "SelectionScene"};
    const rt::AssetDelivery& delivery = t.host().director().assetDelivery();
    const std::vector<std::string> names = t.host().director().scenes().names();
    // A misspelt or unregistered name in the set fails here; the loop below walks only registered
    // names and would miss it.
    for (const std::string& name : firstRun)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Checked both ways: the eight names must be first, and a registered screen outside the set
    // must not be.
    for (const std::string& name : names)
        EXPECT_EQ(delivery.isFirst(name), firstRun.count(name) != 0) << name;
}

}  // namespace
