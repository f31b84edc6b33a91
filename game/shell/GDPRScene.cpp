/*
 * Asks for consent once and then hands over to a scene built beforehand. With consent stored, init
 * waits 0.2 s and calls isAgreeButtonClicked itself; otherwise getUserConsent builds the popup,
 * whose agree button stores the consent and then takes the same way out.
 */
#include "game/shell/GDPRScene.h"

#include "game/app/HostBridge.h"
#include "game/shell/MainScene.h"
#include "runtime/scene/Menu.h"
#include "runtime/services/Log.h"

namespace orv {

int GDPRScene::currentAccountTag = 0;

std::unique_ptr<rt::Scene> GDPRScene::createScene(int tag, std::unique_ptr<rt::Scene> next) {
    // Set before the scene is made, because getUserConsent copies it into the privacy button's
    // tag, which later selects the page to open.
    currentAccountTag = tag;
    return orv::createScene<GDPRScene>(std::move(next));
}

std::unique_ptr<rt::Scene> GDPRScene::createScene() {
    return createScene(1, MainScene::createScene());
}

bool GDPRScene::init() {
    if (!initLayer()) return false;
    if (store().getBool("UserConsent")) {
        // Nothing is drawn meanwhile: the screen only passes through.
        runAction(rt::seq(rt::delay(0.2f), rt::call([this] { isAgreeButtonClicked(); })));
    } else {
        getUserConsent();
    }
    // Taps reach the popup's menu; the back key stays disabled, so there is no way round consent.
    setTouchEnabled(true);
    return true;
}

void GDPRScene::getUserConsent() {
    const rt::Size win = winSize();
    // The popup starts one screen height above its place, so it slides down into the centre.
    addNodes({
        {.member = &GDPRScene::backdrop,
         .kind = NodeKind::Box,
         .size = win,
         .at = frac(0.5f, 0.5f),
         .setup =
             [](rt::Node& n) {
                 n.setColor({0, 0, 0});
             }},
        {.member = &GDPRScene::popup,
         .image = "GDPRView/gdpr_popup.png",
         .parent = &GDPRScene::backdrop,
         .at = frac(0.5f, 1.5f)},
    });
    const rt::Size box = popup->contentSize();

    auto menu = rt::Menu::create();
    menu->setPosition(0, 0);
    privacyButton = menu->addItem(rt::MenuItemImage::create(
        "GDPRView/privacy_policy.png", "GDPRView/privacy_policy.png",
        [this](rt::MenuItemImage* sender) { onPrivacyPolicyButtonClicked(sender); }));
    privacyButton->setPosition(0.3f * box.width, 0.15f * box.height);
    privacyButton->setTag(currentAccountTag);
    agreeButton = menu->addItem(rt::MenuItemImage::create(
        "GDPRView/i_agree.png", "GDPRView/i_agree.png",
        [this](rt::MenuItemImage* sender) { onAgreeButtonClicked(sender); }));
    agreeButton->setPosition(0.7f * box.width, 0.15f * box.height);
    // The popup owns the menu from here on; privacyButton and agreeButton remain as plain pointers
    // to its items.
    popup->addChild(std::move(menu));

    // The target is in the backdrop's coordinates. The backdrop is as large as the window, so half
    // of win is its centre, and the popup travels from 1.5 to 0.5 of the height in 0.7 s.
    popup->runAction(rt::easeBackInOut(rt::moveTo(0.7f, {win.width / 2, win.height / 2})));
}

void GDPRScene::onPrivacyPolicyButtonClicked(rt::MenuItemImage* sender) {
    host::askToOpenPrivacyPage(sender != nullptr ? sender->tag() : 0);
}

void GDPRScene::onAgreeButtonClicked(rt::MenuItemImage* /*sender*/) {
    store().setBool("UserConsent", true);
    isAgreeButtonClicked();
}

// Shared end of both paths. The lambda moves sceneName out and leaves it empty, so the given scene
// can be handed over just once. The banner is asked for in the same lambda, and so not before
// consent.
void GDPRScene::isAgreeButtonClicked() {
    leave(
        [this] {
            showAdmobBannerAd();
            // Should the next scene be missing, a fresh main menu stands in.
            std::unique_ptr<rt::Scene> next = std::move(sceneName);
            if (!next) {
                rt::director().log().error("consent screen: no next scene, opening the main menu");
                next = sceneNamed("MainScene");
            }
            return next;
        },
        Transition::Direct);
}

void GDPRScene::showAdmobBannerAd() {
    host::showBanner();
}

}  // namespace orv
