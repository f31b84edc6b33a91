/*
 * Runs a timed target game in which one board at a time slides in, waits to be shot and slides out
 * again. The start card leads through startPressed and the countdown to gameStart, which draws the
 * first board and starts the clock. From there the boards keep themselves going: moveBoardIn times
 * the exit, shoot replaces it with an earlier one, and moveBoardOut charges an unshot board and
 * has the next one drawn. setProgressBar or settime finishes the game through endGame, and
 * hideBoards then reads the gauge to choose between failure and win.
 */
#include "game/level2/GunShootingMiniGame.h"

#include <cmath>

#include "game/kit/GameRandom.h"
#include "game/kit/Motions.h"
#include "game/kit/Progress.h"

namespace orv {

int GunShootingMiniGame::gungameretrycount = 0;

namespace {

constexpr int kUnlockedLevel = 3;
constexpr float kStep = 10;
constexpr float kWinFrom = 90;
constexpr float kPassFrom = 50;
// Of the numbers 0 to 98, 50 are even and 49 odd, so the left board comes up a shade more often.
// By remainder of 5, the first four spots have 20 numbers each and the last has 19.
constexpr int kBoardDraw = 99;
constexpr float kMarkAboveSpot = 30;
constexpr Frac kLeftOn{0.498437f, 0.645833f};
constexpr Frac kLeftOff{-0.498437f, 0.645833f};
constexpr Frac kRightOn{0.534375f, 0.645833f};
constexpr Frac kRightOff{1.534375f, 0.645833f};
constexpr Frac kDartHome{0.103124f, 0.325f};
constexpr float kGunY = 0.188542f;
// Places in the board's own space: a middle one, then left, right, below and above it. moveBoardIn
// draws the index with a literal 5, which has to change together with the number of entries.
constexpr Frac kSpots[5] = {{0.157812f, 0.2125f},
                            {0.115625f, 0.2125f},
                            {0.198437f, 0.2125f},
                            {0.159375f, 0.177083f},
                            {0.159375f, 0.258333f}};

// The boards wait off the screen on either side, each with its spot, its mark and the hidden
// boxes of its face and rod; the gun holds the dart under it.
constexpr NodeRow kNodes[] = {
    {.member = &GunShootingMiniGame::backgroundSprite,
     .image = "gunshootingminigame/bg.png",
     .at = frac(0.5f, 0.5f)},
    {.member = &GunShootingMiniGame::leftBoard,
     .image = "gunshootingminigame/1.png",
     .at = kLeftOff},
    {.member = &GunShootingMiniGame::leftDot,
     .image = "gunshootingminigame/dot.png",
     .parent = &GunShootingMiniGame::leftBoard,
     .z = 200,
     .scale = 0.7f},
    {.member = &GunShootingMiniGame::leftMark,
     .image = "gunshootingminigame/dart.png",
     .parent = &GunShootingMiniGame::leftBoard,
     .z = 200,
     .visible = false,
     .scale = 0.2f},
    {.member = &GunShootingMiniGame::rightBoard,
     .image = "gunshootingminigame/2.png",
     .at = kRightOff},
    {.member = &GunShootingMiniGame::rightDot,
     .image = "gunshootingminigame/dot.png",
     .parent = &GunShootingMiniGame::rightBoard,
     .z = 200,
     .scale = 0.7f},
    {.member = &GunShootingMiniGame::rightMark,
     .image = "gunshootingminigame/dart.png",
     .parent = &GunShootingMiniGame::rightBoard,
     .z = 200,
     .visible = false,
     .scale = 0.2f},
    {.member = &GunShootingMiniGame::trayBar,
     .image = "gunshootingminigame/progressbar/4.png",
     .at = frac(0.889063f, 0.060416f)},
    {.image = "gunshootingminigame/fire.png",
     .parent = &GunShootingMiniGame::trayBar,
     .at = frac(0.030625f, 0.046874f)},
    {.image = "gunshootingminigame/fire.png",
     .parent = &GunShootingMiniGame::trayBar,
     .at = frac(0.070625f, 0.046874f)},
    {.image = "gunshootingminigame/fire.png",
     .parent = &GunShootingMiniGame::trayBar,
     .at = frac(0.110625f, 0.046874f)},
    {.image = "gunshootingminigame/fire.png",
     .parent = &GunShootingMiniGame::trayBar,
     .at = frac(0.150625f, 0.046874f)},
    {.member = &GunShootingMiniGame::gunSprite,
     .image = "gunshootingminigame/gun.png",
     .at = frac(0.514063f, kGunY)},
    {.member = &GunShootingMiniGame::projectileSprite,
     .image = "gunshootingminigame/dart.png",
     .parent = &GunShootingMiniGame::gunSprite,
     .at = kDartHome,
     .z = -1},
    {.member = &GunShootingMiniGame::triggerSprite,
     .image = "gunshootingminigame/triger.png",
     .parent = &GunShootingMiniGame::gunSprite,
     .at = frac(0.104687f, 0.130208f)},
    // Hidden boxes without a picture: the board and its rod around the spot.
    {.member = &GunShootingMiniGame::leftLowerZone,
     .size = {130, 140},
     .parent = &GunShootingMiniGame::leftBoard,
     .at = frac(0.159897f, 0.203645f),
     .z = 120,
     .visible = false},
    {.member = &GunShootingMiniGame::leftUpperZone,
     .size = {30, 70},
     .parent = &GunShootingMiniGame::leftBoard,
     .at = frac(0.156772f, 0.311978f),
     .z = 120,
     .visible = false},
    {.member = &GunShootingMiniGame::rightLowerZone,
     .size = {127, 145},
     .parent = &GunShootingMiniGame::rightBoard,
     .at = frac(0.119272f, 0.204895f),
     .z = 120,
     .visible = false},
    {.member = &GunShootingMiniGame::rightUpperZone,
     .size = {30, 70},
     .parent = &GunShootingMiniGame::rightBoard,
     .at = frac(0.119272f, 0.320311f),
     .z = 120,
     .visible = false},
    {.member = &GunShootingMiniGame::clockSprite,
     .image = "gunshootingminigame/clock.png",
     .at = {506, 825},
     .z = 5},
};

}  // namespace

bool GunShootingMiniGame::init() {
    if (!initLayer()) return false;
    addNodes(kNodes);
    for (Frac spot : kSpots) dotSpots.push_back(rel(spot.fx, spot.fy));
    countdown.create(this);

    addStartCard("gunshootingminigame/gun-game.png");
    addFailureCard("gunshootingminigame/failed.png", {.retryCount = &gungameretrycount,
                                                      .unlockLevel = kUnlockedLevel,
                                                      .retryScene = kClassName});
    addWinCard("gunshootingminigame/passed.png");
    clock.create(this,
                 {.at = {430, 810}, .z = 5, .scale = 1.5f, .anchor = {0, 0.5f}, .seconds = 40});
    createProgressBar();

    // Touches are on before the game starts because the start card needs them; gameRunning keeps
    // them from shooting until the countdown is over.
    enableTouchAndBack();
    gameRunning = false;
    boardShot = false;
    shotBoard = 0;
    return true;
}

void GunShootingMiniGame::createProgressBar() {
    gauge.create(this, {.frameImage = "gunshootingminigame/progressbar/1.png",
                        .fillImage = "gunshootingminigame/progressbar/2.png",
                        .offScreen = rel(-1.950521f, 0.225521f),
                        .onScreen = rel(0.084896f, 0.225521f),
                        .z = 50,
                        .fillOffset = rel(0.045313f, 0.204167f)});
    // The mark hangs on the gauge's timer, so gauge.create has to run first, and the mark then
    // travels with the bar.
    addNode({.member = &GunShootingMiniGame::gaugeMarkSprite,
             .image = "gunshootingminigame/progressbar/3.png",
             .parent = gauge.timer(),
             .at = {0, 170},
             .z = 50});
}

void GunShootingMiniGame::moveProgressBarIn() {
    gauge.moveProgressBarIn(0, true);
}

void GunShootingMiniGame::onTouchesEnded(const std::vector<rt::Touch*>& touches) {
    touchCards(touchPoint(touches));
}

void GunShootingMiniGame::startPressed() {
    moveProgressBarIn();
    countdown.start(this, [this] { gameStart(); });
}

void GunShootingMiniGame::gameStart() {
    boardShot = false;
    gameRunning = true;
    GenrateRandomBoard();
    clock.start(this, [this] { settime(); });
}

GunShootingMiniGame::Board GunShootingMiniGame::left() const {
    return {leftBoard, leftDot, leftMark, leftLowerZone, leftUpperZone, kLeftOn, kLeftOff, 1};
}

GunShootingMiniGame::Board GunShootingMiniGame::right() const {
    return {rightBoard,     rightDot, rightMark, rightLowerZone,
            rightUpperZone, kRightOn, kRightOff, 2};
}

void GunShootingMiniGame::GenrateRandomBoard() {
    if (drawBelow(kBoardDraw) % 2 == 0)
        moveLeftBoardIn();
    else
        moveRightBoardIn();
}

void GunShootingMiniGame::moveLeftBoardIn() {
    moveBoardIn(left());
}
void GunShootingMiniGame::moveRightBoardIn() {
    moveBoardIn(right());
}
void GunShootingMiniGame::moveLeftBoardOut() {
    moveBoardOut(left());
}
void GunShootingMiniGame::moveRightBoardOut() {
    moveBoardOut(right());
}

void GunShootingMiniGame::moveBoardIn(const Board& b) {
    const rt::Vec2 spot = dotSpots[static_cast<std::size_t>(drawBelow(kBoardDraw) % 5)];
    b.dot->setPosition(spot);
    b.mark->setPosition({spot.x, spot.y + kMarkAboveSpot});
    b.board->runAction(rt::easeBackOut(rt::moveTo(0.5f, rel(b.on.fx, b.on.fy))));
    // After an earlier board, touches are off until this one has arrived at 0.5 s. If nobody
    // shoots it, it leaves at 2.0 s and the next one starts in at 3.0 s.
    runAction(rt::seq(rt::delay(0.5f), rt::call([this] { thisTouch(); })));
    // b refers to a temporary made by left() or right() that is gone when the timer fires, so the
    // callback keeps only the side.
    const bool isLeft = b.number == 1;
    b.board->runAction(rt::seq(rt::delay(2.0f), rt::call([this, isLeft] {
                                   if (isLeft)
                                       moveLeftBoardOut();
                                   else
                                       moveRightBoardOut();
                               })));
}

void GunShootingMiniGame::moveBoardOut(const Board& b) {
    // shoot has already scored a board that was hit, so the flag is used up here instead of
    // charging that board again; a board that leaves unshot costs 10.
    if (boardShot)
        boardShot = false;
    else
        setProgressBar(kStep, false);
    // A win on that last board has already ended the game: nothing more may move.
    if (!gameRunning) return;
    setTouchEnabled(false);
    b.board->runAction(rt::easeBackIn(rt::moveTo(0.5f, rel(b.off.fx, b.off.fy))));
    runAction(rt::seq(rt::delay(1.0f), rt::call([this] { GenrateRandomBoard(); })));
}

void GunShootingMiniGame::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (!gameRunning) return;
    const rt::Vec2 p = touchPoint(touches);
    if (shoot(left(), p)) return;
    shoot(right(), p);
}

