/*
 * Runs an exercise of side bends counted in left-and-right pairs. gameStart pops in the two
 * buttons, and sceneStart switches both on. A touch hands the pressed side to bend, which shows
 * the bent pose, locks the other side and counts a finished pair; lifting the finger goes through
 * release, which sets her upright and frees the other side. The count is checked in
 * onTouchesEnded, so breathing and completion wait for the release, not the tap.
 */
#include "game/level1/SideBend.h"

#include "game/kit/Progress.h"

namespace orv {

namespace {

constexpr int kBends = 10;
constexpr int kBreathFrom = 6;
constexpr float kRock = 0.5f;
constexpr int kUnlockedLevel = 2;

// The anchors sit at the feet (upright) and the hips (bent), so each pose turns where she
// stands.
constexpr NodeRow kNodes[] = {
    {.image = "exercise scene/bg.png", .at = frac(0.5f, 0.5f)},
    {.member = &SideBend::neutralPose,
     .image = "exercise scene/side bends/g-1.png",
     .at = {293, 125},
     .anchor = {0.4f, 0.05f}},
    {.member = &SideBend::rightBendPose,
     .image = "exercise scene/side bends/g-2.png",
     .at = {366, 284},
     .visible = false,
     .anchor = {0.5f, 0.2f}},
    {.member = &SideBend::leftBendPose,
     .image = "exercise scene/side bends/g-0.png",
     .at = {265, 284},
     .visible = false,
     .anchor = {0.5f, 0.2f}},
};

}  // namespace

bool SideBend::init() {
    if (!initLayer()) return false;

    playEffect("sounds/abc.mp3");
    addNodes(kNodes);
    addFaceDetails(
        {
            {leftBendPose,
             "exercise scene/side bends/eye-close-2.png",
             {90, 353},
             true,
             "exercise scene/side bends/h2.png",
             {96, 354},
             false},
            {rightBendPose,
             "exercise scene/side bends/eye-close-2.png",
             {452, 353},
             false,
             "exercise scene/side bends/h2.png",
             {445, 355},
             true},
            {neutralPose,
             "exercise scene/2 pushing/eye-close.png",
             {247, 729},
             false,
             "exercise scene/side bends/h1.png",
             {247, 720},
             false},
        },
        0, 0.5f);
    addControlPair(&leftButton, "exercise scene/side bends/1.png", &rightButton,
                   "exercise scene/side bends/2.png");
    addCountdownCounterAndPopup({70, 788});

    exerciseActive = true;
    popupReady = false;
    leftTapped = 0;
    rightTapped = 0;
    bendCount = 0;
    enableTouchAndBack();
    return true;
}

void SideBend::gameStart() {
    // The right button starts 0.3 s after the left, and both sides are switched on only when its
    // pop has ended.
    rightButton->runAction(rt::seq(rt::delay(0.3f), pop(), rt::call([this] { sceneStart(); })));
    leftButton->runAction(pop());
    popCounter();
}

void SideBend::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (exerciseActive) {
        if (leftButtonOn && hitTest(leftButton, p))
            bend({leftButton, leftBendPose, leftHeld, leftTapped, rightTapped, rightButtonOn});
        // A bend to the left has just cleared rightButtonOn, so one touch point cannot bend her
        // both ways.
        if (rightButtonOn && hitTest(rightButton, p))
            bend({rightButton, rightBendPose, rightHeld, rightTapped, leftTapped, leftButtonOn});
    }
    touchPopup(p);
}

void SideBend::bend(const Side& side) {
    playClick();
    side.held = true;
    side.tapped = 1;
    // A pair is complete when the other side has been tapped since the last count. Left sets
    // leftTapped to 1; right then finds it, clears both and counts one. Tapping left twice in a
    // row leaves it at 1 and counts nothing.
    if (side.otherTapped == 1) {
        side.tapped = 0;
        side.otherTapped = 0;
        countRepetition(bendCount);
    }
    side.otherOn = false;
    side.button->runAction(rt::scaleTo(0.1f, 0.9f));
    neutralPose->setVisible(false);
    side.pose->setVisible(true);
    side.pose->runAction(
        rt::seq(rt::scaleTo(0.1f, 1, 0.985f), rt::delay(0.3f), rt::scaleTo(0.15f, 1)));
}

void SideBend::release(rt::Sprite* button, rt::Sprite* pose, float rock,
                       void (SideBend::*unlock)()) {
    button->runAction(rt::scaleTo(0.1f, 1));
    neutralPose->setVisible(true);
    pose->setVisible(false);
    neutralPose->runAction(rt::seq(rt::rotateTo(0.05f, rock), rt::delay(0.05f), rt::rotateTo(0, 0),
                                   rt::call([this, unlock] { (this->*unlock)(); })));
}

void SideBend::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    if (leftHeld) {
        leftHeld = false;
        release(leftButton, leftBendPose, kRock, &SideBend::rightFun);
    }
    if (rightHeld) {
        rightHeld = false;
        release(rightButton, rightBendPose, -kRock, &SideBend::leftFun);
    }
    // bendCount stays at 6 until the seventh pair is complete, so the release after that pair's
    // first tap arrives with 6 again; the flag keeps breathing from being started twice.
    if (bendCount == kBreathFrom && !breathing) {
        breathing = true;
        startBreathing();
    }
    if (bendCount == kBends) {
        // Later touches end in this method too; without the reset they would find 10 and complete
        // the exercise again.
        bendCount = 0;
        rightHeld = false;
        rightButtonOn = false;
        leftButtonOn = false;
        leftHeld = false;
        completeExercise();
        // release has queued an unlock that switches one button back on 0.1 s from now, after the
        // flags above were cleared, so this flag is what keeps further bends out.
        exerciseActive = false;
        neutralPose->setVisible(true);
        rightBendPose->setVisible(false);
        leftBendPose->setVisible(false);
        saveProgress();
    }
}

void SideBend::saveProgress() {
    Progress::raiseLevel(kUnlockedLevel);
}

}  // namespace orv
