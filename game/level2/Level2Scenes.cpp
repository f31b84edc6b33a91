/*
 * Hands the registry one lambda per screen, keyed by kClassName; a scene is built only when its
 * lambda runs, so registering creates no screen.
 */
#include "game/level2/Level2Scenes.h"

#include "game/level2/CardScene.h"
#include "game/level2/GunShootingMiniGame.h"
#include "game/level2/OrvantideDressupScene.h"

namespace orv {

void registerLevel2Scenes(rt::SceneRegistry& registry) {
    registry.add(OrvantideDressupScene::kClassName,
                 [] { return OrvantideDressupScene::createScene(); });
    registry.add(CardScene::kClassName, [] { return CardScene::createScene(); });
    registry.add(GunShootingMiniGame::kClassName,
                 [] { return GunShootingMiniGame::createScene(); });
}

}  // namespace orv
