#pragma once

#include <memory>

#include "game/kit/ChaseScene.h"

namespace orv {

// The car chase that ends level 3: the police car after the thief's car. Winning it, or
// retrying it once, unlocks level 4; both its endings lead back to the level map.
class PoliceCarMinigame : public ChaseScene {
public:
    static constexpr const char* kClassName = "PoliceCarMinigame";
    static std::unique_ptr<rt::Scene> createScene() {
        return orv::createScene<PoliceCarMinigame>();
    }
    static const ChaseLook kLook;
    // Raised by the retry button, read and cleared by the next car chase.
    static int retrycount;

    PoliceCarMinigame() : ChaseScene(kLook) {}
    bool init() { return initChase(); }

protected:
    RetryRules retryRules() override {
        return {.retryCount = &retrycount, .unlockLevel = 4, .retryScene = kClassName};
    }
    bool gameOverSilencesSiren() const override { return true; }
    void captureBegins() override;
    const char* brakeSound() const override { return "sounds/carbrake.wav"; }
    const char* afterCapture() const override { return "SelectionScene"; }
    Transition backTransition() const override { return Transition::Fade; }
};

}  // namespace orv
