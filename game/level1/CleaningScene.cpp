#include "level1/CleaningScene.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/HostBridge.h"

namespace orv {

namespace {

using Member = rt::Sprite* CleaningScene::*;

// The heroine's overlays, children of the body (or of the waving arm) at z 0 in this order.
struct PartRow {
    Member member;
    const char* image;  // under cleaningscene/character/
    Member parent;
    rt::Vec2 pos;  // window fractions in the parent's space
    bool visible;
};

// The bathroom's nodes on the layer (or on the shower). A row without an image is a hidden
// touch area whose box has the given size.
struct BathroomRow {
    Member member;
    const char* image;
    rt::Size area;
    Member parent;  // nullptr: the layer
    rt::Vec2 pos;   // window fractions in the parent's space
    int z;
    bool visible;
};

constexpr float kGaugeStep = 0.8f;
constexpr std::uint8_t kFoamOpacity = 200;
constexpr std::uint8_t kTeethFoamOpacity = 150;
constexpr std::uint8_t kWipeStep = 3;
constexpr std::size_t kTeethFoamToFinish = 200;
constexpr rt::Vec2 kShowerParked{0.825f, 0.565624f};
constexpr float kBrushHeadOffset = 100;

// Lowers an opacity by one wipe of the comb or the towel, never below 0.
void wipe(rt::Node* node) {
    if (node->opacity() != 0) node->setOpacity(static_cast<std::uint8_t>(std::max(0, node->opacity() - kWipeStep)));
}

}  // namespace

bool CleaningScene::init() {
    if (!initLayer()) return false;
    runAction(rt::seq(rt::delay(0.2f), rt::call([this] { showAd(); })));
    backgroundSprite = addSprite("cleaningscene/bg.png", rel(0.5f, 0.5f), 0);

    SetCharacter();

    static const BathroomRow kNodes[] = {
        {&CleaningScene::standSprite, "cleaningscene/stand.png", {}, nullptr, {0.125f, 0.461458f}, 0, true},
        {&CleaningScene::soapStand, "cleaningscene/stand tool/soap.png", {}, nullptr, {0.095312f, 0.671875f}, 0, true},
        {&CleaningScene::combStand, "cleaningscene/stand tool/comb.png", {}, nullptr, {0.115625f, 0.49375f}, 0, true},
        {&CleaningScene::brushStand, "cleaningscene/stand tool/brush.png", {}, nullptr, {0.121875f, 0.31875f}, 0, true},
        {&CleaningScene::towelStand, "cleaningscene/stand tool/towel.png", {}, nullptr, {0.085938f, 0.179166f}, 0, true},
        {&CleaningScene::soapTool, "cleaningscene/soap.png", {}, nullptr, {0.095312f, 0.671875f}, 1, false},
        {&CleaningScene::combTool, "cleaningscene/comb.png", {}, nullptr, {0.115625f, 0.49375f}, 0, false},
        {&CleaningScene::towelTool, "cleaningscene/towel.png", {}, nullptr, {0.085938f, 0.179166f}, 12, false},
        {&CleaningScene::showerHead, "cleaningscene/shower.png", {}, nullptr, {1.825f, 0.565624f}, 2, true},
        {&CleaningScene::zoomBrush, "cleaningscene/zoom/brush.png", {}, nullptr, {0.626562f, 0.385416f}, 12, false},
        {&CleaningScene::brushHeadArea, nullptr, {50, 50}, nullptr, {0.092709f, 0.027604f}, 20, false},
        {&CleaningScene::sprayArea, nullptr, {100, 80}, &CleaningScene::showerHead, {0.028646f, 0.383854f}, 0, false},
        {&CleaningScene::faceFoam, "cleaningscene/zoom/bubble.png", {}, nullptr, {0.614062f, 0.771874f}, 2, true},
        {&CleaningScene::headArea, nullptr, {100, 150}, nullptr, {0.633333f, 0.768229f}, 0, false},
        {&CleaningScene::teethArea, nullptr, {160, 45}, nullptr, {0.625521f, 0.520312f}, 20, false},
    };
    for (const BathroomRow& row : kNodes) {
        rt::Node* parent = row.parent ? static_cast<rt::Node*>(this->*row.parent) : this;
        auto sprite = row.image ? rt::Sprite::create(row.image)
                                : rt::Sprite::createUntextured(rt::Rect(0, 0, row.area.width, row.area.height));
        rt::Sprite* s = parent->addChild(std::move(sprite), row.z);
        s->setPosition(rel(row.pos.x, row.pos.y));
        s->setVisible(row.visible);
        this->*row.member = s;
        // The shower hangs from its spray head, so the touch point is where the water comes out.
        if (row.member == &CleaningScene::showerHead) s->setAnchorPoint({0.1f, 0.9f});
    }
    soapStand->runAction(standPulse());
    faceFoam->setOpacity(0);

    soapFoamList.reserve(100);
    teethFoamList.reserve(250);
    nextButton = addSprite("common/next.png", rel(0.90625f, 0.813542f), 0);
    nextButton->runAction(rt::forever(rt::seq(rt::scaleTo(0.5f, 0.9f), rt::scaleTo(0.5f, 1.0f))));
    nextButton->setVisible(false);

    createBrushPopup();
    showParticle();
    createProgressBar();

    // Touches stay off while she slides in; the action armed in SetCharacter turns them on.
    setTouchEnabled(false);
    setKeypadEnabled(true);
    return true;
}

void CleaningScene::SetCharacter() {
    girlBody = addSprite("cleaningscene/character/body.png", rel(0.5f, 0.5f) + rt::Vec2{1000, 0}, 0);

    static const PartRow kParts[] = {
        {&CleaningScene::clothSprite, "cloth.png", nullptr, {0.5f, 0.5f}, true},
        {&CleaningScene::straightHand, "straight-hand.png", nullptr, {0.5f, 0.5f}, true},
        {&CleaningScene::actionHand, "action-hand.png", nullptr, {0.5f, 0.5f}, false},
        {&CleaningScene::actionHand2, "action-hand2.png", &CleaningScene::actionHand, {0.5f, 0.5f}, true},
        {&CleaningScene::eyeBall, "eye-ball.png", nullptr, {0.5f, 0.5f}, true},
        {&CleaningScene::eyeLid, "eye-close.png", nullptr, {0.628125f, 0.770833f}, true},
        {&CleaningScene::hairSprite, "hair.png", nullptr, {0.5f, 0.5f}, true},
        {&CleaningScene::roughHair, "rough-hair.png", nullptr, {0.5f, 0.5f}, true},
        {&CleaningScene::smileLipsSprite, "lips.png", nullptr, {0.5f, 0.5f}, false},
        {&CleaningScene::sadLipsSprite, "lip-sad.png", nullptr, {0.5f, 0.5f}, true},
    };
    for (const PartRow& row : kParts) {
        rt::Node* parent = row.parent ? this->*row.parent : girlBody;
        rt::Sprite* s = addSprite(parent, std::string("cleaningscene/character/") + row.image, rel(row.pos.x, row.pos.y), 0);
        s->setVisible(row.visible);
        this->*row.member = s;
    }
    roughHair->setOpacity(255);

    eyeLid->runAction(rt::forever(rt::seq(rt::fadeOut(0.1f), rt::delay(3), rt::fadeIn(0.1f), rt::delay(0.5f))));
    girlBody->runAction(rt::seq(rt::delay(1), rt::easeBackOut(rt::moveTo(1, rel(0.5f, 0.5f)))));
    runAction(rt::seq(rt::delay(2), rt::call([this] { EnablethisTouch(); })));
    playEffect("sounds/Swoosh.wav");
    runAction(rt::forever(rt::seq(rt::delay(7), rt::call([this] { SwtichGirlHand(); }))));
}

void CleaningScene::createBrushPopup() {
    zoomPopup = addSprite("cleaningscene/zoom/bg.png", rel(0.623438f, 0.613542f), 10);
    zoomPopup->setScale(0);
    static const rt::Vec2 kDirt[] = {
        {0.221875f, 0.168749f}, {0.49375f, 0.172916f}, {0.420312f, 0.144791f},
        {0.439063f, 0.158332f}, {0.254687f, 0.158332f},
    };
    int tag = 1;
    for (rt::Vec2 at : kDirt) {
        rt::Sprite* dirt = addSprite(zoomPopup, "cleaningscene/zoom/dirt/" + std::to_string(tag) + ".png", rel(at.x, at.y), 10);
        dirt->setTag(tag++);
        dirtSprites.push_back(dirt);
    }
}

void CleaningScene::showParticle() {
    auto shower = rt::ParticleSystem::create("particles/showerParticle.plist");
    shower->setScale(1);
    shower->setEmissionRate(2000);
    shower->setRotation(60);
    shower->settings().radialAcceleration = 50;
    shower->setAdditive(false);
    shower->setPosition(25, 350);
    showerParticles = showerHead->addChild(std::move(shower));
    showerParticles->stopSystem();

    auto stars = rt::ParticleSystem::create("particles/star.plist");
    stars->setPosition(rel(0.5f, 0.5f));
    stars->setScale(3);
    starParticles = addChild(std::move(stars), 100);
    starParticles->stopSystem();
}

void CleaningScene::createProgressBar() {
    ProgressGauge::Params params;
    params.offScreen = rel(1.950521f, 0.539063f);
    params.onScreen = rel(0.950521f, 0.539063f);
    params.z = 50;
    progressBar.create(this, params);
}

void CleaningScene::setProgressBar() { progressBar.step(kGaugeStep); }

void CleaningScene::setPercentageZero() { progressBar.setPercentageZero(); }

void CleaningScene::moveProgressBarIn() { progressBar.moveProgressBarIn(1, true); }

void CleaningScene::moveProgressBarOut() { progressBar.moveProgressBarOut(1); }

void CleaningScene::showsadLips() {
    smileLipsSprite->setVisible(false);
    sadLipsSprite->setVisible(true);
}

void CleaningScene::showsmileLips() {
    smileLipsSprite->setVisible(true);
    sadLipsSprite->setVisible(false);
}

void CleaningScene::SwtichGirlHand() {
    const bool waving = actionHand->isVisible();
    straightHand->setVisible(waving);
    actionHand->setVisible(!waving);
}

void CleaningScene::EnablethisTouch() { setTouchEnabled(true); }

void CleaningScene::flagTowel() {
    towelReady = true;
    towelStand->runAction(standPulse());
}

void CleaningScene::removeShampoo(rt::Node* node) {
    soapFoamList.erase(std::remove(soapFoamList.begin(), soapFoamList.end(), node), soapFoamList.end());
}

void CleaningScene::showAd() { host::showInterstitial("main"); }

rt::ActionPtr CleaningScene::standPulse() {
    return rt::forever(rt::seq(rt::scaleTo(0.5f, 0.9f), rt::scaleTo(0.5f, 1.1f)));
}

void CleaningScene::startLoop(const std::string& file) {
    if (m_loopPlaying) stopLoop();
    loopEffect = playEffect(file, true);
    m_loopPlaying = true;
}

void CleaningScene::stopLoop() {
    audio().stopEffect(loopEffect);
    m_loopPlaying = false;
}

void CleaningScene::taskDone() {
    stopLoop();
    playEffect("sounds/sparkle.wav");
    starParticles->resetSystem();
}

void CleaningScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 at = touchPoint(touches);

