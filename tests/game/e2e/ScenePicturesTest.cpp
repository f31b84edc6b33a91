#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "ScriptRecorder.h"
#include "game/app/ProcessState.h"
#include "runtime/scene/ProgressTimer.h"

namespace {

const std::string kScript =
    std::string(ORVANTIDE_GAME_TESTS_DIR) + "/../e2e/scripts/whole_game.txt";

void collect(const rt::Node* node, std::set<std::string>& paths) {
    const rt::Sprite* sprite = dynamic_cast<const rt::Sprite*>(node);
    if (const auto* timer = dynamic_cast<const rt::ProgressTimer*>(node)) sprite = timer->sprite();
    if (sprite != nullptr && sprite->texture() != nullptr && !sprite->texture()->path.empty())
        paths.insert(sprite->texture()->path);
    for (const auto& child : node->children()) collect(child.get(), paths);
}

// A declared entry names the picture itself or a folder it is in.
bool declares(const rt::ScenePictures& declared, const std::string& path) {
    for (const std::string& entry : declared.pictures) {
        if (path == entry) return true;
        if (path.size() > entry.size() && path.compare(0, entry.size(), entry) == 0 &&
            path[entry.size()] == '/')
            return true;
    }
    return false;
}

// What a screen decodes ahead is what it declares; a picture it shows and does not declare is
// decoded late, in the frame that first draws it. The whole day is played and every picture on
// screen is checked against the declaration of the screen that runs.
TEST(ScenePictures, EveryPictureAScreenShowsIsOneItDeclares) {
    orv::resetProcessState();
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    const rt::SceneRegistry& scenes = t.host().director().scenes();
    std::map<std::string, std::set<std::string>> shown;
    t.host().setFrameObserver([&] {
        const rt::Scene* scene = t.host().director().runningScene();
        if (scene != nullptr) collect(scene, shown[scene->name()]);
    });
    ASSERT_EQ(runScriptFile(t, kScript), "");

    EXPECT_GE(shown.size(), 18u) << "the day passes through every screen";
    for (const auto& [name, paths] : shown) {
        const rt::ScenePictures* declared = scenes.pictures(name);
        ASSERT_NE(declared, nullptr) << name << " declares no pictures";
        for (const std::string& path : paths)
            EXPECT_TRUE(declares(*declared, path)) << name << " shows " << path;
    }
}

}  // namespace