bool GunShootingMiniGame::shoot(const Board& b, rt::Vec2 world) {
    const bool good = hitTest(b.dot, world);
    // Only the dot earns points, while the two hidden boxes make the board and its rod count as a
    // bad shot. A touch outside all three is no shot and costs nothing by itself.
    if (!good && !hitTest(b.lowerZone, world) && !hitTest(b.upperZone, world)) return false;
    const rt::Vec2 onBoard = b.board->convertToNodeSpace(world);
    playEffect("sounds/Swoosh.wav");
    boardShot = true;
    // Set before dartMoveAction, which reads it to find the board.
    shotBoard = b.number;
    dartMoveAction(onBoard);
    if (!good) b.mark->setPosition(onBoard);
    // The recoil starts from wherever the gun is, but its way back ends at the fixed kGunY, so
    // repeated shots cannot make the gun drift down.
    const rt::Vec2 gun = gunSprite->position();
    gunSprite->runAction(
        rt::seq(rt::easeBackOut(rt::moveTo(0.2f, {gun.x, gun.y - 20})),
                rt::easeBackIn(rt::moveTo(0.2f, {gun.x, kGunY * winSize().height}))));
    // Cancels the board's own exit and, if it is still coming in, the rest of its entry.
    b.board->stopAllActions();
    setTouchEnabled(false);
    setProgressBar(kStep, good);
    if (good)
        b.dot->runAction(rt::seq(rt::easeBounceOut(rt::scaleTo(0.2f, 1.0f)),
                                 rt::easeBounceOut(rt::scaleTo(0.2f, 0.7f))));
    if (!gameRunning) return true;
    const bool isLeft = b.number == 1;
    // Counting from the shot, the board leaves at 0.5 s, just as the dart lands, and the next one
    // is drawn at 1.5 s.
    runAction(rt::seq(rt::delay(0.5f), rt::call([this, isLeft] {
                          if (isLeft)
                              moveLeftBoardOut();
                          else
                              moveRightBoardOut();
                      })));
    return true;
}

