#pragma once

#include <memory>
#include <vector>

#include "game/kit/Countdown.h"
#include "game/kit/MiniGameFrame.h"
#include "game/kit/ProgressGauge.h"
#include "game/kit/SecondsClock.h"

namespace orv {

// The shooting range that ends level 2: boards slide in one at a time from the left or the
// right, each with a red spot at one of five places. A hit on the spot raises the gauge by 10;
// a hit beside it, or a board that leaves unshot, lowers it by 10. The game is won at once on
// the first event scored with the gauge at 90 or more, or when the gauge stands at 50 or more
// after 40 s; a lost game offers retry, and a retried game unlocks level 3 anyway.
class GunShootingMiniGame : public MiniGameFrame {
public:
    static constexpr const char* kClassName = "GunShootingMiniGame";
    static std::unique_ptr<rt::Scene> createScene() {
        return orv::createScene<GunShootingMiniGame>();
    }

    // Retries since the last range was created; the next range reads and clears it.
    static int gungameretrycount;

    bool init();
    Hint nextHint() const override;
    void createProgressBar();
    void moveProgressBarIn();
    void setPercentageZero() { gauge.setPercentageZero(); }
    void gameStart();

    void GenrateRandomBoard();
    void moveLeftBoardIn();
    void moveRightBoardIn();
    void moveLeftBoardOut();
    void moveRightBoardOut();
    void thisTouch() { setTouchEnabled(true); }

    void dartMoveAction(rt::Vec2 onBoard);
    void dartSetInItialPosition();
    void showFire();
    void hideFire();

    void setProgressBar(float amount, bool up);
    void settime();
    void hideBoards();
    void changescene();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* leftBoard = nullptr;
    rt::Sprite* rightBoard = nullptr;
    rt::Sprite* leftDot = nullptr;
    rt::Sprite* rightDot = nullptr;
    rt::Sprite* leftMark = nullptr;
    rt::Sprite* rightMark = nullptr;
    rt::Sprite* leftLowerZone = nullptr;
    rt::Sprite* leftUpperZone = nullptr;
    rt::Sprite* rightLowerZone = nullptr;
    rt::Sprite* rightUpperZone = nullptr;
    std::vector<rt::Vec2> dotSpots;
    rt::Sprite* gunSprite = nullptr;
    rt::Sprite* triggerSprite = nullptr;
    rt::Sprite* projectileSprite = nullptr;
    rt::Sprite* trayBar = nullptr;
    Countdown countdown;
    rt::Sprite* clockSprite = nullptr;
    SecondsClock clock;
    ProgressGauge gauge;
    rt::Sprite* gaugeMarkSprite = nullptr;
    bool gameRunning = false;
    bool boardShot = false;
    int shotBoard = 0;

    int secondsLeft() const { return clock.secondsLeft(); }

private:
    void startPressed() override;

    // The two boards differ only in their nodes and where they come from.
    struct Board {
        rt::Sprite* board;
        rt::Sprite* dot;
        rt::Sprite* mark;
        rt::Sprite* lowerZone;
        rt::Sprite* upperZone;
        Frac on;
        Frac off;
        int number;
    };
    Board left() const;
    Board right() const;
    void moveBoardIn(const Board& b);
    void moveBoardOut(const Board& b);
    // Whether the touch hit this board, and how; scores the shot when it did.
    bool shoot(const Board& b, rt::Vec2 world);
    // The game is over: nothing on the layer runs any more, and the result shows a second later.
    void endGame();
};

}  // namespace orv
