#include "shell/SelectionScene.h"

namespace orv {

int SelectionScene::CurrentLevel = 1;
bool SelectionScene::flagadcount = false;

bool SelectionScene::init() {
    if (!initLayer()) return false;
    return true;
}

}  // namespace orv
