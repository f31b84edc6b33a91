#include "shell/MainScene.h"

namespace orv {

bool MainScene::flagfirst = true;

bool MainScene::init() {
    if (!initLayer()) return false;
    return true;
}

}  // namespace orv
