#include "level1/Level1Scenes.h"

#include "level1/AlarmScene.h"
#include "level1/CleaningScene.h"

namespace orv {

void registerLevel1Scenes(rt::SceneRegistry& registry) {
    registry.add(AlarmScene::kClassName, [] { return AlarmScene::createScene(); });
    registry.add(CleaningScene::kClassName, [] { return CleaningScene::createScene(); });
}

}  // namespace orv
