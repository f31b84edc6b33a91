/*
 * Plays a timed story and then lets the child solve two dragging tasks on the same screen. init()
 * builds the nodes and queues moveTheif1(), moveTheif2() and showButtons(), which brings out the
 * tools. Dropping the first tool on the arrow sets cutterReady, the flag that the touch handlers,
 * cut() and showCutterBtn() share to decide whether the cutter may be used. Every cut lowers it
 * for 0.4 s and adds to cutCount; at kCuts, showCutterBtn() starts the cat's slide and shows the
 * next button instead of handing the cutter back.
 */
#include "game/level4/CatRescueScene.h"

#include "game/kit/Motions.h"

namespace orv {

namespace {

constexpr const char* kCutterAtlas = "catscene/catrescuescene/cutter.plist";
constexpr Frac kToolOneHome = frac(0.368437f, 0.123333f);
// Where the blade tips of the cutter picture are, from its centre: the child holds the handles
// below and right of the piece to cut.
constexpr rt::Vec2 kBladeOffset{-60, 100};
// One cut for the wire and one for the branch. showCutterBtn() compares cutCount with this to
// choose between another turn and the ending.
constexpr int kCuts = 2;

// The wall, the cat's perch and the tools; the cutter comes out of its button.
constexpr NodeRow kScene[] = {
    {.member = &CatRescueScene::catWallSprite,
     .image = "catscene/catrescuescene/cat-wall.png",
     .at = frac(0.5f, 0.5f)},
    {.member = &CatRescueScene::wireSprite,
     .image = "catscene/catrescuescene/wire-breakner.png",
     .at = frac(0.560938f, 0.741667f),
     .z = 2},
    {.member = &CatRescueScene::branchSprite,
     .image = "catscene/catrescuescene/branch.png",
     .at = frac(0.621875f, 0.816667f),
     .z = 2},
    {.member = &CatRescueScene::placedToolSprite,
     .image = "catscene/catrescuescene/3.png",
     .at = frac(0.460938f, 0.346875f),
     .z = 4,
     .visible = false},
    {.member = &CatRescueScene::arrowSprite,
     .image = "common/arrow.png",
     .at = frac(0.58125f, 0.672917f),
     .z = 2,
     .visible = false,
     .motion = motion::sway()},
    {.member = &CatRescueScene::cutterSprite,
     .frame = "c1.png",
     .atlas = kCutterAtlas,
     .at = frac(0.716562f, 0.138542f),
     .z = 5,
     .visible = false},
    {.member = &CatRescueScene::toolOneBack,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.368437f, 0.1125f),
     .z = 4,
     .visible = false},
    {.member = &CatRescueScene::toolTwoBack,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.6875f, 0.1125f),
     .z = 4,
     .visible = false},
    {.member = &CatRescueScene::toolOneButton,
     .image = "catscene/catrescuescene/button/1.png",
     .at = kToolOneHome,
     .z = 4,
     .visible = false,
     .motion = motion::pulse()},
    {.member = &CatRescueScene::toolTwoButton,
     .image = "catscene/catrescuescene/button/2.png",
     .at = frac(0.6875f, 0.123333f),
     .z = 4,
     .visible = false},
    {.member = &CatRescueScene::bladeBox,
     .size = {10, 10},
     .at = frac(0.092709f, 0.027604f),
     .z = 20,
     .visible = false},
    {.member = &CatRescueScene::branchBox,
     .size = {80, 40},
     .at = frac(0.621875f, 0.806667f),
     .z = 20,
     .visible = false},
    {.member = &CatRescueScene::handSprite,
     .image = "catscene/catrescuescene/hand.png",
     .at = frac(1.56875f, 0.431666f),
     .z = 100},
    {.member = &CatRescueScene::nextButton,
     .image = "common/next.png",
     .at = frac(0.90625f, 0.813542f),
     .z = 10,
     .visible = false,
     .motion = motion::pulse()},
};