void GunShootingMiniGame::dartMoveAction(rt::Vec2 onBoard) {
    const rt::Node* board = shotBoard == 1 ? leftBoard : rightBoard;
    // The dart is a child of the gun, so the target goes from board space to world space and then
    // into the gun's. It is fixed at launch, and the flight does not follow a board that moves
    // later.
    const rt::Vec2 end = gunSprite->convertToNodeSpace(board->convertToWorldSpace(onBoard));
    projectileSprite->runAction(
        rt::bezierTo(0.5f, rel(0.103124f, 0.394792f), rel(0.103124f, 1.097083f), end));
    // Runs alongside the curve and lasts the same 0.5 s, so the flight is over when the callback
    // puts the dart back under the gun.
    projectileSprite->runAction(
        rt::seq(rt::scaleTo(0.5f, 0.1f), rt::call([this] { dartSetInItialPosition(); })));
}

void GunShootingMiniGame::dartSetInItialPosition() {
    projectileSprite->setScale(1.0f);
    projectileSprite->setPosition(rel(kDartHome.fx, kDartHome.fy));
    showFire();
}

void GunShootingMiniGame::showFire() {
    if (shotBoard == 1) leftMark->setVisible(true);
    if (shotBoard == 2) rightMark->setVisible(true);
    // The mark shows for the 0.5 s in which the board slides out, and is gone another 0.5 s before
    // the next board comes in.
    runAction(rt::seq(rt::delay(0.5f), rt::call([this] { hideFire(); })));
}

