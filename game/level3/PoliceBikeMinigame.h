#pragma once

#include <memory>

#include "game/kit/ChaseScene.h"

namespace orv {

// The chase of the river level: the heroine's police motorbike after the thief's motorbike.
// Winning it, or skipping it after a retry, records the end of the last level and opens the
// finale; the back key goes straight to the level map.
class PoliceBikeMinigame : public ChaseScene {
public:
    static constexpr const char* kClassName = "PoliceBikeMinigame";
    static std::unique_ptr<rt::Scene> createScene() {
        return orv::createScene<PoliceBikeMinigame>();
    }
    static const ChaseLook kLook;
    // Raised by this chase's retry button, read and cleared by the next bike chase; the car
    // chase counts its own retries.
    static int retrycount;

    PoliceBikeMinigame() : ChaseScene(kLook) {}
    bool init() { return initChase(); }

protected:
    // The effects are silenced before the click of retry and skip, so the click is heard.
    RetryRules retryRules() override {
        return {.retryCount = &retrycount,
                .retryScene = kClassName,
                .wayOnScene = "LastScene",
                .silenceBeforeClick = true};
    }
    // The siren plays on over the game-over card until the child picks retry, skip or back.
    bool gameOverSilencesSiren() const override { return false; }
    void wayOnPressed() override;
    void captureStarted() override;
    const char* brakeSound() const override { return "sounds/bikebrake.wav"; }
    const char* afterCapture() const override { return "LastScene"; }
    Transition backTransition() const override { return Transition::Direct; }
};

}  // namespace orv
