/*
 * Runs a river rescue as a chain of steps, each unlocked by a flag or a sprite's visibility. Once
 * the intro card has gone, createButtons sets tool1Active and the buoy can be dragged. Its overlap
 * with heldMan swaps him in for the waving man and sets reelReady, which opens first tool2 and
 * then the handle. Each turn clears reelReady until setFlagRope, run by a timer, sets it again or
 * shows nextButton. nextHint tests the same flags and visibility as the touch handlers, so they
 * must change together.
 */
#include "game/level5/OldManRescueScene.h"

#include "game/kit/Motions.h"

namespace orv {

namespace {

constexpr const char* kHandleAtlas =
    "drowingmanscene/oldmanrescuescene/big/handel/reelhandel.plist";
constexpr Frac kBodyAt{0.595312f, 0.777083f};
constexpr Frac kTool1At{0.338437f, 0.123333f};
constexpr Frac kTool2At{0.6575f, 0.123333f};
// The rope starts long enough to reach the man where he waves and loses a little with each turn.
constexpr float kRopeStartScaleY = 0.7f;

// heldMan has manBody's scale of 0.4 and sits almost where it does (0.616, 0.761 against 0.595,
// 0.777), so the swap in manReachesTool shows hardly any jump.
constexpr NodeRow kRiver[] = {
    {.member = &OldManRescueScene::background,
     .image = "drowingmanscene/oldmanrescuescene/bg.png",
     .at = frac(0.5f, 0.5f),
     .z = 1},
    {.member = &OldManRescueScene::heldMan,
     .image = "drowingmanscene/character/drowing-man.png",
     .at = frac(0.615625f, 0.761458f),
     .z = 1,
     .visible = false,
     .scale = 0.4f},
};

// The parts are full-frame overlays of the body, so they sit at its centre.
constexpr Frac kCentre = frac(0.5f, 0.5f);
constexpr NodeRow kMan[] = {
    {.member = &OldManRescueScene::manBody,
     .image = "drowingmanscene/character/center-body.png",
     .at = kBodyAt,
     .z = 1,
     .scale = 0.4f,
     .motion = motion::bob(30, 1.0f)},
    {.member = &OldManRescueScene::shirt,
     .image = "drowingmanscene/character/shirt.png",
     .parent = &OldManRescueScene::manBody,
     .at = kCentre,
     .z = 1},
    {.member = &OldManRescueScene::loweredArm,
     .image = "drowingmanscene/character/down-hand.png",
     .parent = &OldManRescueScene::manBody,
     .at = kCentre,
     .z = 1},
    {.member = &OldManRescueScene::loweredArmBack,
     .image = "drowingmanscene/character/real-down-hand.png",
     .parent = &OldManRescueScene::loweredArm,
     .at = kCentre,
     .z = -1},
    {.member = &OldManRescueScene::raisedArms,
     .image = "drowingmanscene/character/hands-up.png",
     .parent = &OldManRescueScene::manBody,
     .at = kCentre,
     .z = 1,
     .visible = false},
    {.member = &OldManRescueScene::eyeball,
     .image = "drowingmanscene/character/eye-ball.png",
     .parent = &OldManRescueScene::manBody,
     .at = frac(0.5875f, 0.763542f),
     .z = 1},
    {.member = &OldManRescueScene::openEyes,
     .image = "drowingmanscene/character/eye-1.png",
     .parent = &OldManRescueScene::manBody,
     .at = kCentre,
     .z = 1},
    {.member = &OldManRescueScene::closedEyes,
     .image = "drowingmanscene/character/2.png",
     .parent = &OldManRescueScene::manBody,
     .at = kCentre,
     .z = 1,
     .motion = motion::blink(3.0f, 0.5f, 0.0f)},
};

// The rope is anchored at its lower left corner, so when turnHandle lowers scaleY its top end
// comes down while the bottom stays put.
constexpr NodeRow kBank[] = {
    {.member = &OldManRescueScene::upperWater,
     .image = "drowingmanscene/oldmanrescuescene/uper-water.png",
     .at = frac(0.5f, 0.676042f),
     .z = 2},
    {.member = &OldManRescueScene::ground,
     .image = "drowingmanscene/oldmanrescuescene/ground.png",
     .at = frac(0.5f, 0.5f),
     .z = 2},
    {.member = &OldManRescueScene::rope,
     .image = "drowingmanscene/oldmanrescuescene/big/wire.png",
     .at = frac(0.501562f, 0.298959f),
     .z = 2,
     .visible = false,
     .scaleY = kRopeStartScaleY,
     .anchor = {0, 0}},
    {.member = &OldManRescueScene::reel,
     .image = "drowingmanscene/oldmanrescuescene/big/roop-reel.png",
     .at = frac(0.507812f, 0.292709f),
     .z = 2,
     .visible = false},
    {.member = &OldManRescueScene::handle,
     .frame = "h1.png",
     .atlas = kHandleAtlas,
     .at = frac(0.619687f, 0.325f),
     .z = 5,
     .visible = false},
    {.member = &OldManRescueScene::arrow,
     .image = "common/arrow.png",
     .at = frac(0.649687f, 0.325f),
     .z = 12,
     .visible = false,
     .motion = motion::sway(10, 0.3f)},
    {.member = &OldManRescueScene::thief,
     .image = "drowingmanscene/oldmanrescuescene/theif.png",
     .at = frac(0.75f, 0.185417f),
     .z = 9},
    {.member = &OldManRescueScene::introPicture,
     .image = "drowingmanscene/oldmanrescuescene/3.png",
     .at = frac(0.5f, 0.5f),
     .z = 10,
     .scale = 0},
    {.member = &OldManRescueScene::nextButton,
     .image = "common/next.png",
     .at = frac(0.90625f, 0.813542f),
     .z = 10,
     .visible = false,
     .motion = motion::pulse()},
};

// Built only by createButtons, so tool1 and tool2 are null until then. Touches and hints reach
// them only behind tool1Active or reelReady, which are both still false at that time.
constexpr NodeRow kTools[] = {
    {.member = &OldManRescueScene::slot1,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.338437f, 0.1125f),
     .z = 4},
    {.member = &OldManRescueScene::slot2,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.6575f, 0.1125f),
     .z = 4},
    {.member = &OldManRescueScene::tool1,
     .image = "drowingmanscene/oldmanrescuescene/button/1.png",
     .at = kTool1At,
     .z = 4,
     .tag = 0,
     .motion = motion::pulse()},
    {.member = &OldManRescueScene::tool2,
     .image = "drowingmanscene/oldmanrescuescene/button/2.png",
     .at = kTool2At,
     .z = 4},
};

}  // namespace

