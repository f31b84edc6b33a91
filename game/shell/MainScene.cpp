#include "shell/MainScene.h"

#include "app/HostBridge.h"
#include "app/Settings.h"
#include "scene/Menu.h"

namespace orv {

bool MainScene::flagfirst = true;

bool MainScene::init() {
    if (!initLayer()) return false;

    struct Row {
        rt::Sprite* MainScene::*member;
        const char* image;
        rt::Vec2 position;
        int z;
    };
    // In creation order; equal z-orders draw in this order. Everything that moves in starts
    // off-screen: the girl above, the car and the dog to the right, the buttons above and below.
    const Row rows[] = {
        {&MainScene::background, "main/bg2.png", rel(0.5f, 0.5f), 0},
        {&MainScene::thief, "main/3.png", {419, 508}, 1},
        {&MainScene::foreground, "main/bg.png", rel(0.5f, 0.5f), 2},
        {&MainScene::girl, "main/2.png", {320, 1480}, 4},
        {&MainScene::policeCar, "carscene/back car/police-car.png", {1320, 230}, 4},
    };
    for (const Row& row : rows) this->*row.member = addSprite(row.image, row.position, row.z);
    tyre = addSprite(policeCar, "carscene/back car/police-car-tyre.png", {83, 49}, 4);
    dog = addSprite("main/4.png", {1320, 348}, 4);
    trafficLight = addSprite("main/1.png", {43, 439}, 4);

    thief->setScale(0.3f);
    thief->runAction(rt::forever(rt::seq(rt::delay(0.6f), rt::call([this] { flipTheif(); }))));

    auto titleTimer = rt::ProgressTimer::create(rt::Sprite::create("main/text.png"));
    titleTimer->setMidpoint({0, 0});
    titleTimer->setBarChangeRate({1, 0});
    titleTimer->setPosition(320, 780);
    titleTimer->setPercentage(0);
    title = addChild(std::move(titleTimer), 2);
    titleSprite = title->sprite();

    const Row buttons[] = {
        {&MainScene::playButton, "main/play.png", {99, 1320}, 12},
        {&MainScene::moreGamesButton, "main/moregames.png", {54, -680}, 12},
        {&MainScene::rateUsButton, "main/rate-us.png", {158, -680}, 12},
        {&MainScene::quitPopup, "main/are-you-sure-you-to-quit.png", {320, 519}, 10},
    };
    for (const Row& row : buttons) this->*row.member = addSprite(row.image, row.position, row.z);
    playButton->runAction(rt::forever(rt::seq(rt::scaleTo(0.5f, 0.9f), rt::scaleTo(0.5f, 1.0f))));
    moreGamesButton->setScale(0.825f);
    quitPopup->setScale(0);
    noButton = addSprite(quitPopup, "main/no.png", {410, 88}, 20);
    yesButton = addSprite(quitPopup, "main/yes.png", {169, 88}, 20);

    // The opening's later steps chain from moveTheif, each starting the next.
    runAction(rt::seq(rt::delay(2.0f), rt::call([this] { moveTheif(); })));

    enableTouchAndBack();
    CreatePrivacyPolicyButton();
    return true;
}

void MainScene::flipTheif() {
    theifFlipped = !theifFlipped;
    thief->setFlippedX(theifFlipped);
}

void MainScene::moveTheif() {
    theifFlipped = false;
    thief->setFlippedX(false);
    thief->stopAllActions();
    // In front of the hedge now, running off the left edge.
    thief->setLocalZOrder(3);
    thief->runAction(rt::easeBackOut(rt::moveTo(2.0f, {-70, 443})));
    thief->runAction(rt::scaleTo(1.0f, 1.0f));
    runAction(rt::seq(rt::delay(2.0f), rt::call([this] { moveCar(); })));
}

void MainScene::moveCar() {
    playEffect("sounds/Police.wav");
    policeCar->runAction(rt::easeSineOut(rt::moveTo(1.0f, {675, 230})));
    runAction(rt::seq(rt::delay(2.0f), rt::call([this] { moveGirl(); })));
}

void MainScene::moveGirl() {
    girl->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {320, 420})));
    dog->runAction(rt::seq(rt::delay(1.0f), rt::easeBackOut(rt::moveTo(1.0f, {368, 348}))));
    title->runAction(rt::seq(rt::delay(2.0f), rt::progressTo(1.0f, 100)));
    runAction(rt::seq(rt::delay(2.4f), rt::call([this] { showButton(); })));
}

void MainScene::showButton() {
    moreGamesButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {54, 67})));
    playButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {99, 197})));
    rateUsButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {158, 67})));
}

void MainScene::quitFun() { quitPopupOpen = true; }

void MainScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 point = touchPoint(touches);
    if (quitPopupOpen) {
        if (hitTest(yesButton, point)) {
            rt::director().end();
            return;
        }
        if (hitTest(noButton, point)) {
            quitPopupOpen = false;
            quitPopup->runAction(rt::seq(rt::scaleTo(0.1f, 1.2f), rt::scaleTo(0.1f, 0)));
        }
    }
    // The three main buttons answer whether or not the quit popup is open.
    if (hitTest(playButton, point)) {
        std::unique_ptr<rt::Scene> next;
        if (flagfirst) {
            flagfirst = false;
            next = sceneNamed("AlarmScene");
        } else {
            next = sceneNamed("SelectionScene");
        }
        changeScene(std::move(next), Transition::Fade);
        playClick();
    } else if (hitTest(moreGamesButton, point)) {
        playClick();
        openURL(settings::kDeveloperStorePage);
    } else if (hitTest(rateUsButton, point)) {
        playClick();
        openURL(settings::kStorePage);
    }
}

void MainScene::onBackPressed() {
    host::showInterstitial("quit");
    quitPopup->runAction(popThen([this] { quitFun(); }));
}

void MainScene::CreatePrivacyPolicyButton() {
    auto item = rt::MenuItemImage::create("main/quellmoor.png", "main/quellmoor.png",
                                          [this](rt::MenuItemImage* sender) { OnPrivacyPolicyButtonClicked(sender); });
    item->setTag(1);
    item->setPosition(rel(0.92f, 0.05f));
    auto menu = rt::Menu::create();
    menu->setPosition(0, 0);
    makerButton = menu->addItem(std::move(item));
    addChild(std::move(menu), 100);
}

void MainScene::OnPrivacyPolicyButtonClicked(rt::MenuItemImage* sender) {
    host::openPrivacyPage(sender != nullptr ? sender->tag() : 0);
}

void MainScene::openURL(const std::string& url) { host::openURL(url); }

}  // namespace orv
