#pragma once

#include <memory>

#include "kit/GameLayer.h"

namespace orv {

// The consent screen shown at launch.
class GDPRScene : public GameLayer {
public:
    static constexpr const char* kClassName = "GDPRScene";
    static std::unique_ptr<rt::Scene> createScene(int tag, std::unique_ptr<rt::Scene> next);
    bool init();

    // The scene shown after consent; owned here until it is handed to the director.
    static std::unique_ptr<rt::Scene> sceneName;
    static int currentAccountTag;
};

}  // namespace orv
