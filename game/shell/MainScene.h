#pragma once

#include <memory>

#include "kit/GameLayer.h"

namespace orv {

// The title screen: play, quit popup, maker button.
class MainScene : public GameLayer {
public:
    static constexpr const char* kClassName = "MainScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<MainScene>(); }
    bool init();

    static bool flagfirst;
};

}  // namespace orv
