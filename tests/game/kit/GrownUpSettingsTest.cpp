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

namespace {

using namespace orv;
namespace fs = std::filesystem;

const std::string kWholeGame =
    std::string(ORVANTIDE_GAME_TESTS_DIR) + "/../e2e/scripts/whole_game.txt";

void freshProcess() {
    orv::resetProcessState();
}

class TempStore {
public:
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "orvantide-grownups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
    }
    ~TempStore() {
        std::error_code ignored;
        if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
    }
    std::string file() const { return (fs::path(m_dir) / "settings.json").string(); }

private:
    std::string m_dir;
};

std::vector<std::string> settingLines(GameTestHost& t) {
    std::vector<std::string> out = t.eventsWith({"\"log\"", "setting settings."});
    for (const std::string& line : t.eventsWith({"\"action\":\"on\""})) out.push_back(line);
    for (const std::string& line : t.eventsWith({"\"action\":\"off\""})) out.push_back(line);
    return out;
}

TEST(GrownUpSettingsTest, AValueNotOurOwnReadsAsTheDefaultAndIsReportedOnceAtLaunch) {
    struct Case {
        const char* key;
        const char* value;
        GrownUpSettings expected;
    };
    const GrownUpSettings defaults;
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
        GameTestHost t({{"UserConsent", "true"}, {c.key, c.value}}, "SelectionScene");
        ASSERT_TRUE(t.launched()) << t.error();
        // Screens read the settings again as they open; only the launch reports.
        t.advance(HintHand::kIdleSeconds + 1);
        EXPECT_EQ(GrownUpSettings::current(), c.expected) << c.key << "=" << c.value;
        const auto reports = t.eventsWith({"\"log\"", "warning", c.key});
        ASSERT_EQ(reports.size(), 1u) << c.key << "=" << c.value;
        EXPECT_NE(reports[0].find(std::string("unknown value ") + c.value), std::string::npos);
        EXPECT_TRUE(t.host().audio().musicOn());
        EXPECT_TRUE(t.host().audio().soundsOn());
        // The game never rewrites what it could not read.
        EXPECT_TRUE(t.eventsWith({"\"store\"", c.key}).empty());
    }
}

TEST(GrownUpSettingsTest, EachChoiceReadsBackAsStoredAndTheDefaultsAddNothingToTheLog) {
    freshProcess();
    {
        GameTestHost t({}, "");
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(1);
        EXPECT_EQ(GrownUpSettings::current(), GrownUpSettings{});
        EXPECT_TRUE(settingLines(t).empty());
    }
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
    EXPECT_FALSE(HintHand::enabled());
    // Silenced from launch, yet the game asked for its music as always.
    EXPECT_FALSE(t.host().audio().musicOn());
    EXPECT_FALSE(t.host().audio().soundsOn());
    EXPECT_EQ(t.host().audio().musicFile(), "sounds/bg.mp3");
    EXPECT_FALSE(t.host().audio().musicAudible());
    EXPECT_EQ(t.eventsWith({"\"music\"", "\"action\":\"off\""}).size(), 1u);
    EXPECT_EQ(t.eventsWith({"\"effect\"", "\"action\":\"off\""}).size(), 1u);
}

TEST(GrownUpSettingsTest, SoundChoicesAreHeardAtOnceAndOnlyChangesAreLogged) {
    freshProcess();
    GameTestHost t({}, "");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(0.5);
    rt::RecordingAudio& audio = t.host().audio();
    ASSERT_TRUE(audio.musicAudible());
    const std::size_t before = t.mark();

    GrownUpSettings::setMusic(false);
    EXPECT_FALSE(audio.musicAudible());
    EXPECT_TRUE(audio.musicPlaying()) << "the music keeps its place while off";
    GrownUpSettings::setSounds(false);
    EXPECT_FALSE(audio.soundsOn());
    GrownUpSettings::setSounds(false);
    GrownUpSettings::setMusic(true);
    EXPECT_TRUE(audio.musicAudible());

    std::vector<std::string> audioLines;
    for (const std::string& line : t.eventsSince(before))
        if (line.find("\"event\":\"music\"") != std::string::npos ||
            line.find("\"event\":\"effect\"") != std::string::npos)
            audioLines.push_back(line);
    ASSERT_EQ(audioLines.size(), 3u);
    EXPECT_NE(audioLines[0].find("\"music\",\"action\":\"off\""), std::string::npos)
        << audioLines[0];
    EXPECT_NE(audioLines[1].find("\"effect\",\"action\":\"off\""), std::string::npos)
        << audioLines[1];
    EXPECT_NE(audioLines[2].find("\"music\",\"action\":\"on\""), std::string::npos)
        << audioLines[2];
    // Written under the settings' own keys, and never under a game key.
    EXPECT_EQ(t.eventsWith({"\"store\"", "\"settings.music\""}).size(), 2u);
    EXPECT_TRUE(t.eventsWith({"\"store\"", "\"key\":\"level"}).empty());
    EXPECT_TRUE(t.eventsWith({"\"store\"", "UserConsent"}).empty());
}

TEST(GrownUpSettingsTest, EveryChoiceSurvivesARestartOnTheSameStoreFile) {
    TempStore store;
    GrownUpSettings chosen;
    chosen.music = false;
    chosen.sounds = false;
    chosen.hints = false;
    chosen.gentle = true;
    chosen.fit = ScreenFit::Stretch;
    {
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
    EXPECT_TRUE(t.eventsWith({"\"log\"", "setting settings."}).empty());
}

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
    ASSERT_EQ(quiet.size() + 2, logs[1].size());
    ASSERT_FALSE(logs[0].empty());
    ASSERT_EQ(logs[0].size(), quiet.size());
    for (std::size_t i = 0; i < quiet.size(); ++i) ASSERT_EQ(logs[0][i], quiet[i]) << i;
}

}  // namespace
