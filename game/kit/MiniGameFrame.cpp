/*
 * Builds the cards, race bar and capture star of a mini-game and turns taps on the cards into
 * starts, retries and exits. Each add method must run before the show or start method of its
 * piece, because creation fills the pointers they use. Taps come in through touchCards(), which
 * runs the game's virtual hooks and then leave(). The retry count lives outside the instance:
 * retryPressed() raises it, and addFailureCard() in the next game reads and clears it through
 * RetryRule.
 */
#include "game/kit/MiniGameFrame.h"

#include "game/kit/Motions.h"
#include "game/kit/RetryRule.h"

namespace orv {

namespace {

constexpr const char* kStartButton = "ambulanceminigame/splash/first/2.png";
constexpr const char* kRetryButton = "ambulanceminigame/splash/2.png";
constexpr const char* kWayOnButton = "ambulanceminigame/splash/3.png";
constexpr rt::Vec2 kStartAt{215, 93};
// Alone on the card; the retry rule moves it aside when the way on shows.
constexpr rt::Vec2 kRetryAt{230, 96};
constexpr rt::Vec2 kWayOnAt{88, 96};
constexpr float kShrink = 0.2f;

constexpr rt::Vec2 kRaceFillAt{314, 843};
constexpr int kRaceBarZ = 10;
constexpr NodeRow kRaceBarFrame{
    .image = "ambulanceminigame/button/5.png", .at = {314, 842}, .z = kRaceBarZ};

// Over everything, invisible until the capture.
constexpr NodeRow kCaptureStar{.member = &MiniGameFrame::starSprite,
                               .image = "common/star.png",
                               .at = {150, 700},
                               .z = 100,
                               .opacity = 0};
constexpr float kStarScale = 0.2f;
constexpr float kStarTurn = 0.7f;
constexpr float kStarSpinsFor = 2;

}  // namespace

void MiniGameFrame::addStartCard(const char* image) {
    m_startCard.create(
        this, {.image = image,
               .buttons = {{.member = &startButton, .image = kStartButton, .at = kStartAt}}});
    m_startCard.growIn();
    startButton->runAction(bump());
}

void MiniGameFrame::addFailureCard(const char* image, const RetryRules& rules) {
    // Kept for taps that come much later. Only the counter's address is copied, so the counter
    // must outlive this game.
    m_rules = rules;
    // The order matters: touchCards() knows retry as button 0 and the way on as button 1.
    m_failureCard.create(
        this,
        {.image = image,
         .buttons = {
             {.member = &retryButton, .image = kRetryButton, .at = kRetryAt},
             {.member = &wayOnButton, .image = kWayOnButton, .at = kWayOnAt, .visible = false}}});
    retryButton->runAction(bump());
    // Without a counter the way on is left hidden and `unlockLevel` is not applied. With a count
    // above zero, retry moves from x 230 to 356 and the way on shows at 88.
    if (m_rules.retryCount != nullptr)
        RetryRule::onCreate(*m_rules.retryCount, retryButton, wayOnButton, m_rules.unlockLevel);
}

void MiniGameFrame::addWinCard(const char* image) {
    m_winCard.create(this, {.image = image, .buttons = {}});
}

void MiniGameFrame::addRaceBar() {
    addNode(kRaceBarFrame);
    m_raceBar.create(this, {.frameImage = "",
                            .fillImage = "ambulanceminigame/button/4.png",
                            .offScreen = kRaceFillAt,
                            .onScreen = kRaceFillAt,
                            .z = kRaceBarZ,
                            .barChangeRate = {1, 0}});
}

void MiniGameFrame::addCaptureStar() {
    addNode(kCaptureStar);
}

bool MiniGameFrame::touchCards(rt::Vec2 point) {
    // Once the game is being left, another tap must not count a second retry or run the hooks
    // again.
    if (isLeaving()) return false;
    bool pressed = false;
    if (!m_started && m_startCard.hits(0, point)) {
        m_started = true;
        playClick();
        m_startCard.shrink(kShrink);
        startPressed();
        pressed = true;
    }
    if (m_failureCard.hits(0, point)) {
        retryPressed();
        return true;
    }
    if (m_failureCard.hits(1, point)) {
        wayOnTapped();
        return true;
    }
    return pressed;
}

void MiniGameFrame::retryPressed() {
    if (m_rules.silenceBeforeClick) audio().stopAllEffects();
    // The click comes before the game's loops stop.
    playClick();
    m_failureCard.shrink(kShrink);
    // Counted before leave(), so that the next game finds the count above zero.
    if (m_rules.retryCount != nullptr) RetryRule::retried(*m_rules.retryCount);
    beforeLeaving();
    if (m_rules.retryScene != nullptr) leave(m_rules.retryScene, Transition::Fade);
}

void MiniGameFrame::wayOnTapped() {
    if (m_rules.silenceBeforeClick) {
        audio().stopAllEffects();
        playClick();
        wayOnPressed();
        beforeLeaving();
        leave(m_rules.wayOnScene, Transition::Fade);
        return;
    }
    wayOnPressed();
    beforeLeaving();
    leave(m_rules.wayOnScene, Transition::Fade, kWithClick);
}

void MiniGameFrame::showFailureCard(float wait) {
    m_failureCard.growIn(1.0f, wait);
}

void MiniGameFrame::showWinCard(float wait, float stay, std::function<void()> then) {
    // With `wait` 0.5 and `stay` 2, `then` runs 3.5 s after the call, as growIn() takes its
    // default 1 s between them.
    m_winCard.card()->runAction(
        rt::seq(rt::delay(wait), growIn(), rt::delay(stay), rt::call(std::move(then))));
}

void MiniGameFrame::startRace(float seconds, std::function<void()> full) {
    m_raceBar.onFull(std::move(full));
    m_raceBar.fillOver(seconds);
}

void MiniGameFrame::showCaptureStar(float wait) {
    starSprite->runAction(
        rt::seq(rt::delay(wait), rt::fadeIn(0), rt::call([this] { spinStar(); })));
}

void MiniGameFrame::spinStar() {
    // These three actions run side by side. The star's row leaves its scale at 1, so this one
    // brings it down to 0.2.
    starSprite->runAction(rt::easeBounceOut(rt::scaleTo(kStarTurn, kStarScale)));
    starSprite->runAction(spin(kStarTurn));
    starSprite->runAction(rt::seq(rt::delay(kStarSpinsFor), rt::call([this] { stopStar(); })));
}

void MiniGameFrame::stopStar() {
    // Two seconds at 0.7 s a turn is about 2.9 turns, so the star stops at a slant and has to be
    // set upright. The scaling ended at 0.7 s and is not cut short.
    starSprite->stopAllActions();
    starSprite->setRotation(0);
}

Hint MiniGameFrame::nextHint() const {
    // The card still counts as shown while it shrinks, so `m_started` is what drops this hint at
    // the tap.
    if (!m_started && m_startCard.isShown()) return Hint::tap(startButton);
    if (m_failureCard.isShown()) return Hint::tap(retryButton);
    return Hint::none();
}

}  // namespace orv
