/*
 * Gives the exercise screens their common frame: sprite rows, blinking faces, the countdown, the
 * repetition counter, the closing popup and the way out. The countdown calls the subclass's
 * gameStart; the subclass then reports repetitions through countRepetition and ends with
 * completeExercise, after which touchPopup handles the replay and next buttons.
 */
#include "level1/ExerciseScene.h"

#include <string>

namespace orv {

namespace {

constexpr rt::Vec2 kCountdownAt{0.5f, 0.647917f};
constexpr rt::Vec2 kDigitAt{36, 61};
constexpr int kDigitZ = 26;
constexpr int kCounterZ = 20;

std::string digitImage(int n) { return "exercise scene/1....10/" + std::to_string(n) + ".png"; }

}  // namespace

void ExerciseScene::addSprites(std::initializer_list<SpriteRow> rows) {
    for (const SpriteRow& row : rows) {
        rt::Sprite* s = addSprite(row.image, row.position, row.z);
        s->setAnchorPoint(row.anchor);
        s->setVisible(row.visible);
        s->setScale(row.scale);
        if (row.member != nullptr) *row.member = s;
    }
}

void ExerciseScene::addFaceDetails(std::initializer_list<FaceRow> rows, int z, float openPause) {
    for (const FaceRow& row : rows) {
        rt::Sprite* lid = addSprite(row.pose, row.lidImage, row.lidAt, z);
        lid->setFlippedX(row.lidFlipped);
        // The lid is the closed eye, so it is hidden for 3 s and shown for openPause; with 0.1 a
        // full blink cycle lasts 3.3 s.
        lid->runAction(rt::forever(rt::seq(rt::fadeOut(0.1f), rt::delay(3), rt::fadeIn(0.1f), rt::delay(openPause))));
    }
    // A second pass, so that all hair is added after all lids.
    for (const FaceRow& row : rows) addSprite(row.pose, row.hairImage, row.hairAt, z)->setFlippedX(row.hairFlipped);
}

void ExerciseScene::addCountdownCounterAndPopup(rt::Vec2 counterAt) {
    m_countdown.create(this, rel(kCountdownAt.x, kCountdownAt.y));
    for (int i = 0; i < 4; ++i) countdownImages[i] = m_countdown.image(i);
    m_countdown.start(this, [this] { gameStart(); });

    counterFrame = addSprite("exercise scene/1....10/target-.png", counterAt, kCounterZ);
    // Stays invisible, digit included, until popCounter.
    counterFrame->setScale(0);
    counterDigit = addSprite(counterFrame, digitImage(0), kDigitAt, kDigitZ);

    m_popup.create(this);
    wellDonePopup = m_popup.popup();
    replayButton = m_popup.replayButton();
    nextButton = m_popup.nextButton();
}

void ExerciseScene::popCounter() { counterFrame->runAction(pop()); }

void ExerciseScene::showscore(int n) {
    if (counterDigit != nullptr) counterDigit->removeFromParent();
    counterDigit = addSprite(counterFrame, digitImage(n), kDigitAt, kDigitZ);
}

void ExerciseScene::countRepetition(int& count) {
    playEffect("sounds/count.mp3");
    ++count;
    showscore(count);
}

void ExerciseScene::startBreathing() { playEffect("sounds/Human Breath Sound.wav", true); }

void ExerciseScene::completeExercise() {
    // Has to come before the closing sound, which it would otherwise cut off; it also ends the
    // breathing.
    audio().stopAllEffects();
    playEffect("sounds/level complete.wav");
    m_popup.show([this] { wellFun(); });
}

// True means the screen is being left, so the caller should ignore the touch from there on.
bool ExerciseScene::touchPopup(rt::Vec2 point) {
    if (!popupReady) return false;
    if (m_popup.hitsReplay(point)) {
        playClick();
        leaveTo(replayScene(), Transition::Direct);
        return true;
    }
    if (m_popup.hitsNext(point)) {
        if (nextClicks()) playClick();
        leaveTo(nextScene(), nextTransition());
        return true;
    }
    return false;
}

void ExerciseScene::onBackPressed() {
    audio().stopAllEffects();
    leaveTo(backScene(), Transition::Direct);
}

void ExerciseScene::leaveTo(std::unique_ptr<rt::Scene> next, Transition how) {
    // Input goes off first, so a second tap or back press cannot start another change of scene.
    setTouchEnabled(false);
    setKeypadEnabled(false);
    changeScene(std::move(next), how);
}

}  // namespace orv