// The cat in the thief's arms, or on the wire under the branch (under the wire's z 2, so the
// wire crosses her belly); her head, plaster and tail hang on her body.
constexpr const char* kCatBody = "catscene/catfirstaidscene/character/5.png";
// As a child of the thief she follows his climb and his shaking without any action of her own;
// position and scale are in his space.
constexpr NodeRow kCatInArms = {.member = &CatRescueScene::catSprite,
                                .image = kCatBody,
                                .parent = &CatRescueScene::thiefSprite,
                                .at = frac(0.096875f, 0.101041f),
                                .scale = 0.25f};
// No parent is named here, so she belongs to the layer and stays behind when the thief runs off.
constexpr NodeRow kCatOnWire = {.member = &CatRescueScene::catSprite,
                                .image = kCatBody,
                                .at = frac(0.560938f, 0.755624f),
                                .scale = 0.3f};
// The parent is looked up through catSprite, so the body has to exist before these rows are added.
// They have no member of their own and go away together with the body.
constexpr NodeRow kCatParts[] = {
    {.image = "catscene/catfirstaidscene/character/4.png",
     .parent = &CatRescueScene::catSprite,
     .at = frac(0.114063f, 0.2875f),
     .anchor = {0.5f, 0}},
    {.image = "catscene/catfirstaidscene/character/2.png",
     .parent = &CatRescueScene::catSprite,
     .at = frac(0.089063f, 0.504167f),
     .visible = false},
    {.image = "catscene/catfirstaidscene/character/6.png",
     .parent = &CatRescueScene::catSprite,
     .at = frac(0.475f, 0.141667f),
     .z = -1,
     .anchor = {0.5f, 0},
     .motion = motion::rock(1, 1.0f)},
};

}  // namespace

bool CatRescueScene::init() {
    if (!initLayer()) return false;

    addNodes({
        {.member = &CatRescueScene::backgroundSprite,
         .image = "catscene/catrescuescene/bg.png",
         .at = frac(0.5f, 0.5f)},
        {.member = &CatRescueScene::thiefSprite,
         .image = "catscene/catrescuescene/theif.png",
         .at = frac(0.514063f, 0.496875f)},
    });
    // setCat() reads this flag and hangs the cat on thiefSprite, so the flag is reset and the
    // thief is added before the call.
    catOnWire = false;
    setCat();
    addNode({.member = &CatRescueScene::splashSprite,
             .image = "catscene/2.png",
             .at = frac(0.5f, 0.5f),
             .z = 10,
             .scale = 0});
    // The wall is added after the thief and the cat in his arms, so it is drawn over them. The cat
    // that moveTheif2() builds later comes after the wall and is drawn in front of it.
    addNodes(kScene);
    // The tools are bound to sprites that the rows above have just created, so these two calls
    // must stay below addNodes(kScene).
    toolOne.attach(toolOneButton);
    cutter.attach(cutterSprite);
    cutterReady = false;
    cutCount = 0;

    // The opening: the card bounces in and goes; the thief climbs the wall with the cat, takes
    // fright at the siren, drops the cat on the wire and runs; then the tools come (9.4 s).
    playEffect("sounds/abc.mp3");
    // 1 s to grow, 3 s to stay and 0.2 s to shrink: the card is gone at 4.2 s, just after the
    // thief has begun to climb at 4.0 s.
    splashSprite->runAction(
        rt::seq(rt::easeBounceOut(rt::scaleTo(1.0f, 1.0f)), rt::delay(3.0f), rt::scaleTo(0.2f, 0)));
    thiefSprite->runAction(rt::seq(rt::delay(4.0f), rt::moveTo(1.0f, rel(0.672188f, 0.859375f))));
    // The delays add up: siren at 7.2 s, drop at 8.2 s, tools at 9.4 s. The climb is over at 5.0
    // s, so the siren finds the thief already at the top.
    runAction(rt::seq(rt::delay(7.2f), rt::call([this] { moveTheif1(); }),  //
                      rt::delay(1.0f), rt::call([this] { moveTheif2(); }),  //
                      rt::delay(1.2f), rt::call([this] { showButtons(); })));

    enableTouchAndBack();
    return true;
}

// A call makes a new body and points catSprite at it, so an earlier cat must be removed first or
// it would stay on the screen with nothing pointing to it.
void CatRescueScene::setCat() {
    addNode(catOnWire ? kCatOnWire : kCatInArms);
    addNodes(kCatParts);
}

