/*
 * Ties each screen's class name to a factory function, so a scene can be made from its name alone.
 */
#include "game/level4/Level4Scenes.h"

#include "game/level4/CatRescueScene.h"
#include "game/level4/JumpingMiniGame.h"

namespace orv {

void registerLevel4Scenes(rt::SceneRegistry& registry) {
    registry.add(CatRescueScene::kClassName, [] { return CatRescueScene::createScene(); });
    registry.add(JumpingMiniGame::kClassName, [] { return JumpingMiniGame::createScene(); });
}

}  // namespace orv
