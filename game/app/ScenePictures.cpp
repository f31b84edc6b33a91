/*
 * Tells the scene registry which pictures each scene needs and which scene follows it, all from
 * one table. Picture sets that several scenes share are built first and joined into their rows.
 * The rows are registered one by one, then the level map's entry is read back, given a function
 * that names the likely next scene, and stored again. OrvantideApp calls this after
 * registerScreens and before it asks the registry for the chain of first scenes.
 */
#include "game/app/ScenePictures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/kit/GrownUpCorner.h"
#include "game/kit/Progress.h"
#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"
#include "game/level2/CardScene.h"
#include "game/level2/OrvantideDressupScene.h"
#include "game/level3/CarResuceScene.h"
#include "game/level4/CatRescueScene.h"
#include "game/level5/LastScene.h"
#include "game/level5/OldManRescueScene.h"

namespace orv {

namespace {

using Pictures = std::vector<std::string>;

// Takes the left list by value, so a temporary is extended rather than copied. Order is kept and
// repeats are not removed: the pushing scene lists both "exercise scene/2 pushing" and a picture
// under it. A bare braced list cannot stand beside +, so the rows spell out Pictures{...}.
Pictures operator+(Pictures a, const Pictures& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds the scene names as bare pointers, so they must point at text that outlives the table.
struct Row {
    const char* scene;
    Pictures pictures;
    const char* next;  // "" where the player chooses (the level map, below)
};

}  // namespace

void registerScenePictures(rt::SceneRegistry& registry) {
    // The 3, 2, 1, go before every exercise and mini-game.
    const Pictures countdown = {"exercise scene/three.png", "exercise scene/two.png",
                                "exercise scene/one.png", "exercise scene/Go.png"};
    // The gym of the three exercises: its room, the counter, the heroine's face and the popup.
    const Pictures gym = Pictures{"exercise scene/bg.png",
                                  "exercise scene/1....10",
                                  "exercise scene/2 pushing/eye-close.png",
                                  "exercise scene/welldone-popup.png",
                                  "exercise scene/replay.png",
                                  "exercise scene/next.png"} +
                         countdown;
    // The splashes and buttons of the chases and the jumping game.
    const Pictures chase = {"ambulanceminigame/bg.png", "ambulanceminigame/blackbg.png",
                            "ambulanceminigame/button", "ambulanceminigame/crash.png",
                            "ambulanceminigame/herdal", "ambulanceminigame/light.png",
                            "ambulanceminigame/splash", "common/star.png"};
    // Links go by name, so a row's next has to match another row's scene exactly. Three mini-games
    // lead back to the level map, while the police bike one goes on to the last scene. The map
    // needs its own row, because its entry is dereferenced after the loop.
    const Row rows[] = {
        {"GDPRScene", {"GDPRView"}, "MainScene"},
        {"MainScene",
         {"main", "carscene/back car", GrownUpCorner::kButtonPicture, GrownUpCorner::kCardPicture,
          GrownUpCorner::kKeyPicture, GrownUpCorner::kPillPicture},
         Progress::kFirstScenes[0]},
        {AlarmScene::kClassName, {"mobilealarmscene"}, AlarmScene::kNext},
        {CleaningScene::kClassName, {"cleaningscene", "common", "particles"}, CleaningScene::kNext},
        {PushingScene::kClassName,
         gym + Pictures{"exercise scene/2 pushing", "exercise scene/Jump.png"},
         PushingScene::kNext},
        {CyclingScene::kClassName,
         gym + Pictures{"exercise scene/3 cycling", "exercise scene/2 pushing/1.png"},
         CyclingScene::kNext},
        {SideBend::kClassName, gym + Pictures{"exercise scene/side bends"}, SideBend::kNext},
        {"SelectionScene", {"selectionscene", "ambulanceminigame/light.png"}, ""},
        {OrvantideDressupScene::kClassName,
         {"dressupscene", "cleaningscene/character", "common"},
         OrvantideDressupScene::kNext},
        {CardScene::kClassName, {"cardscene"}, CardScene::kNext},
        {"GunShootingMiniGame",
         Pictures{"gunshootingminigame", "ambulanceminigame/font.png", "ambulanceminigame/splash"} +
             countdown,
         "SelectionScene"},
        {CarResuceScene::kClassName, {"carscene", "common", "particles"}, CarResuceScene::kNext},
        {"PoliceCarMinigame",
         chase + Pictures{"ambulanceminigame/policecar.png", "ambulanceminigame/theifcar.png"},
         "SelectionScene"},
        {CatRescueScene::kClassName,
         {"catscene", "common", "carscene/carrescue/button/1.png"},
         CatRescueScene::kNext},
        {"JumpingMiniGame",
         Pictures{"jumpingminigame", "ambulanceminigame/button", "ambulanceminigame/splash",
                  "common/star.png"} +
             countdown,
         "SelectionScene"},
        {OldManRescueScene::kClassName,
         {"drowingmanscene", "common", "carscene/carrescue/button/1.png"},
         OldManRescueScene::kNext},
        {"PoliceBikeMinigame",
         chase + Pictures{"ambulanceminigame/policebike.png", "ambulanceminigame/theifbike.png"},
         "LastScene"},
        {LastScene::kClassName,
         {"lastscene", "main/moregames.png", "main/rate-us.png", "common"},
         LastScene::kNext},
    };
    for (const Row& row : rows) registry.setPictures(row.scene, {row.pictures, row.next, {}});
    // The map leads where the child chooses; most often on to the level it shows as the next.
    rt::ScenePictures map = *registry.pictures("SelectionScene");
    // Reads the current level when it is called, not now, so the answer follows the player's
    // progress.
    map.likelyNext = [] {
        // Levels count from 1 and the array from 0: level 3 gives index 2. The clamp keeps the
        // index inside the array, so level 0 gives the first scene and a level past the last gives
        // the last one.
        return std::string(
            Progress::kFirstScenes[std::clamp(Progress::CurrentLevel, 1, Progress::kLevels) - 1]);
    };
    // The entry was changed as a copy, so it has to be registered again for the function to take
    // effect.
    registry.setPictures("SelectionScene", std::move(map));
}

}  // namespace orv
