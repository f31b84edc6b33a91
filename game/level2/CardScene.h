#pragma once

#include <memory>
#include <vector>

#include "game/kit/GameLayer.h"

namespace orv {

// The heroine's ID card is printed: one tap on the print button feeds a blank card into the
// machine, shakes it while the print sound loops, slides the printed card out and, 5 s after
// the tap, opens the shooting range.
class CardScene : public GameLayer {
public:
    static constexpr const char* kClassName = "CardScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "GunShootingMiniGame";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<CardScene>(); }

    bool init();
    Hint nextHint() const override;
    void showAd();
    void startMachineAction();
    void stopMachineAction();
    void stopPrintSound();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* machineSprite = nullptr;
    rt::Sprite* machineBackSprite = nullptr;
    rt::Sprite* feedSprite = nullptr;
    rt::Sprite* ejectSprite = nullptr;
    rt::Sprite* printButton = nullptr;
    rt::EffectHandle printEffect = 0;
    bool printReady = false;
};

}  // namespace orv
