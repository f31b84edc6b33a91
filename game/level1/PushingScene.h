#pragma once

#include <memory>
#include <vector>

#include "game/kit/ExerciseScene.h"

namespace orv {

// The press machine: every tap-and-release of the button makes the heroine push the bar once;
// ten pushes complete the exercise. A push counts when the bar is back down, 0.2 s after the
// finger lifts, so a second press inside that time makes the two taps one push.
class PushingScene : public ExerciseScene {
public:
    static constexpr const char* kClassName = "PushingScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "CyclingScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<PushingScene>(); }

    bool init();
    void gameStart() override;
    void sceneStart() { pressReady = true; }
    // The bar is back down: one push more.
    void ropeChange();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;

    // Exactly one of the two poses shows at any time.
    rt::Sprite* restPose = nullptr;
    rt::Sprite* pushPose = nullptr;
    rt::Sprite* pressButton = nullptr;
    int pushCount = 0;
    bool pressReady = false;
    bool pressing = false;

protected:
    const char* screenName() const override { return kClassName; }
    const char* nextName() const override { return kNext; }
    Hint controlHint() const override {
        return pressReady && !pressing ? Hint::tap(pressButton) : Hint::none();
    }
    bool nextClicks() const override { return false; }
};

}  // namespace orv
