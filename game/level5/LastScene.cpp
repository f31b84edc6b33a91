/*
 * Shows the closing picture with three buttons and restarts four particle systems on a fixed beat.
 * `createParticle` has to run before `showParticles`, which uses the stored pointers without a
 * null check. A touch goes to at most one button: the replay button leaves the scene, while the
 * other two open a store page and stay here.
 */
#include "game/level5/LastScene.h"

#include "game/app/HostBridge.h"
#include "game/app/Settings.h"
#include "game/kit/Motions.h"

namespace orv {

bool LastScene::init() {
    if (!initLayer()) return false;
    addNodes({
        {.member = &background, .image = "lastscene/bg.png", .at = frac(0.5f, 0.5f), .z = 0},
        {.member = &replayButton, .image = "lastscene/replay.png", .at = {580, 780}, .z = 0},
        {.member = &moreGamesButton,
         .image = "main/moregames.png",
         .at = {60, 780},
         .z = 0,
         .scale = 0.825f},
        {.member = &rateUsButton, .image = "main/rate-us.png", .at = {60, 680}, .z = 0},
    });
    replayButton->runAction(pulse(0.8f, 1.0f, 1.0f));

    createParticle();
    showParticles();
    // The repeat waits before its first call, so `showParticles` is also called once above to
    // start the confetti at once.
    runAction(rt::forever(
        rt::seq(rt::delay(kConfettiRestartSeconds), rt::call([this] { showParticles(); }))));
    enableTouchAndBack();
    return true;
}

void LastScene::createParticle() {
    for (std::size_t i = 0; i < confetti.size(); ++i) {
        auto system = rt::ParticleSystem::create(kConfettiFiles[i]);
        system->setEmissionRate(200);
        rt::ParticleDescription& s = system->settings();
        s.startParticleSize = 10;
        s.finishParticleSize = 40;
        s.startColor = {1, 1, 1, 1};
        s.finishColor = {1, 1, 1, 1};
        // Just above the top edge, so the confetti falls into the picture.
        system->setPosition({320, 1000});
        // Ownership passes to the scene tree here; the array keeps a plain pointer for the
        // restarts.
        confetti[i] = addChild(std::move(system), 100);
        // Held back until `showParticles`, so the four systems start together.
        confetti[i]->stopSystem();
    }
}

void LastScene::showParticles() {
    for (rt::ParticleSystem* system : confetti) system->resetSystem();
}

void LastScene::openURL(const std::string& url) {
    host::openURL(url);
}

void LastScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (hitTest(replayButton, p)) {
        leave("SelectionScene", Transition::Direct, kWithClick);
    } else if (hitTest(moreGamesButton, p)) {
        playEffect("sounds/btn_click.mp3");
        openURL(settings::kDeveloperStorePage);
    } else if (hitTest(rateUsButton, p)) {
        playEffect("sounds/btn_click.mp3");
        openURL(settings::kStorePage);
    }
}

void LastScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

}  // namespace orv