    if (nextButton->isVisible() && hitTest(nextButton, at)) {
        if (m_leaving) return;
        m_leaving = true;
        playClick();
        changeScene(sceneNamed("PushingScene"), Transition::Direct);
        return;
    }
    if (soapStand->isVisible() && hitTest(soapStand, at)) {
        soapTool->setVisible(true);
        soapStand->setVisible(false);
        soapActive = true;
        returnPoint = at;
        showsadLips();
        playClick();
        moveProgressBarIn();
    }
    if (soapActive && hitTest(soapTool, at)) {
        soapTool->setTag(1);
        startLoop("sounds/brushScrub.wav");
    }
    if (showerReady && hitTest(showerHead, at)) {
        soapActive = false;
        soapTool->setVisible(false);
        showerParticles->resetSystem();
        showerHead->setTag(1);
        returnPoint = rel(kShowerParked.x, kShowerParked.y);
        startLoop("sounds/shower.wav");
    }
    if (combStand->isVisible() && combReady && hitTest(combStand, at)) {
        returnPoint = at;
        combTool->setVisible(true);
        combStand->setVisible(false);
        playClick();
        showsadLips();
        moveProgressBarIn();
    }
    if (combReady && combTool->isVisible() && hitTest(combTool, at)) {
        showsadLips();
        combTool->setTag(1);
    }
    if (brushReady && brushStand->isVisible() && hitTest(brushStand, at)) {
        showsadLips();
        brushStand->setVisible(false);
        zoomBrush->setVisible(true);
        zoomPopup->runAction(rt::seq(rt::scaleTo(0.5f, 1.2f), rt::scaleTo(0.5f, 1.0f)));
        moveProgressBarIn();
    }
    if (brushReady && zoomBrush->isVisible() && hitTest(zoomBrush, at)) {
        zoomBrush->setTag(1);
        startLoop("sounds/Tooth Brushing.wav");
    }
    if (towelReady && towelStand->isVisible() && hitTest(towelStand, at)) {
        showsadLips();
        towelStand->setVisible(false);
        towelTool->setVisible(true);
        playClick();
        moveProgressBarIn();
    }
    if (towelReady && towelTool->isVisible() && hitTest(towelTool, at)) {
        towelTool->setTag(1);
        startLoop("sounds/towel.wav");
    }
}

void CleaningScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 at = touchPoint(touches);
    moveSoap(at);
    moveShower(at);
    moveComb(at);
    moveBrush(at);
    moveTowel(at);
}

void CleaningScene::moveSoap(rt::Vec2 at) {
    if (!isHeld(soapTool) || !soapActive) return;
    soapTool->setPosition(at);
    if (overlaps(soapTool, headArea)) {
        rt::Sprite* foam = addSprite("cleaningscene/zoom/surf.png", at, 0);
        foam->setOpacity(kFoamOpacity);
        soapFoamList.push_back(foam);
        setProgressBar();
    }
    if (!progressBar.isFull()) return;

    showerReady = true;
    soapActive = false;
    soapTool->setVisible(false);
    showerHead->runAction(rt::moveTo(1, rel(kShowerParked.x, kShowerParked.y)));
    playEffect("sounds/Swoosh.wav");
    taskDone();
    moveProgressBarOut();
}

void CleaningScene::moveShower(rt::Vec2 at) {
    if (!isHeld(showerHead) || !showerReady) return;
    showerHead->setPosition(at);
    // Only foam still at its laid-down opacity is washed: a blob already fading stays in the
    // list until its removal call, and must not be faded (and removed) a second time.
    for (auto it = soapFoamList.rbegin(); it != soapFoamList.rend(); ++it) {
        rt::Sprite* foam = *it;
        const rt::Vec2 inShower = showerHead->convertToNodeSpace(convertToWorldSpace(foam->position()));
        if (foam->opacity() != kFoamOpacity || !sprayArea->boundingBox().containsPoint(inShower)) continue;
        foam->runAction(rt::seq(rt::fadeOut(0.4f), rt::delay(1),
                                rt::callN([this](rt::Node* node) { removeShampoo(node); })));
    }
    if (!soapFoamList.empty()) return;

    showerReady = false;
    showerHead->setVisible(false);
    combReady = true;
    combStand->runAction(standPulse());
    showsmileLips();
    taskDone();
}

