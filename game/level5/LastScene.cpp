/*
 * Builds the closing screen from a table and keeps four confetti emitters raining over it. init
 * makes the emitters stopped, starts them once and then restarts them on a repeating timer.
 * Touches lead either out to kNext or to a store page, which openURL passes to the host.
 */
#include "game/level5/LastScene.h"

#include "game/app/HostBridge.h"
#include "game/app/Settings.h"

namespace orv {

namespace {

constexpr NodeRow kNodes[] = {
    {.member = &LastScene::background, .image = "lastscene/bg.png", .at = frac(0.5f, 0.5f)},
    {.member = &LastScene::replayButton,
     .image = "lastscene/replay.png",
     .at = {580, 780},
     .motion = motion::pulse(0.8f, 1.0f, 1.0f)},
    {.member = &LastScene::moreGamesButton,
     .image = "main/moregames.png",
     .at = {60, 780},
     .scale = 0.825f},
    {.member = &LastScene::rateUsButton, .image = "main/rate-us.png", .at = {60, 680}},
};

// The cast holds only for nodes of kind Particles, so this fits no other kind of row. Each
// particle grows from 10 to 40 and keeps full white and full alpha from start to finish, so it
// does not fade out.
void confettiSizes(rt::Node& node) {
    rt::ParticleDescription& s = static_cast<rt::ParticleSystem&>(node).settings();
    s.startParticleSize = 10;
    s.finishParticleSize = 40;
    s.startColor = {1, 1, 1, 1};
    s.finishColor = {1, 1, 1, 1};
}

}  // namespace

// The replay button leads on; more games and rating are for grown-ups.
Hint LastScene::nextHint() const {
    return Hint::tap(replayButton);
}

bool LastScene::init() {
    if (!initLayer()) return false;
    addNodes(kNodes);
    // Must come before showParticles, which follows all four pointers in confetti; they are null
    // until they are built here.
    createParticle();
    showParticles();
    runAction(rt::forever(
        rt::seq(rt::delay(kConfettiRestartSeconds), rt::call([this] { showParticles(); }))));
    enableTouchAndBack();
    return true;
}

void LastScene::createParticle() {
    // The index runs over confetti but also picks from kConfettiFiles, so the two must keep the
    // same length of 4.
    for (std::size_t i = 0; i < confetti.size(); ++i) {
        // Just above the top edge, so the confetti falls into the picture.
        const NodeRow row{.kind = NodeKind::Particles,
                          .image = kConfettiFiles[i],
                          .at = {320, 1000},
                          .z = 100,
                          .emissionRate = 200,
                          .stopped = true,
                          .setup = confettiSizes};
        confetti[i] = static_cast<rt::ParticleSystem*>(buildNode(row));
    }
}

void LastScene::showParticles() {
    for (rt::ParticleSystem* system : confetti) system->resetSystem();
}

void LastScene::openURL(const std::string& url) {
    host::askToOpenURL(url);
}

void LastScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (hitTest(replayButton, p)) {
        leave(kNext, Transition::Direct, kWithClick);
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
