#include "game/kit/ExerciseScene.h"

#include <string>

#include "game/kit/Motions.h"

namespace orv {

namespace {

constexpr rt::Vec2 kCountdownAt{0.5f, 0.647917f};
constexpr rt::Vec2 kDigitAt{36, 61};
constexpr int kDigitZ = 26;
constexpr int kCounterZ = 20;

std::string digitImage(int n) {
    return "exercise scene/1....10/" + std::to_string(n) + ".png";
}

}  // namespace

void ExerciseScene::addFaceDetails(std::initializer_list<FaceRow> rows, int z, float openPause) {
    for (const FaceRow& row : rows) {
        rt::Sprite* lid = addSprite(row.pose, row.lidImage, row.lidAt, z);
        lid->setFlippedX(row.lidFlipped);
        lid->runAction(blink(3, openPause));
    }
    for (const FaceRow& row : rows)
        addSprite(row.pose, row.hairImage, row.hairAt, z)->setFlippedX(row.hairFlipped);
}

void ExerciseScene::addControlPair(rt::Sprite** left, const char* leftImage, rt::Sprite** right,
                                   const char* rightImage) {
    addNodes({
        {.member = left, .image = leftImage, .at = kLeftControlAt, .scale = 0},
        {.member = right, .image = rightImage, .at = kRightControlAt, .scale = 0},
    });
}

void ExerciseScene::addCountdownCounterAndPopup(rt::Vec2 counterAt) {
    m_countdown.create(this, rel(kCountdownAt.x, kCountdownAt.y));
    for (int i = 0; i < 4; ++i) countdownImages[i] = m_countdown.image(i);
    m_countdown.start(this, [this] { gameStart(); });

    counterFrame = addSprite("exercise scene/1....10/target-.png", counterAt, kCounterZ);
    counterFrame->setScale(0);
    counterDigit = addSprite(counterFrame, digitImage(0), kDigitAt, kDigitZ);

    m_popup.create(this);
    wellDonePopup = m_popup.popup();
    replayButton = m_popup.replayButton();
    nextButton = m_popup.nextButton();
}

void ExerciseScene::popCounter() {
    counterFrame->runAction(pop());
}

void ExerciseScene::showscore(int n) {
    if (counterDigit != nullptr) counterDigit->removeFromParent();
    counterDigit = addSprite(counterFrame, digitImage(n), kDigitAt, kDigitZ);
}

void ExerciseScene::countRepetition(int& count) {
    playEffect("sounds/count.mp3");
    ++count;
    showscore(count);
}

void ExerciseScene::startBreathing() {
    playLoop("sounds/Human Breath Sound.wav");
}

void ExerciseScene::completeExercise() {
    stopAllEffects();
    playEffect("sounds/level complete.wav");
    m_popup.show([this] { wellFun(); });
}

bool ExerciseScene::touchPopup(rt::Vec2 point) {
    if (!popupReady) return false;
    if (m_popup.hitsReplay(point)) {
        leave([this] { return replayScene(); }, Transition::Direct, kWithClick);
        return true;
    }
    if (m_popup.hitsNext(point)) {
        leave([this] { return nextScene(); }, nextTransition(), nextClicks());
        return true;
    }
    return false;
}

void ExerciseScene::onBackPressed() {
    stopAllEffects();
    leave([this] { return backScene(); }, Transition::Direct);
}

}  // namespace orv
