#include "game/shell/MainScene.h"

#include "game/app/HostBridge.h"
#include "game/app/Settings.h"
#include "game/kit/Motions.h"
#include "game/kit/Progress.h"
#include "runtime/scene/Menu.h"

namespace orv {

bool MainScene::flagfirst = true;

namespace {

// Where the play button comes to rest at the end of the opening.
constexpr rt::Vec2 kPlayAt{99, 197};

// Equal z-orders draw in table order. Everything that moves in starts off-screen: the girl
// above, the car and the dog to the right, the buttons above and below. The title is written
// out from the left.
constexpr NodeRow kNodes[] = {
    {.member = &MainScene::background, .image = "main/bg2.png", .at = frac(0.5f, 0.5f)},
    {.member = &MainScene::thief, .image = "main/3.png", .at = {419, 508}, .z = 1, .scale = 0.3f},
    {.member = &MainScene::foreground, .image = "main/bg.png", .at = frac(0.5f, 0.5f), .z = 2},
    {.member = &MainScene::girl, .image = "main/2.png", .at = {320, 1480}, .z = 4},
    {.member = &MainScene::policeCar,
     .image = "carscene/back car/police-car.png",
     .at = {1320, 230},
     .z = 4},
    {.member = &MainScene::tyre,
     .image = "carscene/back car/police-car-tyre.png",
     .parent = &MainScene::policeCar,
     .at = {83, 49},
     .z = 4},
    {.member = &MainScene::dog, .image = "main/4.png", .at = {1320, 348}, .z = 4},
    {.member = &MainScene::trafficLight, .image = "main/1.png", .at = {43, 439}, .z = 4},
    {.member = &MainScene::title,
     .kind = NodeKind::ProgressTimer,
     .image = "main/text.png",
     .at = {320, 780},
     .z = 2,
     .midpoint = {0, 0},
     .barRate = {1, 0}},
    {.member = &MainScene::playButton,
     .image = "main/play.png",
     .at = {99, 1320},
     .z = 12,
     .motion = motion::pulse()},
    {.member = &MainScene::moreGamesButton,
     .image = "main/moregames.png",
     .at = {54, -680},
     .z = 12,
     .scale = 0.825f},
    {.member = &MainScene::rateUsButton, .image = "main/rate-us.png", .at = {158, -680}, .z = 12},
    {.member = &MainScene::quitPopup,
     .image = "main/are-you-sure-you-to-quit.png",
     .at = {320, 519},
     .z = 10,
     .scale = 0},
    {.member = &MainScene::noButton,
     .image = "main/no.png",
     .parent = &MainScene::quitPopup,
     .at = {410, 88},
     .z = 20},
    {.member = &MainScene::yesButton,
     .image = "main/yes.png",
     .parent = &MainScene::quitPopup,
     .at = {169, 88},
     .z = 20},
};

}  // namespace

// The quit popup and the grown-ups' corner are for grown-ups; the hand waits until they close.
// The child waits for the opening first: the hand counts its idle seconds from the moment the
// play button has bounced to rest.
Hint MainScene::nextHint() const {
    if (quitPopupOpen || grownUps->open() || !(playButton->position() == kPlayAt))
        return Hint::none();
    return Hint::tap(playButton);
}

bool MainScene::init() {
    if (!initLayer()) return false;

    addNodes(kNodes);
    titleSprite = title->sprite();
    thief->runAction(rt::forever(rt::seq(rt::delay(0.6f), rt::call([this] { flipTheif(); }))));

    // The opening: the thief runs off at 2 s, the car drives in at 4 s, the heroine drops in at
    // 6 s and the buttons bounce in at 8.4 s.
    runAction(rt::seq(rt::delay(2.0f), rt::call([this] { moveTheif(); }),  //
                      rt::delay(2.0f), rt::call([this] { moveCar(); }),    //
                      rt::delay(2.0f), rt::call([this] { moveGirl(); }),   //
                      rt::delay(2.4f), rt::call([this] { showButton(); })));

    enableTouchAndBack();
    CreatePrivacyPolicyButton();
    auto corner = std::make_unique<GrownUpCorner>();
    if (!corner->init()) return false;
    // Above the maker's button and every popup of the menu.
    grownUps = addChild(std::move(corner), 200);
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
}

void MainScene::moveCar() {
    playEffect("sounds/Police.wav");
    policeCar->runAction(rt::easeSineOut(rt::moveTo(1.0f, {675, 230})));
}

void MainScene::moveGirl() {
    girl->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {320, 420})));
    dog->runAction(rt::seq(rt::delay(1.0f), rt::easeBackOut(rt::moveTo(1.0f, {368, 348}))));
    title->runAction(rt::seq(rt::delay(2.0f), rt::progressTo(1.0f, 100)));
}

void MainScene::showButton() {
    moreGamesButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {54, 67})));
    playButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, kPlayAt)));
    rateUsButton->runAction(rt::easeBounceOut(rt::moveTo(1.0f, {158, 67})));
}

void MainScene::quitFun() {
    quitPopupOpen = true;
}

void MainScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 point = touchPoint(touches);
    if (grownUps->touch(point)) return;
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
        // The first play of a process goes straight into the morning. The choice is made when
        // the screen is left, so a second finger in the same frame cannot build the alarm (and
        // start its ringing) on its way to the level map.
        if (leave(
                [] { return sceneNamed(flagfirst ? Progress::kFirstScenes[0] : "SelectionScene"); },
                Transition::Fade)) {
            flagfirst = false;
            playClick();
        }
    } else if (hitTest(moreGamesButton, point)) {
        playClick();
        openURL(settings::kDeveloperStorePage);
    } else if (hitTest(rateUsButton, point)) {
        playClick();
        openURL(settings::kStorePage);
    }
}

void MainScene::onBackPressed() {
    if (grownUps->back()) return;
    host::showInterstitial("quit");
    quitPopup->runAction(popThen([this] { quitFun(); }));
}

void MainScene::CreatePrivacyPolicyButton() {
    auto item = rt::MenuItemImage::create(
        "main/quellmoor.png", "main/quellmoor.png",
        [this](rt::MenuItemImage* sender) { OnPrivacyPolicyButtonClicked(sender); });
    item->setTag(1);
    item->setPosition(rel(0.92f, 0.05f));
    auto menu = rt::Menu::create();
    menu->setPosition(0, 0);
    makerButton = menu->addItem(std::move(item));
    addChild(std::move(menu), 100);
}

void MainScene::OnPrivacyPolicyButtonClicked(rt::MenuItemImage* sender) {
    host::askToOpenPrivacyPage(sender != nullptr ? sender->tag() : 0);
}

void MainScene::openURL(const std::string& url) {
    host::askToOpenURL(url);
}

}  // namespace orv