void CatRescueScene::moveTheif1() {
    playEffect("sounds/Police.wav");
    // The sway is given his position at this moment, so it may start only after the climb has
    // ended.
    thiefSprite->runAction(sway(thiefSprite->position(), 10, 0.1f));
}

void CatRescueScene::moveTheif2() {
    // Ends the endless shaking, which would otherwise pull against the run to the right.
    thiefSprite->stopAllActions();
    // She is still his child here and would leave the screen with him; she is removed and built
    // anew on the wire.
    if (catSprite != nullptr) catSprite->removeFromParent();
    catOnWire = true;
    setCat();
    playEffect("sounds/Swoosh.wav");
    thiefSprite->runAction(rt::easeBackIn(rt::moveTo(1.0f, rel(1.4525f, 0.859375f))));
}

void CatRescueScene::showButtons() {
    // The delay leads the loop, so the first meow is heard 5 s after the tools appear.
    runAction(rt::forever(rt::seq(rt::delay(5.0f), rt::call([this] { playcatsound(); }))));
    // Both tools show at once, but the second does not answer a press until the first is placed,
    // because cutterReady is still false.
    for (rt::Sprite* s : {toolOneBack, toolTwoBack, toolOneButton, toolTwoButton})
        s->setVisible(true);
}

void CatRescueScene::playcatsound() {
    playEffect("sounds/Meow.mp3");
}

void CatRescueScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    // Tested first and followed by a return, so a tap on the next button cannot also pick up a
    // tool lying under it.
    if (nextButton->isVisible() && hitTest(nextButton, p)) {
        leave(kNext, Transition::Fade, kWithClick);
        return;
    }
    if (toolOne.grab(p)) {
        playClick();
        toolOneButton->stopAllActions();
        arrowSprite->setVisible(true);
    }
    if (cutterReady && toolTwoButton->isVisible() && hitTest(toolTwoButton, p)) {
        playClick();
        toolTwoButton->stopAllActions();
        toolTwoButton->setVisible(false);
        cutterSprite->setVisible(true);
    }
    // The cutter has just come out under the finger, so one press on its button also grabs it.
    if (cutterReady && cutter.grab(p)) arrowSprite->setVisible(true);
}

void CatRescueScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (toolOneButton->isVisible() && toolOne.isHeld()) {
        toolOne.dragTo(p);
        // The arrow itself is the target, so the tool counts as placed when it touches the arrow,
        // wherever the finger is.
        if (toolOne.overlaps(arrowSprite)) {
            toolOne.drop();
            playEffect("sounds/Swoosh.wav");
            // Nothing shows this button again, so hiding it closes the branch for good and also
            // keeps onTouchesEnded() from sending the tool home.
            toolOneButton->setVisible(false);
            placedToolSprite->setVisible(true);
            arrowSprite->setVisible(false);
            toolTwoButton->runAction(pulse());
            cutterReady = true;
            // The arrow now points at the wire; it shows again when the cutter is taken.
            arrowSprite->stopAllActions();
            arrowSprite->setRotation(45);
            // The old sway is stopped before the shift and the new one is given the shifted
            // position; the other way round, the arrow would go on moving about its first spot.
            arrowSprite->setPosition(arrowSprite->position() + rt::Vec2{15, 60});
            arrowSprite->runAction(sway(arrowSprite->position()));
        }
    }
    if (cutterReady && cutterSprite->isVisible() && cutter.isHeld()) {
        cutter.dragTo(p);
        // The blade tip does the cutting, not the whole picture: with the cutter at (500, 200) the
        // box sits at (440, 300).
        bladeBox->setPosition(cutterSprite->position() + kBladeOffset);
        if (DraggableTool::overlaps(bladeBox, wireSprite) && wireSprite->opacity() == 255)
            cut(wireSprite);
        if (DraggableTool::overlaps(bladeBox, branchBox) && branchSprite->opacity() == 255)
            cut(branchSprite);
    }
}

