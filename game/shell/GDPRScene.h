#pragma once

#include <memory>

#include "game/kit/GameLayer.h"
#include "runtime/scene/MenuItemImage.h"

namespace orv {

// The first screen of every run. Until the player has agreed once it shows a consent popup
// with a privacy-policy button and an agree button; afterwards it passes through after 0.2 s.
// Either way it then asks for the banner and shows the scene it was given.
class GDPRScene : public GameLayer {
public:
    static constexpr const char* kClassName = "GDPRScene";
    // `tag` selects the privacy-policy page; `next` is shown once consent is given.
    static std::unique_ptr<rt::Scene> createScene(int tag, std::unique_ptr<rt::Scene> next);
    // Opened by name, the consent screen leads where it does at launch: to the main menu.
    static std::unique_ptr<rt::Scene> createScene();
    explicit GDPRScene(std::unique_ptr<rt::Scene> next = {}) : sceneName(std::move(next)) {}
    bool init();

    void getUserConsent();
    void onPrivacyPolicyButtonClicked(rt::MenuItemImage* sender);
    void onAgreeButtonClicked(rt::MenuItemImage* sender);
    void isAgreeButtonClicked();
    void showAdmobBannerAd();

    // The scene shown after consent, held by this screen until the hand-over. Being a member,
    // it goes with the consent screen when the run ends before consent, while the director
    // still exists.
    std::unique_ptr<rt::Scene> sceneName;
    static int currentAccountTag;

    rt::Sprite* backdrop = nullptr;
    rt::Sprite* popup = nullptr;
    rt::MenuItemImage* privacyButton = nullptr;
    rt::MenuItemImage* agreeButton = nullptr;
};

}  // namespace orv
