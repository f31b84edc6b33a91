/*
 * Registers three factories by class name; the bike chase is added here although it lives with
 * level 3, since `OldManRescueScene` leads to it by name.
 */
#include "game/level5/Level5Scenes.h"

#include "game/level3/PoliceBikeMinigame.h"
#include "game/level5/LastScene.h"
#include "game/level5/OldManRescueScene.h"

namespace orv {

void registerLevel5Scenes(rt::SceneRegistry& registry) {
    registry.add(OldManRescueScene::kClassName, [] { return OldManRescueScene::createScene(); });
    registry.add(PoliceBikeMinigame::kClassName, [] { return PoliceBikeMinigame::createScene(); });
    registry.add(LastScene::kClassName, [] { return LastScene::createScene(); });
}

}  // namespace orv
