#pragma once

#include <memory>
#include <vector>

#include "game/kit/GameLayer.h"

namespace orv {

// The first screen of the morning: the phone rings, its bell rocks and sound waves pulse on
// both sides until the player taps the stop button.
class AlarmScene : public GameLayer {
public:
    static constexpr const char* kClassName = "AlarmScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "CleaningScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<AlarmScene>(); }

    bool init();
    Hint nextHint() const override;
    // Shows the waves of the current step on both sides, advances the step and re-arms itself
    // 0.3 s later on the layer, so stopping the layer's actions ends the cycle.
    void PlayBellAnimation();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    // The phone is the parent of every other node, so the button, bell and waves pulse with it.
    rt::Sprite* phoneSprite = nullptr;
    rt::Sprite* stopButton = nullptr;
    rt::Sprite* bellSprite = nullptr;
    std::vector<rt::Sprite*> rightWaves;
    std::vector<rt::Sprite*> leftWaves;
    int bellStep = 0;
    // Rings until the scene is left, whichever way.
    rt::EffectHandle alarmEffect = 0;
};

}  // namespace orv
