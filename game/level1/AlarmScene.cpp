#include "level1/AlarmScene.h"

#include <string>

#include "level1/CleaningScene.h"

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

}  // namespace

bool AlarmScene::init() {
    if (!initLayer()) return false;
    alarmEffect = playEffect("sounds/alarmsound.wav", true);
    bellStep = 0;

    phoneSprite = addSprite("mobilealarmscene/mobile.png", rel(0.5f, 0.5f), 0);
    phoneSprite->runAction(rt::forever(rt::seq(rt::scaleTo(0.3f, 1.1f), rt::scaleTo(0.3f, 0.99f))));

    // Children of the phone take window fractions in the phone's own space.
    stopButton = addSprite(phoneSprite, "mobilealarmscene/ring/button.png", rel(0.334375f, 0.183333f), 0);
    bellSprite = addSprite(phoneSprite, "mobilealarmscene/ring/bell.png", rel(0.342187f, 0.467708f), 0);
    bellSprite->runAction(rt::forever(rt::seq(rt::rotateTo(0.3f, 3), rt::rotateTo(0.3f, -3))));

    struct Side {
        std::vector<rt::Sprite*>& waves;
        float x;
        bool flipped;
    };
    for (const Side& side : {Side{rightWaves, kRightWaveX, false}, Side{leftWaves, kLeftWaveX, true}}) {
        for (int i = 1; i <= kWaveCount; ++i) {
            rt::Sprite* wave = addSprite(phoneSprite, "mobilealarmscene/ring/b" + std::to_string(i) + ".png",
                                         rel(side.x, kWaveY), 10);
            wave->setTag(i);
            wave->setVisible(false);
            wave->setFlippedX(side.flipped);
            side.waves.push_back(wave);
        }
    }

    PlayBellAnimation();
    enableTouchAndBack();
    return true;
}

void AlarmScene::PlayBellAnimation() {
    const int step = bellStep >= 0 && bellStep < 4 ? bellStep : 3;
    for (int i = 0; i < kWaveCount; ++i) {
        rightWaves[static_cast<std::size_t>(i)]->setVisible(kWavesShown[step][i]);
        leftWaves[static_cast<std::size_t>(i)]->setVisible(kWavesShown[step][i]);
    }
    bellStep = step == 3 ? 0 : step + 1;
    runAction(rt::seq(rt::delay(0.3f), rt::call([this] { PlayBellAnimation(); })));
}

void AlarmScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (!hitTest(stopButton, touchPoint(touches))) return;

    stopAllActions();
    phoneSprite->stopAllActions();
    bellSprite->stopAllActions();
    bellSprite->setRotation(0);
    playClick();
    for (rt::Sprite* wave : rightWaves) wave->setVisible(false);
    for (rt::Sprite* wave : leftWaves) wave->setVisible(false);
    audio().stopEffect(alarmEffect);
    leaveTo(CleaningScene::createScene(), Transition::Fade);
}

void AlarmScene::onBackPressed() {
    audio().stopEffect(alarmEffect);
    leaveTo(sceneNamed("SelectionScene"), Transition::Direct);
}

void AlarmScene::leaveTo(std::unique_ptr<rt::Scene> next, Transition how) {
    setTouchEnabled(false);
    setKeypadEnabled(false);
    changeScene(std::move(next), how);
}

}  // namespace orv
