#include "game/level2/CardScene.h"

#include "game/app/HostBridge.h"
#include "game/kit/Motions.h"

namespace orv {

namespace {

// The three cards are behind the machine: they show only through its window and below it.
constexpr NodeRow kNodes[] = {
    {.member = &CardScene::backgroundSprite, .image = "cardscene/bg.png", .at = frac(0.5f, 0.5f)},
    {.member = &CardScene::machineSprite,
     .image = "cardscene/2.png",
     .parent = &CardScene::backgroundSprite,
     .at = frac(0.5f, 0.633333f)},
    {.member = &CardScene::machineBackSprite,
     .image = "cardscene/1.png",
     .parent = &CardScene::machineSprite,
     .at = frac(0.5f, 0.485416f),
     .z = -1},
    {.member = &CardScene::feedSprite,
     .image = "cardscene/4.png",
     .parent = &CardScene::machineSprite,
     .at = frac(0.498437f, 0.593749f),
     .z = -1},
    {.member = &CardScene::ejectSprite,
     .image = "cardscene/5.png",
     .parent = &CardScene::machineSprite,
     .at = frac(0.498437f, 0.219791f),
     .z = -1},
    {.member = &CardScene::printButton,
     .image = "cardscene/print.png",
     .at = frac(0.88375f, 0.643125f),
     .motion = motion::pulse(0.9f, 1.0f, 0.5f)},
};

}  // namespace

// The print button, once the machine is ready for it.
Hint CardScene::nextHint() const {
    return printReady ? Hint::tap(printButton) : Hint::none();
}

bool CardScene::init() {
    if (!initLayer()) return false;
    runAction(rt::seq(rt::delay(0.2f), rt::call([this] { showAd(); })));

    addNodes(kNodes);

    printEffect = 0;
    printReady = true;
    enableTouchAndBack();
    return true;
}

void CardScene::showAd() {
    host::showInterstitial("mid");
}

void CardScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (!printReady || !hitTest(printButton, touchPoint(touches))) return;
    // The pulse may have left the button at any size from 0.9 to 1.0, so the scale is put back
    // after stopping it.
    printButton->stopAllActions();
    printButton->setScale(1.0f);
    printEffect = playLoop("sounds/printsound.mp3");
    printReady = false;
    feedSprite->runAction(rt::moveTo(1.0f, rel(0.496875f, 0.219791f)));
    // Times count from the tap: the card is in at 1.0 s, the shake runs from 1.2 s to 2.2 s (1.2 +
    // 1.0), and the scene ends at 5.0 s (2.2 + 2.8).
    runAction(rt::seq(rt::delay(1.2f), rt::call([this] { startMachineAction(); }), rt::delay(1.0f),
                      rt::call([this] { stopMachineAction(); }), rt::delay(2.8f),
                      rt::call([this] { stopPrintSound(); })));
}

void CardScene::startMachineAction() {
    machineSprite->runAction(rock(1, 0.1f));
}

void CardScene::stopMachineAction() {
    machineSprite->stopAllActions();
    // Stopping the rock can leave the machine tilted, and the cards with it as its children; zero
    // sets it straight before the card slides out.
    machineSprite->setRotation(0);
    // Its slide would end 0.2 s after the scene has moved on: the change cuts it off.
    ejectSprite->runAction(rt::seq(rt::delay(1.0f), rt::moveTo(2.0f, rel(0.496875f, -0.203126f))));
}

void CardScene::stopPrintSound() {
    stopLoop(printEffect);
    playEffect("sounds/Swoosh.wav");
    leave(kNext, Transition::Fade);
}

// The print sound, if printing has started, is one of the screen's loops: leaving stops it.
void CardScene::onBackPressed() {
    leave("OrvantideDressupScene", Transition::Direct);
}

}  // namespace orv
