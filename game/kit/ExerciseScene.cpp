/*
 * Supplies the shared course of an exercise. Setup starts a countdown that ends in the concrete
 * class's gameStart; from there the subclass reports repetitions through countRepetition and
 * finishes with completeExercise. That shows the popup, whose end of animation sets popupReady,
 * and this flag switches both touches and hints over to the popup's buttons.
 */
#include "game/kit/ExerciseScene.h"

#include <string>

#include "game/kit/Motions.h"

namespace orv {

namespace {

// Fractions of the screen, turned into a point by rel: 0.647917 of a height of 960 is about 622.
constexpr rt::Vec2 kCountdownAt{0.5f, 0.647917f};
constexpr rt::Vec2 kDigitAt{36, 61};
constexpr int kDigitZ = 26;
constexpr int kCounterZ = 20;

std::string digitImage(int n) {
    return "exercise scene/1....10/" + std::to_string(n) + ".png";
}

}  // namespace

void ExerciseScene::addFaceDetails(std::initializer_list<FaceRow> rows, int z, float openPause) {
    for (const FaceRow& row : rows)
        addNode({.image = row.lidImage,
                 .parent = row.pose,
                 .at = row.lidAt,
                 .z = z,
                 .flipX = row.lidFlipped,
                 .motion = motion::blink(3, openPause)});
    // A second pass at the same z, so the hair is added after the lids.
    for (const FaceRow& row : rows)
        addNode({.image = row.hairImage,
                 .parent = row.pose,
                 .at = row.hairAt,
                 .z = z,
                 .flipX = row.hairFlipped});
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
    // gameStart is virtual and runs only when the countdown ends, by which time the counter and
    // popup made below exist.
    m_countdown.start(this, [this] { gameStart(); });

    addNode({.member = &ExerciseScene::counterFrame,
             .image = "exercise scene/1....10/target-.png",
             .at = counterAt,
             .z = kCounterZ,
             .scale = 0});
    // Needs counterFrame in place, since the digit is added as its child.
    showscore(0);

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
    // Kept in a local because the row holds only a pointer to its text, which must last until
    // addNode returns.
    const std::string image = digitImage(n);
    addNode({.member = &ExerciseScene::counterDigit,
             .image = image.c_str(),
             .parent = &ExerciseScene::counterFrame,
             .at = kDigitAt,
             .z = kDigitZ});
}

// The caller owns the count and it is raised before it is shown: a count of 5 becomes 6 and the
// counter shows 6.
void ExerciseScene::countRepetition(int& count) {
    playEffect("sounds/count.mp3");
    ++count;
    showscore(count);
}

void ExerciseScene::startBreathing() {
    playLoop("sounds/Human Breath Sound.wav");
}

void ExerciseScene::completeExercise() {
    // Must come before the fanfare, which it would otherwise cut off.
    stopAllEffects();
    playEffect("sounds/level complete.wav");
    m_popup.show([this] { wellFun(); });
}

// Until wellFun has run, touches fall through with false, so a popup still growing cannot be
// pressed.
bool ExerciseScene::touchPopup(rt::Vec2 point) {
    if (!popupReady) return false;
    if (m_popup.hitsReplay(point)) {
        leave(screenName(), Transition::Direct, kWithClick);
        return true;
    }
    if (m_popup.hitsNext(point)) {
        leave(nextName(), nextTransition(), nextClicks());
        return true;
    }
    return false;
}

void ExerciseScene::onBackPressed() {
    stopAllEffects();
    leave(backName(), Transition::Direct);
}

Hint ExerciseScene::nextHint() const {
    return popupReady ? Hint::tap(nextButton) : controlHint();
}

}  // namespace orv
