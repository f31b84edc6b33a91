/*
 * Runs the washing game as a chain of flags over one set of touch handlers. init builds the girl,
 * the shelf and the tools from node tables; onTouchesBegan takes up a tool, onTouchesMoved passes
 * the point to the five move functions, and onTouchesEnded lets go. A move function lays foam,
 * washes or wipes, then tests whether its task is over. The one that finishes clears its own flag,
 * arms the next task and calls taskDone; the towel, being last, shows the next button instead. The
 * gauge, the looping sound and the lips are shared from task to task.
 */
#include "game/level1/CleaningScene.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "game/app/HostBridge.h"
#include "game/kit/Motions.h"

namespace orv {

namespace {

// Given to the gauge once for each touch move that rubs the right spot, so progress counts move
// events, not distance.
constexpr float kGaugeStep = 0.8f;
// Doubles as the mark of unwashed foam: moveShower picks only blobs at exactly this opacity, so
// moveSoap has to lay them down with the same constant.
constexpr std::uint8_t kFoamOpacity = 200;
constexpr std::uint8_t kTeethFoamOpacity = 150;
constexpr std::uint8_t kWipeStep = 3;
// Blobs on the teeth that end the brushing, one laid for each overlapping move; the gauge has no
// say in that task.
constexpr std::size_t kTeethFoamToFinish = 200;
// Exactly one window width left of where the shower's row in kTools puts it (1.825 - 1 = 0.825),
// so it slides straight in.
constexpr rt::Vec2 kShowerParked{0.825f, 0.565624f};
constexpr float kBrushHeadOffset = 100;

// Lowers an opacity by one wipe of the comb or the towel, never below 0.
void wipe(rt::Node* node) {
    // The subtraction is done in int, so 2 - 3 gives -1 and max turns it into 0; cast straight to
    // eight bits it would wrap to 255. A node at 255 takes 255 / 3 = 85 wipes to vanish.
    if (node->opacity() != 0)
        node->setOpacity(static_cast<std::uint8_t>(std::max(0, node->opacity() - kWipeStep)));
}

// Rows without a picture are hidden touch areas of the given size.
constexpr NodeRow kTools[] = {
    {.member = &CleaningScene::standSprite,
     .image = "cleaningscene/stand.png",
     .at = frac(0.125f, 0.461458f)},
    {.member = &CleaningScene::soapStand,
     .image = "cleaningscene/stand tool/soap.png",
     .at = frac(0.095312f, 0.671875f),
     .motion = motion::pulse(0.9f, 1.1f)},
    {.member = &CleaningScene::combStand,
     .image = "cleaningscene/stand tool/comb.png",
     .at = frac(0.115625f, 0.49375f)},
    {.member = &CleaningScene::brushStand,
     .image = "cleaningscene/stand tool/brush.png",
     .at = frac(0.121875f, 0.31875f)},
    {.member = &CleaningScene::towelStand,
     .image = "cleaningscene/stand tool/towel.png",
     .at = frac(0.085938f, 0.179166f)},
    {.member = &CleaningScene::soapTool,
     .image = "cleaningscene/soap.png",
     .at = frac(0.095312f, 0.671875f),
     .z = 1,
     .visible = false},
    {.member = &CleaningScene::combTool,
     .image = "cleaningscene/comb.png",
     .at = frac(0.115625f, 0.49375f),
     .visible = false},
    {.member = &CleaningScene::towelTool,
     .image = "cleaningscene/towel.png",
     .at = frac(0.085938f, 0.179166f),
     .z = 12,
     .visible = false},
    // The shower hangs from its spray head, so the touch point is where the water comes out.
    {.member = &CleaningScene::showerHead,
     .image = "cleaningscene/shower.png",
     .at = frac(1.825f, 0.565624f),
     .z = 2,
     .anchor = {0.1f, 0.9f}},
    {.member = &CleaningScene::zoomBrush,
     .image = "cleaningscene/zoom/brush.png",
     .at = frac(0.626562f, 0.385416f),
     .z = 12,
     .visible = false},
    {.member = &CleaningScene::brushHeadArea,
     .size = {50, 50},
     .at = frac(0.092709f, 0.027604f),
     .z = 20,
     .visible = false},
    {.member = &CleaningScene::sprayArea,
     .size = {100, 80},
     .parent = &CleaningScene::showerHead,
     .at = frac(0.028646f, 0.383854f),
     .visible = false},
    // The water falls from the spray head; it runs only while the shower is held.
    {.member = &CleaningScene::showerParticles,
     .kind = NodeKind::Particles,
     .image = "particles/showerParticle.plist",
     .parent = &CleaningScene::showerHead,
     .at = {25, 350},
     .rotation = 60,
     .emissionRate = 2000,
     .additive = 0,
     .stopped = true,
     .setup =
         [](rt::Node& n) {
             // The cast holds because this row's kind is Particles; a row of another kind must not
             // copy it.
             static_cast<rt::ParticleSystem&>(n).settings().radialAcceleration = 50;
         }},
    {.member = &CleaningScene::faceFoam,
     .image = "cleaningscene/zoom/bubble.png",
     .at = frac(0.614062f, 0.771874f),
     .z = 2,
     .opacity = 0},
    {.member = &CleaningScene::headArea,
     .size = {100, 150},
     .at = frac(0.633333f, 0.768229f),
     .visible = false},
    {.member = &CleaningScene::teethArea,
     .size = {160, 45},
     .at = frac(0.625521f, 0.520312f),
     .z = 20,
     .visible = false},
};

// Her overlays are window fractions in the body's (or the waving arm's) own space.
constexpr Frac kWhole = frac(0.5f, 0.5f);
// Parents are named through members that start out null, so girlBody has to exist before this
// table is added, and the row of actionHand has to come before that of its child actionHand2. The
// same goes for showerHead and its children in kTools.
constexpr NodeRow kGirl[] = {
    {.member = &CleaningScene::clothSprite,
     .image = "cleaningscene/character/cloth.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
    {.member = &CleaningScene::straightHand,
     .image = "cleaningscene/character/straight-hand.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
    {.member = &CleaningScene::actionHand,
     .image = "cleaningscene/character/action-hand.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole,
     .visible = false},
    {.member = &CleaningScene::actionHand2,
     .image = "cleaningscene/character/action-hand2.png",
     .parent = &CleaningScene::actionHand,
     .at = kWhole},
    {.member = &CleaningScene::eyeBall,
     .image = "cleaningscene/character/eye-ball.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
    {.member = &CleaningScene::eyeLid,
     .image = "cleaningscene/character/eye-close.png",
     .parent = &CleaningScene::girlBody,
     .at = frac(0.628125f, 0.770833f),
     .motion = motion::blink()},
    {.member = &CleaningScene::hairSprite,
     .image = "cleaningscene/character/hair.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
    {.member = &CleaningScene::roughHair,
     .image = "cleaningscene/character/rough-hair.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
    {.member = &CleaningScene::smileLipsSprite,
     .image = "cleaningscene/character/lips.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole,
     .visible = false},
    {.member = &CleaningScene::sadLipsSprite,
     .image = "cleaningscene/character/lip-sad.png",
     .parent = &CleaningScene::girlBody,
     .at = kWhole},
};

}  // namespace

bool CleaningScene::init() {
    if (!initLayer()) return false;
    runAction(rt::seq(rt::delay(0.2f), rt::call([this] { showAd(); })));
    addNode({.member = &CleaningScene::backgroundSprite,
             .image = "cleaningscene/bg.png",
             .at = frac(0.5f, 0.5f)});
    SetCharacter();

    addNodes(kTools);
    // The pairs copy the sprite pointers as they are now, so this loop has to come after
    // addNodes(kTools); before it they are still null.
    for (auto [tool, node] : {std::pair{&m_soap, soapTool}, std::pair{&m_shower, showerHead},
                              std::pair{&m_comb, combTool}, std::pair{&m_brush, zoomBrush},
                              std::pair{&m_towel, towelTool}})
        tool->attach(node);

    // Brushing stops at 200 blobs, so the teeth list never outgrows its room for 250. The 100 for
    // soap is only a starting size: that list grows until the gauge is full.
    soapFoamList.reserve(100);
    teethFoamList.reserve(250);
    addNode({.member = &CleaningScene::nextButton,
             .image = "common/next.png",
             .at = frac(0.90625f, 0.813542f),
             .visible = false,
             .motion = motion::pulse()});

    createBrushPopup();
    showParticle();
    createProgressBar();

    // Touches stay off while she slides in; the action armed in SetCharacter turns them on.
    setTouchEnabled(false);
    setKeypadEnabled(true);
    return true;
}

// The slide is over after 1 + 1 = 2 s, the same delay after which the layer turns touches on;
// change one and the other has to follow, or tools could be taken while she is still moving.
void CleaningScene::SetCharacter() {
    // She starts off the right edge and slides in.
    addNode({.member = &CleaningScene::girlBody,
             .image = "cleaningscene/character/body.png",
             .at = rel(0.5f, 0.5f) + rt::Vec2{1000, 0}});
    addNodes(kGirl);
    girlBody->runAction(rt::seq(rt::delay(1), rt::easeBackOut(rt::moveTo(1, rel(0.5f, 0.5f)))));
    runAction(rt::seq(rt::delay(2), rt::call([this] { EnablethisTouch(); })));
    playEffect("sounds/Swoosh.wav");
    runAction(rt::forever(rt::seq(rt::delay(7), rt::call([this] { SwtichGirlHand(); }))));
}

// Builds the close-up of the teeth at scale 0, so it and its dirt stay out of sight until the tap
// on the toothbrush scales it up. moveBrush fades the dirt and shrinks the popup again.
void CleaningScene::createBrushPopup() {
    addNode({.member = &CleaningScene::zoomPopup,
             .image = "cleaningscene/zoom/bg.png",
             .at = frac(0.623438f, 0.613542f),
             .z = 10,
             .scale = 0});
    static const rt::Vec2 kDirt[] = {
        {0.221875f, 0.168749f}, {0.49375f, 0.172916f},  {0.420312f, 0.144791f},
        {0.439063f, 0.158332f}, {0.254687f, 0.158332f},
    };
    int tag = 1;
    for (rt::Vec2 at : kDirt) {
        // The tag picks the picture: the first position gets dirt/1.png, the fifth dirt/5.png, so
        // a new position needs a picture with the next number.
        const std::string image = "cleaningscene/zoom/dirt/" + std::to_string(tag) + ".png";
        dirtSprites.push_back(addNode({.image = image.c_str(),
                                       .parent = zoomPopup,
                                       .at = frac(at.x, at.y),
                                       .z = 10,
                                       .tag = tag}));
        ++tag;
    }
}

void CleaningScene::showParticle() {
    m_stars.create(this);
    starParticles = m_stars.particles();
}

// The two places differ by one full window width (1.950521 against 0.950521), and z 50 puts the
// bar above the popup at 10 and the tools, which go up to 20.
void CleaningScene::createProgressBar() {
    ProgressGauge::Params params;
    params.offScreen = rel(1.950521f, 0.539063f);
    params.onScreen = rel(0.950521f, 0.539063f);
    params.z = 50;
    progressBar.create(this, params);
}

void CleaningScene::setProgressBar() {
    progressBar.step(kGaugeStep);
}

void CleaningScene::setPercentageZero() {
    progressBar.setPercentageZero();
}

void CleaningScene::moveProgressBarIn() {
    progressBar.moveProgressBarIn(1, true);
}

void CleaningScene::moveProgressBarOut() {
    progressBar.moveProgressBarOut(1);
}

void CleaningScene::showsadLips() {
    smileLipsSprite->setVisible(false);
    sadLipsSprite->setVisible(true);
}

void CleaningScene::showsmileLips() {
    smileLipsSprite->setVisible(true);
    sadLipsSprite->setVisible(false);
}

// The old state is read before either hand changes, and the two get opposite values, so exactly
// one pose shows after each call.
void CleaningScene::SwtichGirlHand() {
    const bool waving = actionHand->isVisible();
    straightHand->setVisible(waving);
    actionHand->setVisible(!waving);
}

void CleaningScene::EnablethisTouch() {
    setTouchEnabled(true);
}

void CleaningScene::flagTowel() {
    towelReady = true;
    towelStand->runAction(standPulse());
}

// Takes the blob out of the list only, which is what moveShower waits on; a node that is not in
// the list changes nothing.
void CleaningScene::removeShampoo(rt::Node* node) {
    soapFoamList.erase(std::remove(soapFoamList.begin(), soapFoamList.end(), node),
                       soapFoamList.end());
}

void CleaningScene::showAd() {
    host::showInterstitial("main");
}

rt::ActionPtr CleaningScene::standPulse() {
    return pulse(0.9f, 1.1f);
}

// m_loopPlaying tells whether loopEffect belongs to a sound that was started and not yet stopped,
// since the handle itself is not cleared.
void CleaningScene::startLoop(const std::string& file) {
    if (m_loopPlaying) stopLoop();
    loopEffect = playLoop(file);
    m_loopPlaying = true;
}

// The class name is needed: this method hides the base one of the same name, so a plain call with
// a handle would not compile.
void CleaningScene::stopLoop() {
    GameLayer::stopLoop(loopEffect);
    m_loopPlaying = false;
}

// Runs in the middle of a drag, so the loop has to be stopped here and not left to the release of
// the finger.
void CleaningScene::taskDone() {
    stopLoop();
    m_stars.burst();
}

// Only the next button ends the handling early. The other blocks are tried one after another with
// the same point, so each shelf check has to stand before its grab check: the tap first shows the
// tool and sets its flag or home, and the grab below can then take it. Hiding the shelf picture
// keeps a shelf block from running twice.
void CleaningScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 at = touchPoint(touches);

    if (nextButton->isVisible() && hitTest(nextButton, at)) {
        leave(kNext, Transition::Direct, kWithClick);
        return;
    }
    if (soapStand->isVisible() && hitTest(soapStand, at)) {
        soapTool->setVisible(true);
        soapStand->setVisible(false);
        soapActive = true;
        returnPoint = at;
        m_soap.setHome(at);
        showsadLips();
        playClick();
        moveProgressBarIn();
    }
    if (soapActive && m_soap.grab(at)) startLoop("sounds/brushScrub.wav");
    if (showerReady && m_shower.grab(at)) {
        soapActive = false;
        soapTool->setVisible(false);
        showerParticles->resetSystem();
        // Home is the parked place, not the touch point as for the soap and the comb, so the
        // shower returns to the same spot wherever it was grabbed.
        returnPoint = rel(kShowerParked.x, kShowerParked.y);
        m_shower.setHome(returnPoint);
        startLoop("sounds/shower.wav");
    }
    if (combStand->isVisible() && combReady && hitTest(combStand, at)) {
        returnPoint = at;
        m_comb.setHome(at);
        combTool->setVisible(true);
        combStand->setVisible(false);
        playClick();
        showsadLips();
        moveProgressBarIn();
    }
    if (combReady && m_comb.grab(at)) showsadLips();
    if (brushReady && brushStand->isVisible() && hitTest(brushStand, at)) {
        showsadLips();
        brushStand->setVisible(false);
        zoomBrush->setVisible(true);
        zoomPopup->runAction(rt::seq(rt::scaleTo(0.5f, 1.2f), rt::scaleTo(0.5f, 1.0f)));
        moveProgressBarIn();
    }
    if (brushReady && m_brush.grab(at)) startLoop("sounds/Tooth Brushing.wav");
    if (towelReady && towelStand->isVisible() && hitTest(towelStand, at)) {
        showsadLips();
        towelStand->setVisible(false);
        towelTool->setVisible(true);
        playClick();
        moveProgressBarIn();
    }
    if (towelReady && m_towel.grab(at)) startLoop("sounds/towel.wav");
}

// All five can be called without asking which tool is in use, because each returns at once unless
// its own tool is held and its flag is on.
void CleaningScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 at = touchPoint(touches);
    moveSoap(at);
    moveShower(at);
    moveComb(at);
    moveBrush(at);
    moveTowel(at);
}

// Each move over the head lays one blob at the finger and steps the gauge once, so the blobs to be
// washed off later grow with the strokes it took to fill the gauge.
void CleaningScene::moveSoap(rt::Vec2 at) {
    if (!m_soap.isHeld() || !soapActive) return;
    m_soap.dragTo(at);
    if (m_soap.overlaps(headArea)) {
        rt::Sprite* foam = addSprite("cleaningscene/zoom/surf.png", at, 0);
        foam->setOpacity(kFoamOpacity);
        soapFoamList.push_back(foam);
        setProgressBar();
    }
    if (!progressBar.isFull()) return;

    showerReady = true;
    soapActive = false;
    // The finger may still be down here and the soap still held; with soapActive off, further
    // moves return at the top until the release drops it.
    soapTool->setVisible(false);
    showerHead->runAction(rt::moveTo(1, rel(kShowerParked.x, kShowerParked.y)));
    playEffect("sounds/Swoosh.wav");
    taskDone();
    moveProgressBarOut();
}

// Washing has no gauge: its measure is soapFoamList, which moveSoap filled and which has to run
// empty.
void CleaningScene::moveShower(rt::Vec2 at) {
    if (!m_shower.isHeld() || !showerReady) return;
    m_shower.dragTo(at);
    // Only foam still at its laid-down opacity is washed: a blob already fading stays in the
    // list until its removal call, and must not be faded (and removed) a second time.
    for (auto it = soapFoamList.rbegin(); it != soapFoamList.rend(); ++it) {
        rt::Sprite* foam = *it;
        // The blob's position is in the layer's space, while sprayArea is a child of the shower
        // and has its box in the shower's space. Going through world space brings both together,
        // whatever the shower's place or anchor.
        const rt::Vec2 inShower =
            showerHead->convertToNodeSpace(convertToWorldSpace(foam->position()));
        if (foam->opacity() != kFoamOpacity || !sprayArea->boundingBox().containsPoint(inShower))
            continue;
        // The blob leaves the list 0.4 + 1 = 1.4 s after it is hit. Removal comes from the action,
        // not from inside this loop, so the iterators stay valid.
        foam->runAction(rt::seq(rt::fadeOut(0.4f), rt::delay(1),
                                rt::callN([this](rt::Node* node) { removeShampoo(node); })));
    }
    // Tested only on a move, so after the last blob has left the list the held shower has to be
    // moved once more to end the task.
    if (!soapFoamList.empty()) return;

    showerReady = false;
    showerHead->setVisible(false);
    combReady = true;
    combStand->runAction(standPulse());
    showsmileLips();
    taskDone();
}

void CleaningScene::moveComb(rt::Vec2 at) {
    if (!m_comb.isHeld() || !combReady || !combTool->isVisible()) return;
    m_comb.dragTo(at);
    if (m_comb.overlaps(headArea)) {
        setProgressBar();
        wipe(roughHair);
    }
    // Both conditions count, and the later one ends the task. Hair at 255 is gone after 85
    // strokes, which have added 85 * 0.8 = 68 to the gauge; further strokes leave the hair at 0
    // and only step the gauge.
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
    if (!m_brush.isHeld() || !brushReady || !zoomBrush->isVisible()) return;
    m_brush.dragTo(at);
    // The small area follows the finger 100 units to its left, where the bristles are tested: a
    // touch at x 500 puts it at 400. The overlap uses this box, not the whole brush.
    brushHeadArea->setPosition(at.x - kBrushHeadOffset, at.y);
    if (DraggableTool::overlaps(brushHeadArea, teethArea)) {
        setProgressBar();
        const rt::Vec2 head = brushHeadArea->position();
        rt::Sprite* foam = addSprite("cleaningscene/zoom/surf.png", head, 11);
        foam->setOpacity(kTeethFoamOpacity);
        teethFoamList.push_back(foam);
        rt::Sprite* bubble = addSprite("cleaningscene/zoom/bubble2.png", head, 11);
        bubble->setScale(0);
        // The bubble rises 50 units while it grows to 0.7, then goes out at once after 1.2 s; a
        // fade of 0 s works as a switch.
        bubble->runAction(
            rt::spawn(rt::moveTo(1, head + rt::Vec2{0, 50}),
                      rt::seq(rt::scaleTo(1, 0.7f), rt::delay(0.2f), rt::fadeOut(0))));
    }
    // An exact comparison is enough because a move adds at most one blob, and at 200 brushReady
    // goes off, so no later move can add another.
    if (teethFoamList.size() != kTeethFoamToFinish) return;

    brushReady = false;
    towelReady = true;
    zoomBrush->setVisible(false);
    // The times fit together: foam and dirt are gone after 0.2 s, the popup waits 0.5 s, swells
    // and has shrunk to nothing at 1.5 s, and at that moment the foam starts to appear on her face
    // and the towel begins to pulse.
    for (rt::Sprite* foam : teethFoamList) foam->runAction(rt::fadeOut(0.2f));
    for (rt::Sprite* dirt : dirtSprites) dirt->runAction(rt::fadeOut(0.2f));
    faceFoam->runAction(rt::seq(rt::delay(1.5f), rt::fadeIn(0.2f)));
    zoomPopup->runAction(rt::seq(rt::delay(0.5f), rt::scaleTo(0.5f, 1.2f), rt::scaleTo(0.5f, 0)));
    runAction(rt::seq(rt::delay(1.5f), rt::call([this] { flagTowel(); })));
    showsmileLips();
    taskDone();
    moveProgressBarOut();
}

// Works like the comb, with the opacity of faceFoam in place of that of roughHair.
void CleaningScene::moveTowel(rt::Vec2 at) {
    if (!m_towel.isHeld() || !towelReady || !towelTool->isVisible()) return;
    m_towel.dragTo(at);
    if (m_towel.overlaps(faceFoam)) {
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
    // This one call opens the way out: both the touch handler and nextHint go by the button's
    // visibility.
    nextButton->setVisible(true);
}

// Also runs for a tool whose task ended during the drag, since finishing hides it but leaves it
// held; the release here is what lets it go.
void CleaningScene::onTouchesEnded(const std::vector<rt::Touch*>&) {
    if (m_shower.isHeld()) {
        m_shower.dropHome();
        showerParticles->stopSystem();
        stopLoop();
        playEffect("sounds/Swoosh.wav");
    }
    // The soap and the comb go back to where the shelf was tapped; the brush and the towel
    // stay where they are let go.
    for (DraggableTool* tool : {&m_soap, &m_comb}) {
        if (!tool->isHeld()) continue;
        tool->dropHome();
        stopLoop();
    }
    for (DraggableTool* tool : {&m_brush, &m_towel}) {
        if (!tool->isHeld()) continue;
        tool->drop();
        stopLoop();
    }
}

void CleaningScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

// The five tools in their order. A tool still on the shelf is dragged from the shelf, which
// takes it up in the same touch; the toothbrush is first tapped on the shelf, which brings up
// the close-up it is used in.
Hint CleaningScene::nextHint() const {
    if (nextButton->isVisible()) return Hint::tap(nextButton);
    // While the soap is on the shelf nothing has begun. From then on the flags name the task, as
    // each finishing move clears its own and sets the next in the same call.
    if (soapStand->isVisible()) return Hint::drag(soapStand, headArea);
    if (soapActive) return Hint::drag(soapTool, headArea);
    if (showerReady) return Hint::drag(showerHead, headArea);
    if (combReady) return Hint::drag(combStand->isVisible() ? combStand : combTool, headArea);
    if (brushReady)
        return brushStand->isVisible() ? Hint::tap(brushStand) : Hint::drag(zoomBrush, teethArea);
    if (towelReady) return Hint::drag(towelStand->isVisible() ? towelStand : towelTool, faceFoam);
    return Hint::none();
}

}  // namespace orv
