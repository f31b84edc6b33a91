/*
 * Drives the game from the level map through level 4 with a script of input, then judges the run
 * by what it left behind: the event log, the map layer, the progress static and the key-value
 * store. The scene events must read map, cat rescue, jumping game, map, so a step that stalls or
 * repeats fails the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/level4/JumpingMiniGame.h"
#include "game/shell/SelectionScene.h"
#include "runtime/qa/Script.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::SelectionScene;

// The playthrough kept beside this test, also usable for screenshots from the command line.
std::string playthroughScript() {
    // The script is looked up at run time beside this source. A __FILE__ without a slash still
    // works: npos + 1 wraps to 0 and the directory part is empty. A script that cannot be opened
    // gives an empty string, which the test asserts against before parsing.
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/') + 1) + "level4_playthrough.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Level4EndToEndTest, FromTheLevelMapTheCatIsSavedTheThiefCaughtAndLevelFiveOpens) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}, {"level", "4"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    const std::string text = playthroughScript();
    ASSERT_FALSE(text.empty());
    std::vector<rt::qa::Command> script;
    std::string error;
    ASSERT_TRUE(rt::qa::parseScript(text, script, error)) << error;

    ASSERT_EQ(t.host().run(script, error), 0) << error;

    std::vector<std::string> shown;
    for (const std::string& line : t.eventsWith({"\"event\":\"scene\""})) shown.push_back(line);
    const char* const chain[] = {"SelectionScene", "CatRescueScene", "JumpingMiniGame",
                                 "SelectionScene"};
    // The sizes must match first, because the loop below indexes chain by the length of shown.
    ASSERT_EQ(shown.size(), std::size(chain));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NE(shown[i].find(shelltest::sceneEvent(chain[i])), std::string::npos) << shown[i];
    // Won, not unlocked by a retry.
    EXPECT_TRUE(t.eventsWith({"game over.wav"}).empty());
    EXPECT_EQ(t.eventsWith({"punch.mp3"}).size(), 1u);

    SelectionScene* map = t.layer<SelectionScene>();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->locks.size(), 5u);
    EXPECT_FALSE(map->locks[4]->isVisible());
    EXPECT_EQ(orv::Progress::CurrentLevel, 5);
    EXPECT_EQ(t.host().rawStore().getInt("level"), 5);

    const auto missing = t.eventsWith({"\"missing_asset\""});
    // front() is evaluated just when the expectation fails, so an empty list is not dereferenced.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

}  // namespace
