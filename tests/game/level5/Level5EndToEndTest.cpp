#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/kit/GameRandom.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/shell/SelectionScene.h"
#include "level5/Level5Play.h"
#include "runtime/qa/Script.h"
#include "shell/ShellTestSupport.h"

namespace {

using namespace orv;

const std::string kScript = std::string(ORVANTIDE_GAME_TESTS_DIR) + "/level5/playthrough.txt";
const std::string kRecorded = std::string(ORVANTIDE_GAME_TESTS_OUT) + "/level5-playthrough.txt";

class Level5EndToEndTest : public ::testing::Test {
protected:
    // The statics a fresh process has, set before the host launches and builds the map.
    static shelltest::Presets freshProcess(shelltest::Presets presets) {
        orv::resetProcessState();
        return presets;
    }
    void SetUp() override { ASSERT_TRUE(t.launched()) << t.error(); }

    // Back on the level map with the whole game done: every level open, none pulsing, the
    // finale recorded, nothing left playing or missing.
    void expectLevel5Done() {
        ASSERT_NO_FATAL_FAILURE(shelltest::expectMapWithEveryLevelDone(t));
        EXPECT_TRUE(t.eventsWith({"\"key\":\"level\""}).empty());
        const auto missing = t.eventsWith({"\"missing_asset\""});
        EXPECT_TRUE(missing.empty()) << missing.front();
        EXPECT_TRUE(t.host().audio().playingLoops().empty());
        const char* const chain[] = {"SelectionScene", "OldManRescueScene", "PoliceBikeMinigame",
                                     "LastScene", "SelectionScene"};
        const auto shown = t.eventsWith({"\"event\":\"scene\""});
        ASSERT_EQ(shown.size(), std::size(chain));
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NE(shown[i].find(shelltest::sceneEvent(chain[i])), std::string::npos)
                << shown[i];
    }

    GameTestHost t{freshProcess({{"UserConsent", "true"}, {"level", "5"}}), "SelectionScene"};
};

TEST_F(Level5EndToEndTest, TheRiverTheBikeChaseAndTheFinaleFromTheMapBackToTheMap) {
    ScriptRecorder rec(t);
    rec.comment("Level 5 from the level map with level 5 open: the river rescue, the bike chase");
    rec.comment("steered round every obstacle, the finale, and replay to the level map.");
    rec.comment("  build/bin/orvantide-headless --preset level=5 --start SelectionScene \\");
    rec.comment("      --script tests/game/level5/playthrough.txt --shots out/");
    rec.comment(
        "Written by Level5EndToEndTest (build/tests/game/level5-playthrough.txt): the chase's");
    rec.comment("lane changes fit the draws of a fresh process: when the level changes,");
    rec.comment("bash tools/record-scripts.sh");
    ASSERT_EQ(e2e::playLevel5(t, rec), "");
    expectLevel5Done();
    EXPECT_TRUE(rec.save(kRecorded));
}

TEST_F(Level5EndToEndTest, TheCheckedInScriptPlaysTheSameGame) {
    // A scene that changed its timing makes the recorded taps miss; the playthrough test beside
    // this one has just written a fresh recording.
    SCOPED_TRACE("if the level changed, record again: bash tools/record-scripts.sh");
    ASSERT_EQ(runScriptFile(t, kScript), "");
    expectLevel5Done();
}

}  // namespace
