/*
 * Plays the press-machine exercise, in which pressing the button lifts the bar and letting go
 * lowers it and counts one push. gameStart pops the button in, and sceneStart then opens it
 * through pressReady. onTouchesBegan sets pressing and starts the lift, onTouchesEnded starts the
 * way down only if pressing is set, and ropeChange, called at the end of that, swaps the poses
 * back, counts and ends the exercise at ten.
 */
#include "game/level1/PushingScene.h"

namespace orv {

namespace {

constexpr int kPushes = 10;
constexpr int kBreathFrom = 6;
constexpr rt::Vec2 kPushDown{320, 565};
constexpr rt::Vec2 kPushUp{320, 580};

constexpr NodeRow kHeroine[] = {
    {.image = "exercise scene/bg.png", .at = frac(0.5f, 0.5f), .z = -1},
    {.member = &PushingScene::restPose,
     .image = "exercise scene/2 pushing/c-1.png",
     .at = {320, 559},
     .z = 1},
    {.member = &PushingScene::pushPose,
     .image = "exercise scene/2 pushing/c-2.png",
     .at = kPushDown,
     .z = 1,
     .visible = false},
};

// The machine is drawn after the heroine so its top rail hides her from the hips down.
constexpr NodeRow kMachine[] = {
    {.member = &PushingScene::pressButton,
     .image = "exercise scene/Jump.png",
     .at = {320, 61},
     .z = 1},
    {.image = "exercise scene/2 pushing/pushing-machine.png", .at = {320, 355}, .z = 1},
};

}  // namespace

bool PushingScene::init() {
    if (!initLayer()) return false;

    addNodes(kHeroine);
    // addNodes has to come first, since it fills the restPose and pushPose pointers used here.
    addFaceDetails(
        {
            {restPose,
             "exercise scene/2 pushing/eye-close.png",
             {121, 579},
             false,
             "exercise scene/2 pushing/1.png",
             {121, 572},
             false},
            {pushPose,
             "exercise scene/2 pushing/eye-close.png",
             {115, 659},
             false,
             "exercise scene/2 pushing/1.png",
             {116, 653},
             false},
        },
        1, 0.5f);
    addNodes(kMachine);
    addCountdownCounterAndPopup({70, 828});

    pushCount = 0;
    popupReady = false;
    pressing = false;
    enableTouchAndBack();
    return true;
}

void PushingScene::gameStart() {
    pressButton->runAction(popThen([this] { sceneStart(); }));
    popCounter();
}

void PushingScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (pressReady && hitTest(pressButton, p)) {
        pressing = true;
        // Also cancels a release still under way, whose push then never counts.
        pushPose->stopAllActions();
        playClick();
        restPose->setVisible(false);
        pushPose->setVisible(true);
        pushPose->runAction(rt::moveTo(0.5f, kPushUp));
    }
    touchPopup(p);
}

void PushingScene::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    if (!pressing) return;
    pressing = false;
    // The 0.5 s rise may still be running and would work against the way down. A tap of 0.1 s has
    // raised the bar about 3 of its 15 units, and the return still takes 0.2 s from there.
    pushPose->stopAllActions();
    pushPose->runAction(rt::seq(rt::moveTo(0.2f, kPushDown), rt::call([this] { ropeChange(); })));
}

void PushingScene::ropeChange() {
    restPose->setVisible(true);
    pushPose->setVisible(false);
    pressReady = true;
    countRepetition(pushCount);
    if (pushCount == kBreathFrom) startBreathing();
    if (pushCount == kPushes) {
        // The flag was set again a few lines up, so the tenth push has to clear it here or the
        // button would go on taking presses.
        pressReady = false;
        completeExercise();
    }
}

}  // namespace orv
