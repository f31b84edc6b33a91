/*
 * Launches the game on test hosts and checks how the grown-ups' choices (music, sounds, hints,
 * gentle, screen fit) pass between the stored values, GrownUpSettings, the audio, the host's own
 * controls and the event log. The tests either preset the store and look at the launched game, or
 * call the setters and look at what was heard, logged and stored. Process-wide state outlives a
 * host, so it is reset before each launch. One test leaves the game out and runs the adoption of
 * host requests on a bare store, and the last drives the host core directly to follow a muted
 * launch.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "e2e/ScriptRecorder.h"
#include "game/app/ProcessState.h"
#include "game/kit/GrownUpSettings.h"
#include "game/kit/HintHand.h"
#include "runtime/host/HostCore.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// A recorded play-through shared with the end-to-end tests, found relative to the game tests'
// directory that the build passes in as a macro.
const std::string kWholeGame =
    std::string(ORVANTIDE_GAME_TESTS_DIR) + "/../e2e/scripts/whole_game.txt";

// GrownUpSettings::current() takes no store, so the settings in force belong to the process. Call
// this before constructing a host, or a test could start with what an earlier launch left behind.
void freshProcess() {
    orv::resetProcessState();
}

// A directory of its own on disk for a settings file that two hosts open in turn. Declare it
// before the hosts: locals are destroyed in reverse order, so the directory then goes only after
// they have finished with the file.
class TempStore {
public:
    // mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be a writable
    // string, and it is kept as the directory's name only if the call succeeded.
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "orvantide-grownups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor. An empty
    // name means no directory was made, so there is nothing to remove.
    ~TempStore() {
        std::error_code ignored;
        if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
    }
    std::string file() const { return (fs::path(m_dir) / "settings.json").string(); }

private:
    std::string m_dir;
};

// Gathers the lines a change of setting can leave: the log's own note and the audio's on and off
// actions. They come out grouped by query, not in the order they happened, so use the result to
// ask whether there were such lines, not when.
std::vector<std::string> settingLines(GameTestHost& t) {
    std::vector<std::string> out = t.eventsWith({"\"log\"", "setting settings."});
    for (const std::string& line : t.eventsWith({"\"action\":\"on\""})) out.push_back(line);
    for (const std::string& line : t.eventsWith({"\"action\":\"off\""})) out.push_back(line);
    return out;
}

// Each case damages a single key and expects the complete set of defaults, so a bad value can
// neither be taken over nor disturb the settings beside it.
TEST(GrownUpSettingsTest, AValueNotOurOwnReadsAsTheDefaultAndIsReportedOnceAtLaunch) {
    struct Case {
        const char* key;
        const char* value;
        GrownUpSettings expected;
    };
    const GrownUpSettings defaults;
    // Switches and the fit are stored elsewhere in these tests as 0 or 1. The values here lie on
    // both sides of that range: 2 is the nearest one above, -1 the nearest below, and -2147483648
    // is the smallest 32-bit integer.
    const Case cases[] = {
        {GrownUpSettings::kMusicKey, "7", defaults},
        {GrownUpSettings::kSoundsKey, "-1", defaults},
        {GrownUpSettings::kHintsKey, "2", defaults},
        {GrownUpSettings::kGentleKey, "9", defaults},
        {GrownUpSettings::kFitKey, "5", defaults},
        {GrownUpSettings::kFitKey, "-2147483648", defaults},
    };
    for (const Case& c : cases) {
        freshProcess();
        // The consent is preset along with the damaged key so that the launch can go straight to
        // the named screen.
        GameTestHost t({{"UserConsent", "true"}, {c.key, c.value}}, "SelectionScene");
        ASSERT_TRUE(t.launched()) << t.error();
        // Screens read the settings again as they open; only the launch reports.
        t.advance(HintHand::kIdleSeconds + 1);
        EXPECT_EQ(GrownUpSettings::current(), c.expected) << c.key << "=" << c.value;
        const auto reports = t.eventsWith({"\"log\"", "warning", c.key});
        // Exactly one report: none would hide the damage, and a second would mean that a later
        // reading reported it again. The assertion also guards the access to reports[0] below.
        ASSERT_EQ(reports.size(), 1u) << c.key << "=" << c.value;
        EXPECT_NE(reports[0].find(std::string("unknown value ") + c.value), std::string::npos);
        EXPECT_TRUE(t.host().audio().musicOn());
        EXPECT_TRUE(t.host().audio().soundsOn());
        // The game never rewrites what it could not read.
        EXPECT_TRUE(t.eventsWith({"\"store\"", c.key}).empty());
    }
}

// Two launches: an empty store must give the defaults without a line about settings, and a store
// holding the opposite of each default must be read back in full.
TEST(GrownUpSettingsTest, EachChoiceReadsBackAsStoredAndTheDefaultsAddNothingToTheLog) {
    freshProcess();
    {
        GameTestHost t({}, "");
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(1);
        EXPECT_EQ(GrownUpSettings::current(), GrownUpSettings{});
        EXPECT_TRUE(settingLines(t).empty());
    }
    // The first host has gone out of scope by now. Its settings must go too, or the second launch
    // would not start from its store alone.
    freshProcess();
    GameTestHost t({{GrownUpSettings::kMusicKey, "false"},
                    {GrownUpSettings::kSoundsKey, "false"},
                    {GrownUpSettings::kHintsKey, "false"},
                    {GrownUpSettings::kGentleKey, "true"},
                    {GrownUpSettings::kFitKey, "1"}},
                   "");
    ASSERT_TRUE(t.launched()) << t.error();
    GrownUpSettings expected;
    expected.music = false;
    expected.sounds = false;
    expected.hints = false;
    expected.gentle = true;
    expected.fit = ScreenFit::Stretch;
    EXPECT_EQ(GrownUpSettings::current(), expected);
    // The hints choice has to reach the hand's own switch, not just the settings object.
    EXPECT_FALSE(HintHand::enabled());
    // Silenced from launch, yet the game asked for its music as always.
    EXPECT_FALSE(t.host().audio().musicOn());
    EXPECT_FALSE(t.host().audio().soundsOn());
    // The audio remembers the requested file even while the music is off, which is what lets it be
    // heard later without the game asking again.
    EXPECT_EQ(t.host().audio().musicFile(), "sounds/bg.mp3");
    EXPECT_FALSE(t.host().audio().musicAudible());
    // Unlike the defaults, a choice of off is announced at launch, once for the music and once for
    // the effects.
    EXPECT_EQ(t.eventsWith({"\"music\"", "\"action\":\"off\""}).size(), 1u);
    EXPECT_EQ(t.eventsWith({"\"effect\"", "\"action\":\"off\""}).size(), 1u);
}

TEST(GrownUpSettingsTest, SoundChoicesAreHeardAtOnceAndOnlyChangesAreLogged) {
    freshProcess();
    GameTestHost t({}, "");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(0.5);
    rt::RecordingAudio& audio = t.host().audio();
    // The music must be audible first, or the checks for silence below would pass without proving
    // anything.
    ASSERT_TRUE(audio.musicAudible());
    const std::size_t before = t.mark();

    GrownUpSettings::setMusic(false);
    EXPECT_FALSE(audio.musicAudible());
    EXPECT_TRUE(audio.musicPlaying()) << "the music keeps its place while off";
    GrownUpSettings::setSounds(false);
    EXPECT_FALSE(audio.soundsOn());
    // Repeats the value already set. It must leave no audio line, so the four calls here give
    // three lines: music off, effect off, music on.
    GrownUpSettings::setSounds(false);
    GrownUpSettings::setMusic(true);
    EXPECT_TRUE(audio.musicAudible());

    std::vector<std::string> audioLines;
    for (const std::string& line : t.eventsSince(before))
        if (line.find("\"event\":\"music\"") != std::string::npos ||
            line.find("\"event\":\"effect\"") != std::string::npos)
            audioLines.push_back(line);
    // Asserted before the lines are read by index. Order matters as well: they must follow the
    // order of the calls.
    ASSERT_EQ(audioLines.size(), 3u);
    EXPECT_NE(audioLines[0].find("\"music\",\"action\":\"off\""), std::string::npos)
        << audioLines[0];
    EXPECT_NE(audioLines[1].find("\"effect\",\"action\":\"off\""), std::string::npos)
        << audioLines[1];
    EXPECT_NE(audioLines[2].find("\"music\",\"action\":\"on\""), std::string::npos)
        << audioLines[2];
    // Written under the settings' own keys, and never under a game key.
    EXPECT_EQ(t.eventsWith({"\"store\"", "\"settings.music\""}).size(), 2u);
    // The fragment has no closing quote after level, so it matches every key that begins with that
    // word.
    EXPECT_TRUE(t.eventsWith({"\"store\"", "\"key\":\"level"}).empty());
    EXPECT_TRUE(t.eventsWith({"\"store\"", "UserConsent"}).empty());
}

// Sets all five choices away from their defaults, so a choice that was not saved would show up as
// its default after the restart.
TEST(GrownUpSettingsTest, EveryChoiceSurvivesARestartOnTheSameStoreFile) {
    TempStore store;
    GrownUpSettings chosen;
    chosen.music = false;
    chosen.sounds = false;
    chosen.hints = false;
    chosen.gentle = true;
    chosen.fit = ScreenFit::Stretch;
    {
        // The inner scope destroys the first host before the second one opens the same file.
        freshProcess();
        GameTestHost t({}, "", store.file());
        ASSERT_TRUE(t.launched()) << t.error();
        GrownUpSettings::setMusic(false);
        GrownUpSettings::setSounds(false);
        GrownUpSettings::setHints(false);
        GrownUpSettings::setGentle(true);
        GrownUpSettings::setFit(ScreenFit::Stretch);
    }
    freshProcess();
    GameTestHost t({}, "", store.file());
    ASSERT_TRUE(t.launched()) << t.error();
    EXPECT_EQ(GrownUpSettings::current(), chosen);
    EXPECT_FALSE(t.host().audio().musicOn());
    EXPECT_FALSE(t.host().audio().soundsOn());
    // Taking up saved choices is not a change, so the second launch must not log them as newly
    // set.
    EXPECT_TRUE(t.eventsWith({"\"log\"", "setting settings."}).empty());
}

// Plays the same script once with both switches stored as true and once as false, then compares
// the event logs line by line. Turning the sound off may silence the game's requests but must not
// remove or reorder them.
TEST(GrownUpSettingsTest, TheWholeGameAsksForTheSameSoundsWithMusicAndSoundsOff) {
    std::vector<std::string> logs[2];
    const char* value[2] = {"true", "false"};
    for (int i = 0; i < 2; ++i) {
        freshProcess();
        GameTestHost t{
            {{GrownUpSettings::kMusicKey, value[i]}, {GrownUpSettings::kSoundsKey, value[i]}}, ""};
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_EQ(runScriptFile(t, kWholeGame), "") << "sound " << value[i];
        logs[i] = t.events();
    }
    // Off adds its two lines at launch and nothing else.
    std::vector<std::string> quiet;
    for (const std::string& line : logs[1])
        if (line.find("\"action\":\"off\"") == std::string::npos) quiet.push_back(line);
    // The filter above drops any line with an off action, so this count is what limits them to
    // two. A third one during play would fail here instead of vanishing unnoticed.
    ASSERT_EQ(quiet.size() + 2, logs[1].size());
    ASSERT_FALSE(logs[0].empty());
    ASSERT_EQ(logs[0].size(), quiet.size());
    // Equal sizes were asserted first, so both indexes stay in range. The assertion stops at the
    // first difference, since later lines may differ just because of it.
    for (std::size_t i = 0; i < quiet.size(); ++i) ASSERT_EQ(logs[0][i], quiet[i]) << i;
}

// What a host shows with its own controls (the web page's mute button, the windowed hosts' fit)
// follows every change, wherever it is made, and the button's press is the corner's own change.
TEST(GrownUpSettingsTest, TheHostsControlsFollowEveryChoiceAndItsMuteButtonTurnsBoth) {
    freshProcess();
    GameTestHost t({{GrownUpSettings::kFitKey, "1"}, {GrownUpSettings::kMusicKey, "false"}}, "");
    ASSERT_TRUE(t.launched()) << t.error();
    rt::HostControls& controls = t.host().director().hostControls();
    EXPECT_TRUE(controls.stretch()) << "from launch";
    // Muted means that both switches are off. Here the music is off from the store but the sounds
    // are on by default.
    EXPECT_FALSE(controls.muted()) << "sounds are still on";
    GrownUpSettings::setSounds(false);
    EXPECT_TRUE(controls.muted());
    GrownUpSettings::setFit(ScreenFit::KeepProportions);
    EXPECT_FALSE(controls.stretch());

    // Stands for a press of the host's button. It has to be accepted, or the checks after it would
    // say nothing about the press.
    ASSERT_TRUE(controls.askMuted(false));
    EXPECT_TRUE(GrownUpSettings::current().music);
    EXPECT_TRUE(GrownUpSettings::current().sounds);
    EXPECT_TRUE(t.host().audio().musicAudible());
    EXPECT_TRUE(t.host().audio().soundsOn());
    EXPECT_FALSE(controls.muted());
    // The music began as a preset, so the press made its only write. The sounds were written
    // twice: off by the setter above, then on by the press.
    EXPECT_EQ(t.eventsWith({"\"store\"", "\"settings.music\""}).size(), 1u);
    EXPECT_EQ(t.eventsWith({"\"store\"", "\"settings.sounds\""}).size(), 2u);
    // With one of the two on, the button shows sound on, and its press turns both off.
    GrownUpSettings::setMusic(false);
    EXPECT_FALSE(controls.muted());
    ASSERT_TRUE(controls.askMuted(true));
    EXPECT_FALSE(GrownUpSettings::current().music);
    EXPECT_FALSE(GrownUpSettings::current().sounds);
    EXPECT_TRUE(controls.muted());
    EXPECT_FALSE(t.host().audio().soundsOn());
    EXPECT_TRUE(t.eventsWith({"\"store\"", "\"key\":\"level"}).empty());
}

TEST(GrownUpSettingsTest, WhatAHostWasAskedAtLaunchIsTakenAsTheGamesOwnChoice) {
    using Stored = std::vector<std::pair<const char*, int>>;
    // One launch on a bare store. The optionals are what the host remembers from earlier, unset if
    // it remembers nothing; music, sounds and stretch are the expected settings, and writes tells
    // whether the store's contents must change.
    struct Case {
        const char* what;
        Stored stored;
        bool mute;
        std::optional<bool> formerMuted, formerStretch;
        bool music, sounds, stretch;
        bool writes;
    };
    // The cases fix an order of precedence: a mute asked for at this launch beats a stored choice,
    // a stored choice beats the host's former one, and that beats the default. With music stored
    // as 1, a former mute changes nothing, but a mute at launch turns both switches off.
    const Case cases[] = {
        {"nothing asked", {}, false, {}, {}, true, true, false, false},
        {"a former mute, none of our own", {}, false, true, {}, false, false, false, true},
        {"a former mute under our own music",
         {{GrownUpSettings::kMusicKey, 1}},
         false,
         true,
         {},
         true,
         true,
         false,
         false},
        {"a former unmute, none of our own", {}, false, false, {}, true, true, false, true},
        {"a former stretch, none of our own", {}, false, {}, true, true, true, true, true},
        {"a former stretch under our own keep",
         {{GrownUpSettings::kFitKey, 0}},
         false,
         {},
         true,
         true,
         true,
         false,
         false},
        {"a damaged fit is ours all the same",
         {{GrownUpSettings::kFitKey, 7}},
         false,
         {},
         true,
         true,
         true,
         false,
         false},
        {"mute over music on",
         {{GrownUpSettings::kMusicKey, 1}},
         true,
         {},
         {},
         false,
         false,
         false,
         true},
        {"mute over a former unmute", {}, true, false, {}, false, false, false, true},
        {"mute with both off already",
         {{GrownUpSettings::kMusicKey, 0}, {GrownUpSettings::kSoundsKey, 0}},
         true,
         {},
         {},
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        rt::MemoryStore store;
        for (const auto& [key, value] : c.stored) store.setInt(key, value);
        // A copy, since auto drops any reference, so it keeps the contents from before the
        // adoption.
        const auto before = store.values();
        rt::LaunchOptions launch;
        launch.mute = c.mute;
        launch.formerMuted = c.formerMuted;
        launch.formerStretch = c.formerStretch;
        GrownUpSettings::adoptHostChoices(store, launch);
        const GrownUpSettings s = GrownUpSettings::read(store);
        EXPECT_EQ(s.music, c.music) << c.what;
        EXPECT_EQ(s.sounds, c.sounds) << c.what;
        EXPECT_EQ(s.fit == ScreenFit::Stretch, c.stretch) << c.what;
        // Contents are compared, not calls. A former unmute yields the default values yet counts
        // as a write because it is now saved; a mute with both switches already 0 leaves the store
        // equal.
        EXPECT_EQ(store.values() != before, c.writes) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        for (const auto& [key, value] : store.values())
            EXPECT_EQ(key.rfind("settings.", 0), 0u) << c.what << ": " << key;
    }
}

// The launch path itself: the host's request reaches the game before its music starts, so a
// muted launch is never heard for a moment, and is saved as the corner would save it.
TEST(GrownUpSettingsTest, AMutedLaunchIsSilentFromItsFirstSoundAndSaved) {
    freshProcess();
    // The setup takes plain pointers to the audio and the host methods. Declared before the core,
    // they are destroyed after it.
    rt::RecordingAudio audio;
    rt::RecordingHostMethods hostMethods;
    rt::HostCore core;
    rt::HostSetup setup;
    setup.assets = std::make_shared<rt::AssetFiles>(ORVANTIDE_ASSETS_DIR);
    setup.audio = &audio;
    setup.hostMethods = &hostMethods;
    setup.launch.mute = true;
    setup.application = rt::createApplication();
    std::string error;
    ASSERT_TRUE(core.launch(std::move(setup), error)) << error;
    EXPECT_EQ(audio.musicFile(), "sounds/bg.mp3");
    EXPECT_FALSE(audio.musicAudible());
    EXPECT_FALSE(audio.soundsOn());
    // The fallback is true, so a missing key would fail here: false can only come from a stored
    // value.
    EXPECT_FALSE(core.rawStore().getBool(GrownUpSettings::kMusicKey, true));
    EXPECT_FALSE(core.rawStore().getBool(GrownUpSettings::kSoundsKey, true));
    EXPECT_TRUE(core.director().hostControls().muted());
    core.shutdown();
}

}  // namespace
