/*
 * Counts pedal turns from taps on two mirrored buttons. onTouchesBegan describes the tapped side
 * to pedal, which swaps the poses and counts a turn once both sides have been tapped;
 * onTouchesEnded frees the other pedal and acts on the count. Both pedals are off until
 * sceneStart, and off again after the last turn.
 */
#include "game/level1/CyclingScene.h"

namespace orv {

namespace {

constexpr int kTurns = 10;
constexpr int kBreathFrom = 6;
// Degrees the heroine leans towards the pedal going down.
constexpr float kLean = 0.3f;

constexpr NodeRow kNodes[] = {
    {.image = "exercise scene/bg.png", .at = frac(0.5f, 0.5f)},
    {.member = &CyclingScene::leftPose,
     .image = "exercise scene/3 cycling/c-1.png",
     .at = {300, 538}},
    {.member = &CyclingScene::rightPose,
     .image = "exercise scene/3 cycling/c-2.png",
     .at = {300, 538},
     .visible = false},
};

}  // namespace

bool CyclingScene::init() {
    if (!initLayer()) return false;

    addNodes(kNodes);
    addFaceDetails(
        {
            {rightPose,
             "exercise scene/2 pushing/eye-close.png",
             {160, 702},
             true,
             "exercise scene/2 pushing/1.png",
             {160, 692},
             false},
            {leftPose,
             "exercise scene/2 pushing/eye-close.png",
             {160, 702},
             false,
             "exercise scene/2 pushing/1.png",
             {160, 692},
             false},
        },
        0, 0.1f);
    addControlPair(&leftPedal, "exercise scene/3 cycling/left.png", &rightPedal,
                   "exercise scene/3 cycling/right.png");
    addCountdownCounterAndPopup({70, 788});

    enableTouchAndBack();
    return true;
}

void CyclingScene::gameStart() {
    // Taps count only once the right pedal has finished popping in, as sceneStart is what switches
    // the pedals on.
    rightPedal->runAction(popThen([this] { sceneStart(); }));
    leftPedal->runAction(pop());
    popCounter();
}

void CyclingScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (touchPopup(p)) return;
    // Pressing the left pedal switches the right one off, so the next test fails and one touch
    // cannot press both.
    if (leftPedalOn && hitTest(leftPedal, p))
        pedal({leftPedal, leftPose, rightPose, leftTapped, rightTapped, rightPedalOn, -kLean});
    if (rightPedalOn && hitTest(rightPedal, p))
        pedal({rightPedal, rightPose, leftPose, rightTapped, leftTapped, leftPedalOn, kLean});
}

// Side holds references, so the writes reach the scene's own fields. Tapping the same pedal again
// just sets its mark to 1 once more: left, left, right makes one turn, not two.
void CyclingScene::pedal(const Side& side) {
    playEffect("sounds/cycleandtrampo.mp3");
    side.tapped = 1;
    if (side.otherTapped == 1) {
        side.tapped = 0;
        side.otherTapped = 0;
        countRepetition(turnCount);
    }
    side.otherOn = false;
    // The pedal stays pressed in from the first tap on.
    side.pedal->runAction(rt::scaleTo(0.1f, 0.9f));
    side.pose->setVisible(true);
    side.otherPose->setVisible(false);
    side.pose->runAction(rt::seq(rt::rotateTo(0.1f, side.lean), rt::rotateTo(0.1f, 0)));
}

void CyclingScene::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    // Either pedal being on switches on both, while two that are off stay off, so releases before
    // the start or after the end wake nothing.
    if (leftPedalOn) rightPedalOn = true;
    if (rightPedalOn) leftPedalOn = true;
    // The count can stay at 6 over several releases; the flag keeps the sound from starting again.
    if (turnCount == kBreathFrom && !breathing) {
        breathing = true;
        startBreathing();
    }
    if (turnCount == kTurns) {
        turnCount = 0;
        leftPedalOn = false;
        rightPedalOn = false;
        completeExercise();
    }
}

}  // namespace orv
