/*
 * Pairs each scene's name with a factory, so every call builds a new scene instead of sharing one.
 */
#include "game/level3/Level3Scenes.h"

#include "game/level3/CarResuceScene.h"
#include "game/level3/PoliceCarMinigame.h"

namespace orv {

void registerLevel3Scenes(rt::SceneRegistry& registry) {
    registry.add(CarResuceScene::kClassName, [] { return CarResuceScene::createScene(); });
    registry.add(PoliceCarMinigame::kClassName, [] { return PoliceCarMinigame::createScene(); });
}

}  // namespace orv
