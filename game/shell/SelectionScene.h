#pragma once

#include <memory>

#include "kit/GameLayer.h"

namespace orv {

// The level map: five levels along a road, a police car drives to the chosen one.
class SelectionScene : public GameLayer {
public:
    static constexpr const char* kClassName = "SelectionScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<SelectionScene>(); }
    bool init();

    static int CurrentLevel;
    static bool flagadcount;
};

}  // namespace orv