bool OldManRescueScene::init() {
    if (!initLayer()) return false;
    playEffect("sounds/abc.mp3");

    addNodes(kRiver);
    // Goes between the two tables: the man shares z 1 with the background and has to be added
    // after it to be drawn over it, while upperWater at z 2 lies over him.
    setCharacter();
    addNodes(kBank);

    // The card bounces in, stays, shrinks away, and the tools come 2 s later (6.2 s in all).
    introPicture->runAction(rt::seq(rt::easeBounceOut(rt::scaleTo(1.0f, 1.0f)), rt::delay(3.0f),
                                    rt::easeBounceOut(rt::scaleTo(0.2f, 0.0f)), rt::delay(2.0f),
                                    rt::call([this] { createButtons(); })));
    // The sound starts at 4.0 s, as the card begins to shrink (1.0 + 3.0), and the thief sets off
    // at 4.2 s, when it has gone. He ends at -0.75 of the width, beyond the left edge.
    runAction(rt::seq(rt::delay(4.0f), rt::call([this] { playpolicesound(); })));
    thief->runAction(
        rt::seq(rt::delay(4.2f), rt::easeBackInOut(rt::moveTo(1.5f, rel(-0.75f, 0.185417f)))));

    turnCount = 0;
    enableTouchAndBack();
    return true;
}

void OldManRescueScene::setCharacter() {
    addNodes(kMan);
    // Kept for manReachesTool, and read here before the bob has moved the body off its place.
    m_bodyStart = manBody->position();
    // The lids are gone for 3 s and down for half a second; the open eyes do the opposite.
    openEyes->runAction(
        rt::forever(rt::seq(rt::delay(3.0f), rt::fadeOut(0), rt::delay(0.5f), rt::fadeIn(0))));
    showUpHand();
}

// Arms up for 1.5 s, then showDownHand for 1.5 s, and round again. Each call queues one follow-up
// on the eyeball; calling either method while one is waiting would start a second chain beside the
// first.
void OldManRescueScene::showUpHand() {
    loweredArm->setVisible(false);
    raisedArms->setVisible(true);
    eyeball->runAction(rt::seq(rt::delay(1.5f), rt::call([this] { showDownHand(); })));
}

