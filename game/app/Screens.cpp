/*
 * Fills the scene registry with a factory for each screen listed here. registerScreens hands the
 * whole list to registerEach as template arguments, which adds one entry per class, so a screen
 * left out of the list gets no entry from this code.
 */
#include "game/app/Screens.h"

#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"
#include "game/level2/CardScene.h"
#include "game/level2/GunShootingMiniGame.h"
#include "game/level2/OrvantideDressupScene.h"
#include "game/level3/CarResuceScene.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "game/level4/CatRescueScene.h"
#include "game/level4/JumpingMiniGame.h"
#include "game/level5/LastScene.h"
#include "game/level5/OldManRescueScene.h"
#include "game/shell/GDPRScene.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"

namespace orv {

namespace {

// The comma fold adds the screens from left to right. Each factory is a small lambda that calls
// the class's createScene when it is run, so registering builds no scene. A listed class needs a
// kClassName and a static createScene.
template <class... Screens>
void registerEach(rt::SceneRegistry& registry) {
    (registry.add(Screens::kClassName, [] { return Screens::createScene(); }), ...);
}

}  // namespace

void registerScreens(rt::SceneRegistry& registry) {
    registerEach<GDPRScene, MainScene, SelectionScene,                             //
                 AlarmScene, CleaningScene, PushingScene, CyclingScene, SideBend,  //
                 OrvantideDressupScene, CardScene, GunShootingMiniGame,            //
                 CarResuceScene, PoliceCarMinigame,                                //
                 CatRescueScene, JumpingMiniGame,                                  //
                 OldManRescueScene, PoliceBikeMinigame, LastScene>(registry);
}

}  // namespace orv