void CatRescueScene::cut(rt::Sprite* piece) {
    playEffect("sounds/pluck.wav");
    arrowSprite->setVisible(false);
    // 250 looks almost the same as 255 but marks the piece as cut, so the opacity tests in
    // onTouchesMoved() and nextHint() pass over it from now on.
    piece->setOpacity(250);
    const rt::Vec2 at = piece->position();
    piece->runAction(rt::moveTo(3.0f, {at.x, at.y - 1500}));
    // While this is false, further moves and a release leave the cutter where it made the cut, so
    // its animation plays there until showCutterBtn() puts it away.
    cutterReady = false;
    // Two frames of 0.2 s fill the 0.4 s wait once; the loop is endless and is ended by
    // showCutterBtn().
    cutterSprite->runAction(rt::forever(Animation("c%d.png", 2, 0.2f)));
    runAction(rt::seq(rt::delay(0.4f), rt::call([this] { showCutterBtn(); })));
    ++cutCount;
}

void CatRescueScene::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    if (cutter.isHeld() && cutterSprite->isVisible() && cutterReady) {
        // Let go without a cut: the cutter goes back into its button.
        toolTwoButton->setVisible(true);
        // The cutter is laid out a little beside its button, so its home is set to the button's
        // own place before it is sent there.
        cutter.setHome(toolTwoButton->position());
        cutter.dropHome();
        cutterSprite->setVisible(false);
        arrowSprite->setVisible(false);
    }
    if (toolOneButton->isVisible()) {
        toolOne.dropHome();
        arrowSprite->setVisible(false);
    }
    // Needed for a release after a cut too: the first branch is then skipped, because cutterReady
    // is false or the cutter is already hidden, and the hold would remain.
    cutter.drop();
}

void CatRescueScene::showCutterBtn() {
    cutterSprite->stopAllActions();
    cutterSprite->setPosition(toolTwoButton->position());
    cutterSprite->setVisible(false);
    // After the first cut cutCount is 1, so the button returns for the other piece; at 2 the code
    // goes on to the ending.
    if (cutCount != kCuts) {
        toolTwoButton->setVisible(true);
        cutterReady = true;
        return;
    }
    cutterReady = false;
    toolTwoButton->setVisible(false);
    // Lifts her from below the wire (z 2) to in front of it for the slide; the hand at z 100 still
    // covers her.
    catSprite->setLocalZOrder(10);
    toolOneBack->setVisible(false);
    toolTwoBack->setVisible(false);
    handSprite->runAction(rt::moveTo(1.0f, rel(0.56875f, 0.431666f)));
    // The wait matches the hand's 1 s move, so she starts to slide when the hand has arrived.
    catSprite->runAction(rt::seq(rt::delay(1.0f), rt::moveTo(1.0f, rel(0.56875f, 0.491666f))));
    playEffect("sounds/Swoosh.wav");
    // Visible (and so tappable) at once; it only fades in a second later.
    nextButton->setOpacity(0);
    nextButton->setVisible(true);
    nextButton->runAction(rt::seq(rt::delay(1.0f), rt::fadeIn(0)));
}

void CatRescueScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

// The ladder to where the arrow shows it, then the cutter, blade first, to the wire and then
// the branch.
Hint CatRescueScene::nextHint() const {
    if (nextButton->isVisible()) return Hint::tap(nextButton);
    if (toolOneButton->isVisible() && !cutterReady) return Hint::drag(toolOneButton, arrowSprite);
    if (!cutterReady) return Hint::none();
    // The child may cut in either order, but the hint names the wire first. For the branch it aims
    // at branchBox, the area the cut is tested against.
    const rt::Sprite* piece = wireSprite->opacity() == 255 ? wireSprite : branchBox;
    const rt::Sprite* tool = toolTwoButton->isVisible() ? toolTwoButton : cutterSprite;
    if (piece == branchBox && branchSprite->opacity() != 255) return Hint::none();
    // The offset is turned round because the cutter's centre is what gets dragged: (60, -100) from
    // the piece puts the blade tip on it.
    return Hint::drag(tool, piece, rt::Vec2{0, 0} - kBladeOffset);
}

}  // namespace orv
