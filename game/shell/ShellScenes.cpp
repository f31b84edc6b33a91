#include "game/shell/ShellScenes.h"

#include "game/shell/GDPRScene.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"
#include "runtime/scene/Scene.h"

namespace orv {

void registerShellScenes(rt::SceneRegistry& registry) {
    // Opened by name, the consent screen leads where it does at launch: to the main menu.
    registry.add(GDPRScene::kClassName,
                 [] { return GDPRScene::createScene(1, MainScene::createScene()); });
    registry.add(MainScene::kClassName, [] { return MainScene::createScene(); });
    registry.add(SelectionScene::kClassName, [] { return SelectionScene::createScene(); });
}

}  // namespace orv