void OldManRescueScene::showDownHand() {
    loweredArm->setVisible(true);
    raisedArms->setVisible(false);
    eyeball->runAction(rt::seq(rt::delay(1.5f), rt::call([this] { showUpHand(); })));
}

void OldManRescueScene::createButtons() {
    addNodes(kTools);
    m_buoy.attach(tool1);
    tool1Active = true;
}

void OldManRescueScene::playpolicesound() {
    playEffect("sounds/Police.wav");
}

// Ends a turn. After turns 1 to 6 the handle is armed again; after the 7th reelReady stays false,
// so the handle no longer answers and nextButton is the way on.
void OldManRescueScene::setFlagRope() {
    if (turnCount >= kTurns)
        nextButton->setVisible(true);
    else
        reelReady = true;
}

void OldManRescueScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (nextButton->isVisible() && hitTest(nextButton, p)) {
        leave(kNext, Transition::Fade, kWithClick);
    } else if (tool1Active && m_buoy.grab(p)) {
        playClick();
        tool1->stopAllActions();
    } else if (reelReady && tool2->isVisible() && hitTest(tool2, p)) {
        playClick();
        tool2->stopAllActions();
        // Hiding tool2 closes this branch for good. reelReady stays true, so the next touch can
        // fall through to the handle.
        tool2->setVisible(false);
        for (rt::Sprite* s : {arrow, rope, handle, reel}) s->setVisible(true);
    } else if (reelReady && handle->isVisible() && hitTest(handle, p)) {
        turnHandle();
    }
}

// The steps add up over seven turns: the rope's scaleY goes from 0.7 to 0.28 (7 x 0.06), heldMan's
// scale from 0.4 to 0.75 (7 x 0.05), and he and the water over him move down by 350 (7 x 50). A
// new kTurns shifts all these end values.
void OldManRescueScene::turnHandle() {
    arrow->setVisible(false);
    playEffect("sounds/clickrope.mp3");
    handle->runAction(Animation("h%d.png", 3, kTurnSeconds / 3));
    rope->setScaleY(rope->scaleY() - kRopeShortenPerTurn);
    for (rt::Sprite* s : {heldMan, upperWater})
        s->setPosition(s->position() - rt::Vec2{0, kPullPerTurn});
    heldMan->setScale(heldMan->scaleX() + kGrowPerTurn);
    ++turnCount;
    // Locks the handle until the delayed setFlagRope; without this, quick taps would stack turns
    // and pull the man several steps at once.
    reelReady = false;
    runAction(rt::seq(rt::delay(kTurnSeconds), rt::call([this] { setFlagRope(); })));
}

void OldManRescueScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    if (!tool1Active || !m_buoy.isHeld()) return;
    m_buoy.dragTo(touchPoint(touches));
    // The held man is still hidden here: his box is where the buoy has to land.
    if (m_buoy.overlaps(heldMan)) manReachesTool();
}

// Runs in the middle of the drag, with the finger still down. Once tool1Active is cleared the rest
// of that drag is ignored, and onTouchesEnded no longer sends the buoy home.
void OldManRescueScene::manReachesTool() {
    manBody->stopAllActions();
    manBody->setPosition(m_bodyStart);
    tool1Active = false;
    eyeball->stopAllActions();
    for (rt::Sprite* s : {tool1, loweredArm, raisedArms, manBody}) s->setVisible(false);
    heldMan->setVisible(true);
    playEffect("sounds/Swoosh.wav");
    reelReady = true;
    tool2->runAction(pulse());
}

void OldManRescueScene::onTouchesEnded(const std::vector<rt::Touch*>&) {
    if (tool1Active && m_buoy.isHeld()) m_buoy.dropHome();
}

void OldManRescueScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

// The buoy to the man, then the reel, then the handle turn by turn.
Hint OldManRescueScene::nextHint() const {
    if (nextButton->isVisible()) return Hint::tap(nextButton);
    if (tool1Active) return Hint::drag(tool1, heldMan);
    if (reelReady && tool2->isVisible()) return Hint::tap(tool2);
    if (reelReady && handle->isVisible()) return Hint::tap(handle);
    // Reached while the intro still plays and during the 0.6 s of each turn, when no touch would
    // move the rescue on.
    return Hint::none();
}

}  // namespace orv
