/*
 * Maps each level 1 scene's class name to a function that creates it; the lambdas capture nothing,
 * so they can outlive this call, and the keys follow kClassName, which a lookup by name has to
 * match.
 */
#include "game/level1/Level1Scenes.h"

#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"
#include "game/level1/CyclingScene.h"
#include "game/level1/PushingScene.h"
#include "game/level1/SideBend.h"

namespace orv {

void registerLevel1Scenes(rt::SceneRegistry& registry) {
    registry.add(AlarmScene::kClassName, [] { return AlarmScene::createScene(); });
    registry.add(CleaningScene::kClassName, [] { return CleaningScene::createScene(); });
    registry.add(PushingScene::kClassName, [] { return PushingScene::createScene(); });
    registry.add(CyclingScene::kClassName, [] { return CyclingScene::createScene(); });
    registry.add(SideBend::kClassName, [] { return SideBend::createScene(); });
}

}  // namespace orv
