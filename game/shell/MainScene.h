#pragma once

#include <memory>
#include <string>

#include "game/kit/GameLayer.h"
#include "game/kit/GrownUpCorner.h"
#include "runtime/scene/MenuItemImage.h"
#include "runtime/scene/ProgressTimer.h"

namespace orv {

// The title screen. An opening plays (the thief flickers behind the hedge and runs off, the
// police car drives in with its siren, the heroine drops in, the title is revealed), then the
// play, more-games and rate-us buttons bounce in. The back key opens a quit popup.
class MainScene : public GameLayer {
public:
    static constexpr const char* kClassName = "MainScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<MainScene>(); }
    bool init();
    Hint nextHint() const override;

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    // The opening's steps, run in turn by one sequence on the layer.
    void flipTheif();
    void moveTheif();
    void moveCar();
    void moveGirl();
    void showButton();

    void quitFun();
    void CreatePrivacyPolicyButton();
    void OnPrivacyPolicyButtonClicked(rt::MenuItemImage* sender);
    // Behind the grown-ups' gate, which hangs on this screen until it is answered.
    void openURL(const std::string& url);

    // True until the first play of the process, which goes straight into level 1.
    static bool flagfirst;

    rt::Sprite* background = nullptr;
    rt::Sprite* thief = nullptr;
    rt::Sprite* foreground = nullptr;
    rt::Sprite* girl = nullptr;
    rt::Sprite* policeCar = nullptr;
    rt::Sprite* tyre = nullptr;
    rt::Sprite* dog = nullptr;           // "main/4.png"
    rt::Sprite* trafficLight = nullptr;  // "main/1.png"
    rt::Sprite* titleSprite = nullptr;
    rt::ProgressTimer* title = nullptr;
    rt::Sprite* playButton = nullptr;
    rt::Sprite* moreGamesButton = nullptr;
    rt::Sprite* rateUsButton = nullptr;
    rt::Sprite* quitPopup = nullptr;
    rt::Sprite* noButton = nullptr;
    rt::Sprite* yesButton = nullptr;
    rt::MenuItemImage* makerButton = nullptr;
    GrownUpCorner* grownUps = nullptr;

    bool theifFlipped = false;
    bool quitPopupOpen = false;
};

}  // namespace orv
