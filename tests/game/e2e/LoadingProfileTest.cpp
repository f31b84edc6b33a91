#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "ScriptRecorder.h"
#include "game/kit/GameRandom.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "runtime/render/Image.h"
#include "runtime/render/Rasterizer.h"
#include "shell/ShellTestSupport.h"

namespace {

const std::string kScript =
    std::string(ORVANTIDE_GAME_TESTS_DIR) + "/../e2e/scripts/whole_game.txt";

struct Played {
    std::vector<std::string> events;
    std::vector<std::uint64_t> frames;  // a hash of the picture on screen, now and then
    std::size_t peakDecodedBytes = 0;
};

// The whole day from a fresh process, with the frame each scene enters in and every fourth
// second drawn.
Played play(rt::LoadingProfile loading) {
    orv::resetProcessState();
    GameTestHost t(shelltest::Presets{}, "", "", loading);
    Played played;
    if (!t.launched()) {
        ADD_FAILURE() << t.error();
        return played;
    }
    rt::Rasterizer raster;
    rt::Image screen;
    screen.width = 640;
    screen.height = 960;
    screen.rgba.assign(640u * 960u * 4u, 0);
    std::string scene;
    t.host().setFrameObserver([&] {
        const std::string now = t.host().runningSceneName();
        if (now == scene && t.host().frame() % 240 != 0) return;
        scene = now;
        t.host().core().render();
        raster.draw(t.host().director().renderList(), screen, t.host().director().winSize());
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (std::size_t i = 0; i + 8 <= screen.rgba.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, screen.rgba.data() + i, 8);
            hash = (hash ^ word) * 0x100000001b3ull;
        }
        played.frames.push_back(hash);
    });
    EXPECT_EQ(runScriptFile(t, kScript), "");
    played.events = t.events();
    played.peakDecodedBytes = t.host().core().resources().peakDecodedBytes();
    return played;
}

// However pictures are loaded (all released as scenes change and decoded when asked, or kept and
// decoded ahead on workers from what each scene declares it shows and what follows it), the game
// writes the same event log, byte for byte, and shows the same pictures.
TEST(LoadingProfiles, PlayTheWholeDayWithTheSameEventsAndPictures) {
    const Played smallest = play(rt::LoadingProfile::smallest());
    ASSERT_GT(smallest.frames.size(), 60u);
    ASSERT_GT(smallest.events.size(), 200u);
    for (const auto& [name, loading] : {std::make_pair("phone", rt::LoadingProfile::phone()),
                                        std::make_pair("desktop", rt::LoadingProfile::desktop())}) {
        SCOPED_TRACE(name);
        const Played other = play(loading);
        ASSERT_EQ(other.events.size(), smallest.events.size());
        for (std::size_t i = 0; i < other.events.size(); ++i)
            ASSERT_EQ(other.events[i], smallest.events[i]) << "line " << i;
        EXPECT_EQ(other.frames, smallest.frames);
        // It did load differently: more held at once than releasing everything ever holds.
        EXPECT_GT(other.peakDecodedBytes, smallest.peakDecodedBytes);
    }
}

// Every screen says what it shows, and each name in the table is a registered screen and a
// picture or a folder of pictures that the game ships: a misspelt one would only go unnoticed,
// its pictures decoded late.
TEST(LoadingProfiles, EveryScreenNamesPicturesThatExistAndASuccessorThatIsAScreen) {
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    const rt::SceneRegistry& scenes = t.host().director().scenes();
    const rt::AssetSource& files = t.host().core().resources().files();
    for (const std::string& name : scenes.names()) {
        SCOPED_TRACE(name);
        const rt::ScenePictures* pictures = scenes.pictures(name);
        ASSERT_NE(pictures, nullptr);
        EXPECT_FALSE(pictures->pictures.empty());
        if (!pictures->next.empty()) {
            EXPECT_TRUE(scenes.has(pictures->next)) << pictures->next;
        } else {
            ASSERT_TRUE(pictures->likelyNext) << "names no scene to follow it";
            EXPECT_TRUE(scenes.has(pictures->likelyNext())) << pictures->likelyNext();
        }
        for (const std::string& entry : pictures->pictures) {
            const bool file = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".png") == 0;
            EXPECT_TRUE(file ? files.exists(entry) : !files.list(entry, ".png").empty()) << entry;
        }
    }
}

}  // namespace
