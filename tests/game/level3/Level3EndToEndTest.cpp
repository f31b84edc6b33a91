/*
 * Plays a scripted run of level 3 in a game host launched on the level map with level 3 stored.
 * The script is read from disk, parsed and run to its end, and then the event log, the store and
 * the live map scene are checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChaseTestSupport.h"
#include "game/shell/SelectionScene.h"
#include "runtime/qa/Script.h"

namespace {

using shelltest::indexOf;
using shelltest::sceneEvent;

// The playthrough script kept beside this test, also used for screenshots.
std::string playthrough() {
    // The path comes from __FILE__, so the working directory does not matter. A file that cannot
    // be opened gives an empty string, which the check for more than 100 commands would catch.
    const std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.find_last_of('/')) + "/playthrough.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player who has reached level 3 plays it from the level map: the accident and the chase, won,
// and back on the map level 4 is open.
TEST(Level3EndToEndTest, FromTheMapThroughTheAccidentAndTheChaseToLevelFour) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}, {"level", "3"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    std::vector<rt::qa::Command> script;
    std::string error;
    ASSERT_TRUE(rt::qa::parseScript(playthrough(), script, error)) << error;
    ASSERT_GT(script.size(), 100u);
    ASSERT_EQ(t.host().run(script, error), 0) << error;

    const auto& ev = t.events();
    long at = 0;
    for (const char* scene :
         {"SelectionScene", "CarResuceScene", "PoliceCarMinigame", "SelectionScene"}) {
        // Each search begins one past the previous hit, so the closing SelectionScene has to be a
        // later event than the opening one.
        at = indexOf(ev, {sceneEvent(scene)}, static_cast<std::size_t>(at));
        ASSERT_GE(at, 0) << scene;
        ++at;
    }
    EXPECT_TRUE(t.eventsWith({"\"event\":\"effect\"", "Car Crash"}).empty())
        << "won without a crash";
    EXPECT_EQ(t.eventsWith({"\"store\"", "\"action\":\"set\"", "\"key\":\"level\"", "\"value\":4"})
                  .size(),
              1u);
    EXPECT_EQ(t.host().director().store().getInt("level"), 4);

    auto* map = t.layer<orv::SelectionScene>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(orv::Progress::CurrentLevel, 4);
    ASSERT_EQ(map->locks.size(), 5u);
    // Index 3 is the lock of level 4, now open; index 4 is level 5's, still closed.
    EXPECT_FALSE(map->locks[3]->isVisible());
    EXPECT_TRUE(map->locks[4]->isVisible());

    EXPECT_TRUE(t.eventsWith({"missing_asset"}).empty());
    EXPECT_TRUE(chasetest::loopsPlaying(ev).empty());
}

}  // namespace