void GunShootingMiniGame::hideFire() {
    leftMark->setVisible(false);
    rightMark->setVisible(false);
}

void GunShootingMiniGame::setProgressBar(float amount, bool up) {
    const float p = gauge.percentage();
    // With the gauge at 80, a hit starts the step to 90 and play goes on, since p is still 80. The
    // next event, even a bad shot, then reads 90 and ends the game as a win.
    if (p < 100) gauge.stepOver(up ? amount : -amount, 0.5f);
    // The step has only just begun: the test reads the gauge as it stood before this event.
    if (p < kWinFrom) return;
    endGame();
    // Has to follow endGame, which stops the step begun above; a step still running would pull the
    // gauge off 100, the value hideBoards judges.
    gauge.timer()->setPercentage(100);
}

// The clock counts the seconds on its label; this is its last tick, at 0.
void GunShootingMiniGame::settime() {
    unscheduleAllCallbacks();
    endGame();
}

void GunShootingMiniGame::endGame() {
    // The flag blocks shots and later exits, stopAllActions drops the draw or exit still waiting
    // on the layer, and the boards lose their own slides and timers below.
    gameRunning = false;
    stopAllActions();
    pause();
    leftBoard->stopAllActions();
    rightBoard->stopAllActions();
    // A step cut off here counts only as far as it got: one from 40 towards 50 that is halted
    // halfway stays under kPassFrom and loses.
    gauge.timer()->stopAllActions();
    setTouchEnabled(false);
    // The layer is paused from here on, so the rest of the game runs on the background.
    backgroundSprite->runAction(rt::seq(rt::delay(1.0f), rt::call([this] { hideBoards(); })));
}

void GunShootingMiniGame::hideBoards() {
    leftBoard->setVisible(false);
    rightBoard->setVisible(false);
    if (gauge.percentage() < kPassFrom) {
        showFailureCard();
        // endGame turned touches off, and the failure card needs them back. The win path leaves
        // them off because it moves on by itself 1.3 s later.
        setTouchEnabled(true);
        return;
    }
    Progress::raiseLevel(kUnlockedLevel);
    winCard().growIn(1.0f);
    backgroundSprite->runAction(rt::seq(rt::delay(1.3f), rt::call([this] { changescene(); })));
}

void GunShootingMiniGame::changescene() {
    leave("SelectionScene", Transition::Fade);
}

void GunShootingMiniGame::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

// While the range runs, the dot of the board that is in (the hand waits while both are out).
Hint GunShootingMiniGame::nextHint() const {
    if (!gameRunning) return MiniGameFrame::nextHint();
    // The board that is in has its x close to its resting place, while the other is about a window
    // width off. With both out the distances are about 0.997 and 1.0 widths, so the left dot is
    // chosen.
    const float leftAway = std::abs(leftBoard->position().x - rel(kLeftOn.fx, kLeftOn.fy).x);
    const float rightAway = std::abs(rightBoard->position().x - rel(kRightOn.fx, kRightOn.fy).x);
    return Hint::tap(leftAway < rightAway ? leftDot : rightDot);
}

}  // namespace orv
