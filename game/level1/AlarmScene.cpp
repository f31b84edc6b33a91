/*
 * Shows a ringing phone and waits for a tap on its stop button, which leads to the next scene.
 * init() starts the alarm loop, builds the phone with its bell and two mirrored sets of waves, and
 * starts a wave cycle that keeps rescheduling itself on the layer. The tap ends that cycle and the
 * looping motions before leaving.
 */
#include "game/level1/AlarmScene.h"

#include <string>

namespace orv {

namespace {

constexpr int kWaveCount = 3;
constexpr float kRightWaveX = 0.475f;
constexpr float kLeftWaveX = 0.196875f;
constexpr float kWaveY = 0.50625f;

// Which of the three waves each step of the cycle shows; the last step shows none.
constexpr bool kWavesShown[4][kWaveCount] = {
    {true, false, false},
    {true, true, false},
    {true, true, true},
    {false, false, false},
};

// Children of the phone take window fractions in the phone's own space.
constexpr NodeRow kNodes[] = {
    {.member = &AlarmScene::phoneSprite,
     .image = "mobilealarmscene/mobile.png",
     .at = frac(0.5f, 0.5f),
     .motion = motion::pulse(1.1f, 0.99f, 0.3f)},
    {.member = &AlarmScene::stopButton,
     .image = "mobilealarmscene/ring/button.png",
     .parent = &AlarmScene::phoneSprite,
     .at = frac(0.334375f, 0.183333f)},
    {.member = &AlarmScene::bellSprite,
     .image = "mobilealarmscene/ring/bell.png",
     .parent = &AlarmScene::phoneSprite,
     .at = frac(0.342187f, 0.467708f),
     .motion = motion::rock(3, 0.3f)},
};

}  // namespace

Hint AlarmScene::nextHint() const {
    return Hint::tap(stopButton);
}

bool AlarmScene::init() {
    if (!initLayer()) return false;
    alarmEffect = playLoop("sounds/alarmsound.wav");
    bellStep = 0;

    // Must come before the waves: they hang on `phoneSprite`, which this call fills.
    addNodes(kNodes);

    struct Side {
        // A reference, so the loop below fills the scene's own vectors.
        std::vector<rt::Sprite*>& waves;
        float x;
        bool flipped;
    };
    for (const Side& side :
         {Side{rightWaves, kRightWaveX, false}, Side{leftWaves, kLeftWaveX, true}}) {
        // Counts from 1 because the pictures are b1 to b3; wave i lands at index i - 1.
        for (int i = 1; i <= kWaveCount; ++i) {
            const std::string image = "mobilealarmscene/ring/b" + std::to_string(i) + ".png";
            side.waves.push_back(addNode({.image = image.c_str(),
                                          .parent = phoneSprite,
                                          .at = frac(side.x, kWaveY),
                                          .z = 10,
                                          .visible = false,
                                          .flipX = side.flipped,
                                          .tag = i}));
        }
    }

    // Needs both vectors filled, since it indexes three waves on each side.
    PlayBellAnimation();
    enableTouchAndBack();
    return true;
}

void AlarmScene::PlayBellAnimation() {
    // A step outside 0 to 3 counts as 3, the step with no waves, and the cycle then restarts at 0.
    const int step = bellStep >= 0 && bellStep < 4 ? bellStep : 3;
    for (int i = 0; i < kWaveCount; ++i) {
        rightWaves[static_cast<std::size_t>(i)]->setVisible(kWavesShown[step][i]);
        leftWaves[static_cast<std::size_t>(i)]->setVisible(kWavesShown[step][i]);
    }
    bellStep = step == 3 ? 0 : step + 1;
    // Each call queues the next, so the four steps repeat every 1.2 s until the layer's actions
    // are stopped.
    runAction(rt::seq(rt::delay(0.3f), rt::call([this] { PlayBellAnimation(); })));
}

void AlarmScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (!hitTest(stopButton, touchPoint(touches))) return;

    // Ends the wave cycle first; a step still waiting would otherwise show waves again after they
    // are hidden below.
    stopAllActions();
    phoneSprite->stopAllActions();
    bellSprite->stopAllActions();
    // Stopping the rock leaves the bell at whatever angle it had reached, so it is set straight.
    bellSprite->setRotation(0);
    playClick();
    for (rt::Sprite* wave : rightWaves) wave->setVisible(false);
    for (rt::Sprite* wave : leftWaves) wave->setVisible(false);
    leave(kNext, Transition::Fade);
}

void AlarmScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

}  // namespace orv
