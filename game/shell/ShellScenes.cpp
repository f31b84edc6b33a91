#include "game/shell/ShellScenes.h"

#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"
#include "runtime/scene/Scene.h"

namespace orv {

void registerShellScenes(rt::SceneRegistry& registry) {
    registry.add(MainScene::kClassName, [] { return MainScene::createScene(); });
    registry.add(SelectionScene::kClassName, [] { return SelectionScene::createScene(); });
}

}  // namespace orv