void CleaningScene::moveComb(rt::Vec2 at) {
    if (!isHeld(combTool) || !combReady || !combTool->isVisible()) return;
    combTool->setPosition(at);
    if (overlaps(combTool, headArea)) {
        setProgressBar();
        wipe(roughHair);
    }
    if (roughHair->opacity() != 0 || !progressBar.isFull()) return;

    combReady = false;
    combTool->setVisible(false);
    brushStand->runAction(standPulse());
    brushReady = true;
    showsmileLips();
    moveProgressBarOut();
    taskDone();
}

void CleaningScene::moveBrush(rt::Vec2 at) {
    if (!isHeld(zoomBrush) || !brushReady || !zoomBrush->isVisible()) return;
    zoomBrush->setPosition(at);
    brushHeadArea->setPosition(at.x - kBrushHeadOffset, at.y);
    if (overlaps(brushHeadArea, teethArea)) {
        setProgressBar();
        const rt::Vec2 head = brushHeadArea->position();
        rt::Sprite* foam = addSprite("cleaningscene/zoom/surf.png", head, 11);
        foam->setOpacity(kTeethFoamOpacity);
        teethFoamList.push_back(foam);
        rt::Sprite* bubble = addSprite("cleaningscene/zoom/bubble2.png", head, 11);
        bubble->setScale(0);
        bubble->runAction(rt::spawn(rt::moveTo(1, head + rt::Vec2{0, 50}),
                                    rt::seq(rt::scaleTo(1, 0.7f), rt::delay(0.2f), rt::fadeOut(0))));
    }
    if (teethFoamList.size() != kTeethFoamToFinish) return;

    brushReady = false;
    towelReady = true;
    zoomBrush->setVisible(false);
    for (rt::Sprite* foam : teethFoamList) foam->runAction(rt::fadeOut(0.2f));
    for (rt::Sprite* dirt : dirtSprites) dirt->runAction(rt::fadeOut(0.2f));
    faceFoam->runAction(rt::seq(rt::delay(1.5f), rt::fadeIn(0.2f)));
    zoomPopup->runAction(rt::seq(rt::delay(0.5f), rt::scaleTo(0.5f, 1.2f), rt::scaleTo(0.5f, 0)));
    runAction(rt::seq(rt::delay(1.5f), rt::call([this] { flagTowel(); })));
    showsmileLips();
    taskDone();
    moveProgressBarOut();
}

