#pragma once

#include <functional>

#include "game/kit/GameLayer.h"
#include "game/kit/Popup.h"
#include "game/kit/ProgressGauge.h"

namespace orv {

// What every mini-game that ends a level is framed by: the start card whose button works once,
// the failure card with retry and the way on that a retried game offers, the card shown on a
// win, the race bar that fills while the child keeps up, and the star that spins in at the
// capture. A mini-game derives from it, builds these pieces where they belong among its own
// nodes, and says what its start, its way on and its ending do; the buttons, their motion and
// the retry rule are written here once.
class MiniGameFrame : public GameLayer {
public:
    // The rules of the failure card. A retried game (its counter above zero at creation)
    // clears the counter, shows the way-on button beside retry and raises "level" to
    // `unlockLevel` at once (0: nothing), so a child who keeps failing is never stuck.
    struct RetryRules {
        int* retryCount = nullptr;
        int unlockLevel = 0;
        // Registered class names: what retry builds (the game's own) and what the way on opens.
        const char* retryScene = nullptr;
        const char* wayOnScene = "SelectionScene";
        // Every effect, the game's loops among them, is silenced before the button's click, so
        // the click is heard on its own, and the way on runs `wayOnPressed` after the click.
        bool silenceBeforeClick = false;
    };

    bool started() const { return m_started; }
    Popup& startCard() { return m_startCard; }
    Popup& failureCard() { return m_failureCard; }
    Popup& winCard() { return m_winCard; }
    ProgressGauge& raceBar() { return m_raceBar; }

    rt::Sprite* startButton = nullptr;
    rt::Sprite* retryButton = nullptr;
    rt::Sprite* wayOnButton = nullptr;
    rt::Sprite* starSprite = nullptr;

    // The start button until the game starts, retry on the failure card; nothing while the game
    // is played (a race shows no hand).
    Hint nextHint() const override;

protected:
    // The start card with its button, growing in at once; the button nudges now and then.
    void addStartCard(const char* image);
    // The failure card, at scale 0 until `showFailureCard`, and the retry rule applied.
    void addFailureCard(const char* image, const RetryRules& rules);
    // The win card (no buttons), at scale 0.
    void addWinCard(const char* image);
    // The race bar at the top of the screen: its frame and the bar that fills left to right.
    void addRaceBar();
    // The capture star, invisible until `showCaptureStar`.
    void addCaptureStar();

    // The start, the retry and the way-on buttons; true when the touch pressed one of them.
    // Each answers only while its card is shown, and the start button only once.
    bool touchCards(rt::Vec2 point);
    // What the start button begins, after its click and with its card shrinking away.
    virtual void startPressed() = 0;
    // What the way on does before the game is left (a record of the level, say).
    virtual void wayOnPressed() {}
    // Retry or the way on is about to leave the game: the last word of its own sounds.
    virtual void beforeLeaving() {}

    void showFailureCard(float wait = 0);
    // After `wait` the win card grows in; `stay` seconds later `then` runs (the way out).
    void showWinCard(float wait, float stay, std::function<void()> then);
    // Fills the race bar over `seconds`; `full` runs once, when it is full.
    void startRace(float seconds, std::function<void()> full);
    // After `wait` the star appears, grows and spins for 2 s, then stands still.
    void showCaptureStar(float wait);

private:
    void retryPressed();
    void wayOnTapped();
    void spinStar();
    void stopStar();

    Popup m_startCard;
    Popup m_failureCard;
    Popup m_winCard;
    ProgressGauge m_raceBar;
    RetryRules m_rules;
    // The start card shrinks away for 0.2 s after the start; a second tap on it then must not
    // start a second game over the first.
    bool m_started = false;
};

}  // namespace orv
