#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChaseDriver.h"
#include "FirstMorningPlay.h"
#include "GameLogChecks.h"
#include "GameTestHost.h"
#include "ScriptRecorder.h"
#include "game/kit/GameRandom.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "game/shell/SelectionScene.h"
#include "level5/Level5Play.h"
#include "shell/ShellTestSupport.h"

namespace {

using namespace orv;

const std::string kTests = ORVANTIDE_GAME_TESTS_DIR;
const std::string kScript = kTests + "/../e2e/scripts/whole_game.txt";
const std::string kRecorded = std::string(ORVANTIDE_GAME_TESTS_OUT) + "/whole_game.txt";

class WholeGameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.launched()) << t.error(); }

    // After the finale's replay: the map with every level open and none pulsing, the progress
    // stored, and a clean record of the whole day.
    void expectTheWholeGameDone() {
        ASSERT_NO_FATAL_FAILURE(shelltest::expectMapWithEveryLevelDone(t));
        EXPECT_TRUE(t.host().rawStore().getBool("UserConsent"));

        const auto& ev = t.events();
        const auto missing = t.eventsWith({"\"missing_asset\""});
        EXPECT_TRUE(missing.empty()) << missing.front();
        for (const std::string& loop : e2e::loopsOutlivingTheirScene(ev))
            ADD_FAILURE() << "still looping: " << loop;
        EXPECT_TRUE(t.host().audio().playingLoops().empty());

        const std::vector<std::string> chain = {
            "GDPRScene",         "MainScene",           "AlarmScene",
            "CleaningScene",     "PushingScene",        "CyclingScene",
            "SideBend",          "SelectionScene",      "OrvantideDressupScene",
            "CardScene",         "GunShootingMiniGame", "SelectionScene",
            "CarResuceScene",    "PoliceCarMinigame",   "SelectionScene",
            "CatRescueScene",    "JumpingMiniGame",     "SelectionScene",
            "OldManRescueScene", "PoliceBikeMinigame",  "LastScene",
            "SelectionScene"};
        EXPECT_EQ(e2e::scenesShown(ev), chain);

        // Each level raised "level" once, in order, and the finale's level was recorded once.
        std::vector<long> levels;
        for (const std::string& line : t.eventsWith({"\"store\"", "\"set\"", "\"key\":\"level\""}))
            levels.push_back(shelltest::field(line, "value"));
        EXPECT_EQ(levels, (std::vector<long>{2, 3, 4, 5}));
        EXPECT_EQ(t.eventsWith({"\"store\"", "\"set\"", "\"key\":\"level5\",\"value\":1"}).size(),
                  1u);
        // Progress is flushed as soon as it is written.
        const auto stores = t.eventsWith({"\"event\":\"store\""});
        for (std::size_t i = 0; i < stores.size(); ++i) {
            if (stores[i].find("\"key\":\"level") == std::string::npos) continue;
            ASSERT_LT(i + 1, stores.size());
            EXPECT_NE(stores[i + 1].find("\"flush\""), std::string::npos) << stores[i];
        }

        // The host is asked for the banner once consent is given, for the bathroom's and the ID
        // card's interstitials, and for one on every second level map; nothing else.
        const std::vector<std::string> requests = e2e::hostRequests(ev);
        std::vector<std::string> expected = {"GDPRScene setAdmobBannerVisibility true"};
        int maps = 0;
        for (const std::string& scene : chain) {
            if (scene == "CleaningScene")
                expected.push_back("CleaningScene showChartBoostInterstital main");
            if (scene == "CardScene") expected.push_back("CardScene showChartBoostInterstital mid");
            if (scene == "SelectionScene" && ++maps % 2 == 0)
                expected.push_back("SelectionScene showChartBoostInterstital mid");
        }
        EXPECT_EQ(requests, expected);
    }

    // The state of a fresh process, set before the host launches.
    GameTestHost t{(orv::resetProcessState(), shelltest::Presets{}), ""};
};

TEST_F(WholeGameTest, AFreshPlayerPlaysAllFiveLevelsToTheFinaleAndBackToTheMap) {
    ScriptRecorder rec(t);
    rec.comment(
        "The whole game from a fresh store: consent, play, all five levels, the finale and");
    rec.comment("its replay button, ending on the level map with every level open.");
    rec.comment(
        "  build/bin/orvantide-headless --script tests/e2e/scripts/whole_game.txt --shots out/");
    rec.comment(
        "Written by WholeGameTest (build/tests/game/whole_game.txt); the chases' lane changes fit");
    rec.comment("the draws of this one run: when a level changes, bash tools/record-scripts.sh");
    ASSERT_EQ(e2e::playConsentAndLevel1(t, rec), "");

    rec.comment("level 2");
    ASSERT_EQ(rec.play(kTests + "/level2/playthrough.txt"), "");
    ASSERT_TRUE(rec.expectScene("SelectionScene"));

    rec.comment("level 3: its script up to the car chase, which is steered here");
    ASSERT_EQ(rec.play(kTests + "/level3/playthrough.txt", "PoliceCarMinigame"), "");
    e2e::steerChase(t, rec);
    ASSERT_TRUE(rec.expectScene("SelectionScene"));
    rec.wait(1.0);

    rec.comment("level 4");
    ASSERT_EQ(rec.play(kTests + "/level4/level4_playthrough.txt"), "");
    ASSERT_TRUE(rec.expectScene("SelectionScene"));

    ASSERT_EQ(e2e::playLevel5(t, rec), "");
    expectTheWholeGameDone();
    EXPECT_TRUE(rec.save(kRecorded));
}

TEST_F(WholeGameTest, TheRecordedScriptPlaysTheSameGame) {
    // A scene that changed its timing makes the recorded taps miss; the playthrough test beside
    // this one has just written a fresh recording.
    SCOPED_TRACE("if a level changed, record again: bash tools/record-scripts.sh");
    ASSERT_EQ(runScriptFile(t, kScript), "");
    expectTheWholeGameDone();
}

}  // namespace
