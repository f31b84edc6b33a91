#include "shell/ShellScenes.h"

#include "scene/Scene.h"
#include "shell/MainScene.h"
#include "shell/SelectionScene.h"

namespace orv {

void registerShellScenes(rt::SceneRegistry& registry) {
    registry.add(MainScene::kClassName, [] { return MainScene::createScene(); });
    registry.add(SelectionScene::kClassName, [] { return SelectionScene::createScene(); });
}

}  // namespace orv
