#include "shell/GDPRScene.h"

namespace orv {

std::unique_ptr<rt::Scene> GDPRScene::sceneName;
int GDPRScene::currentAccountTag = 0;

std::unique_ptr<rt::Scene> GDPRScene::createScene(int tag, std::unique_ptr<rt::Scene> next) {
    currentAccountTag = tag;
    sceneName = std::move(next);
    return orv::createScene<GDPRScene>();
}

bool GDPRScene::init() {
    if (!initLayer()) return false;
    return true;
}

}  // namespace orv