void CleaningScene::moveTowel(rt::Vec2 at) {
    if (!isHeld(towelTool) || !towelReady || !towelTool->isVisible()) return;
    towelTool->setPosition(at);
    if (overlaps(towelTool, faceFoam)) {
        setProgressBar();
        wipe(faceFoam);
    }
    if (faceFoam->opacity() != 0 || !progressBar.isFull()) return;

    moveProgressBarOut();
    towelReady = false;
    towelTool->setVisible(false);
    taskDone();
    // Her face is clean and the morning care is over: she ends smiling.
    showsmileLips();
    nextButton->setVisible(true);
}

void CleaningScene::onTouchesEnded(const std::vector<rt::Touch*>&) {
    if (isHeld(showerHead)) {
        showerHead->setTag(0);
        showerParticles->stopSystem();
        showerHead->setPosition(returnPoint);
        stopLoop();
        playEffect("sounds/Swoosh.wav");
    }
    // The soap and the comb go back to where the shelf was tapped; the brush and the towel
    // stay where they are let go.
    for (rt::Sprite* tool : {soapTool, combTool}) {
        if (!isHeld(tool)) continue;
        tool->setTag(0);
        tool->setPosition(returnPoint);
        stopLoop();
    }
    for (rt::Sprite* tool : {zoomBrush, towelTool}) {
        if (!isHeld(tool)) continue;
        tool->setTag(0);
        stopLoop();
    }
}

void CleaningScene::onBackPressed() {
    if (m_leaving) return;
    m_leaving = true;
    stopLoop();
    changeScene(sceneNamed("SelectionScene"), Transition::Direct);
}

}  // namespace orv
