/*
 * Runs a timed race in which the runners keep their places and the scenery moves. init() builds
 * the nodes with all three flags down; startPressed() starts the countdown, which ends in
 * gameStart(), and that raises the flags and starts the race timer and update(). Each frame
 * update() tests the gap boxes against both runners and then scrolls. A gap makes the thief jump,
 * but sends the girl into fall() unless a tap has lowered girlGapCheck. fall() and
 * MiniGameCompleted() both pause the layer and call freezeRunners().
 */
#include "game/level4/JumpingMiniGame.h"

#include "game/kit/GrownUpSettings.h"
#include "game/kit/Motions.h"
#include "game/kit/Progress.h"
#include "runtime/app/Director.h"

namespace orv {

namespace {

constexpr float kScroll = 7;
// Worked out in floats: 7 * 2 / 3 gives about 4.67 units a frame, not 4.
constexpr float kGentleScroll = kScroll * 2 / 3;
constexpr float kPlatformY = 0.406458f;
constexpr float kGroundY = 0.128125f;
// Platform 1 comes 30 units after the end of platform 0; platform 0 comes back 60 units before
// the end of platform 1, over it, so the gap at the head of one meets the tail of the other.
constexpr float kSeam = 30;
constexpr float kOverlap = 60;
constexpr float kJumpLock = 0.3f;
// Longer than the 0.3 s of the jump picture, so she has another 0.1 s over a gap after the running
// picture is back.
constexpr float kJumpShield = 0.4f;
constexpr float kRaceSeconds = 15;
constexpr int kNextLevel = 5;
constexpr float kRunFrameDelay = 0.07f;

constexpr const char* kRoofImages[2] = {"jumpingminigame/ok1.png", "jumpingminigame/ok2.png"};
// In each roof's space.
constexpr Frac kGaps[2][3] = {
    {frac(0.057813f, 0.192917f), frac(0.48125f, 0.18875f), frac(0.940625f, 0.188542f)},
    {frac(-0.023438f, 0.192917f), frac(0.676562f, 0.18875f), frac(1.339062f, 0.188542f)}};

// The runners run on the spot from their atlases' first frames; the jump pictures stand in for
// them while they jump.
constexpr NodeRow kRunners[] = {
    {.member = &JumpingMiniGame::backgroundSprite,
     .image = "jumpingminigame/bg2.png",
     .at = frac(0.332812f, 0.591667f)},
    {.member = &JumpingMiniGame::thiefRunner,
     .frame = "t1.png",
     .atlas = "jumpingminigame/thief/theifrun.plist",
     .at = frac(0.643124f, 0.497917f)},
    {.member = &JumpingMiniGame::thiefJumpSprite,
     .image = "jumpingminigame/thief/jump.png",
     .at = frac(0.643124f, 0.535417f),
     .opacity = 0},
    {.member = &JumpingMiniGame::girlRunner,
     .frame = "g1.png",
     .atlas = "jumpingminigame/girl/girlrun.plist",
     .at = frac(0.427499f, 0.497917f)},
    {.member = &JumpingMiniGame::girlJumpSprite,
     .image = "jumpingminigame/girl/girl-jump.png",
     .at = frac(0.423437f, 0.535417f),
     .opacity = 0},
};

// Two strips of street, end to end, and the jump button over them.
constexpr NodeRow kStreet[] = {
    {.member = &JumpingMiniGame::groundA,
     .image = "jumpingminigame/bg.png",
     .at = frac(-0.001563f, kGroundY),
     .anchor = {0, 0.5f}},
    {.member = &JumpingMiniGame::groundB,
     .image = "jumpingminigame/bg.png",
     .at = frac(-0.001563f, kGroundY),
     .anchor = {0, 0.5f}},
    {.member = &JumpingMiniGame::jumpButton,
     .image = "jumpingminigame/jump.png",
     .at = frac(0.5f, 0.101042f)},
};

void setX(rt::Node* n, float x) {
    n->setPosition(x, n->position().y);
}

// Roofs and street strips are anchored at their left edge, so this is where they end.
float rightEnd(const rt::Node* n) {
    return n->position().x + n->contentSize().width;
}

// For 0.3 s the jump picture stands in for the running one.
void showForJump(rt::Node* running, rt::Node* jumping) {
    // Fades of zero length switch the pictures at once. Both sequences wait equally long, so one
    // picture takes over exactly when the other goes.
    running->runAction(rt::seq(rt::fadeOut(0), rt::delay(kJumpLock), rt::fadeIn(0)));
    jumping->runAction(rt::seq(rt::fadeIn(0), rt::delay(kJumpLock), rt::fadeOut(0)));
}

}  // namespace

bool JumpingMiniGame::init() {
    if (!initLayer()) return false;
    addNodes(kRunners);
    // The roofs, each with the three hidden boxes of its gaps, drawn over the runners.
    for (std::size_t p = 0; p < platforms.size(); ++p) {
        addNode({.member = &platforms[p],
                 .image = kRoofImages[p],
                 .at = frac(-0.189063f, kPlatformY),
                 .anchor = {0, 0.5f}});
        // Boxes 0 to 2 belong to the first roof and 3 to 5 to the second: p = 1 and g = 2 gives 5.
        // As children of the roof they scroll along with it.
        for (std::size_t g = 0; g < 3; ++g)
            addNode({.member = &gapBoxes[3 * p + g],
                     .image = "jumpingminigame/space.png",
                     .parent = &platforms[p],
                     .at = kGaps[p][g],
                     .visible = false});
    }
    addNodes(kStreet);
    // The loop placed both roofs at the same x, so the second is moved behind the first here: if
    // the first ends at 900, the second starts at 930. The street strips follow without a gap.
    setX(platforms[1], rightEnd(platforms[0]) + kSeam);
    setX(groundB, rightEnd(groundA));
    countdown.create(this);

    addStartCard("jumpingminigame/run-game.png");
    addFailureCard(
        "jumpingminigame/fail.png",
        {.retryCount = &jumpgameretrycount, .unlockLevel = kNextLevel, .retryScene = kClassName});
    addWinCard("ambulanceminigame/splash/busted.png");
    addRaceBar();
    raceTimer = raceBar().timer();
    addCaptureStar();

    thiefGapCheck = false;
    girlGapCheck = false;
    // Keeps presses on the jump button without effect while the start card and the countdown are
    // showing.
    jumpEnabled = false;
    // Read once when the scene is built, so a change of the setting counts from the next time the
    // game is entered.
    scroll = GrownUpSettings::current().gentle ? kGentleScroll : kScroll;
    enableTouchAndBack();
    return true;
}

void JumpingMiniGame::gameStart() {
    thiefGapCheck = true;
    girlGapCheck = true;
    jumpEnabled = true;
    thiefRunner->runAction(rt::forever(Animation("t%d.png", 6, kRunFrameDelay)));
    girlRunner->runAction(rt::forever(Animation("g%d.png", 6, kRunFrameDelay)));
    startRace(kRaceSeconds, [this] { MiniGameCompleted(); });
    // Scrolling and gap checks begin only now, so nothing can go wrong for the child during the
    // countdown.
    scheduleUpdate();
}

void JumpingMiniGame::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (!jumpEnabled || !jumpButton->boundingBox().containsPoint(touchPoint(touches))) return;
    playEffect("sounds/jump.mp3");
    // With the check lowered, update() lets gaps pass under her. The two timed calls below raise
    // jumpEnabled after 0.3 s and this flag after 0.4 s.
    girlGapCheck = false;
    jumpEnabled = false;
    jumpButton->runAction(rt::seq(rt::easeBounceOut(rt::scaleTo(0.1f, 0.8f)),
                                  rt::easeBounceOut(rt::scaleTo(0.1f, 1.0f))));
    showForJump(girlRunner, girlJumpSprite);
    runAction(rt::seq(rt::delay(kJumpLock), rt::call([this] { setJumpBtnFlag(); })));
    runAction(rt::seq(rt::delay(kJumpShield), rt::call([this] { setGirlColliderFlag(); })));
}

void JumpingMiniGame::onTouchesEnded(const std::vector<rt::Touch*>& touches) {
    // The cards answer when the finger lifts, while the jump button answers as soon as it is
    // pressed.
    touchCards(touchPoint(touches));
}

void JumpingMiniGame::startPressed() {
    countdown.start(this, [this] { gameStart(); });
}

void JumpingMiniGame::update(float /*dt*/) {
    for (rt::Sprite* box : gapBoxes) {
        const rt::Node* platform = box->parent();
        // The boxes lie in the roof's space and the runners in the layer's, so the runner's centre
        // is converted first: with the roof's left edge at -200, a runner at x 400 is at 600 on
        // the roof.
        if (thiefGapCheck && box->boundingBox().containsPoint(
                                 platform->convertToNodeSpace(thiefRunner->position()))) {
            theifJumpFunc();
            // Lowered so that the gap still under him in the next frames does not start the jump
            // again; theifJumpFunc() has it raised after 0.5 s.
            thiefGapCheck = false;
        }
        // fall() lowers girlGapCheck through freezeRunners(), so the boxes left in this loop
        // cannot cause a second fall.
        if (girlGapCheck &&
            box->boundingBox().containsPoint(platform->convertToNodeSpace(girlRunner->position())))
            fall();
    }

    for (rt::Sprite* platform : platforms) setX(platform, platform->position().x - scroll);
    rt::Sprite* p0 = platforms[0];
    rt::Sprite* p1 = platforms[1];
    // A roof that has left the screen on the left goes behind the other one. If the other ends at
    // 800, the first roof returns at 740 and the second at 830.
    if (rightEnd(p0) <= 0) p0->setPosition(rightEnd(p1) - kOverlap, kPlatformY * winSize().height);
    if (rightEnd(p1) <= 0) p1->setPosition(rightEnd(p0) + kSeam, kPlatformY * winSize().height);

    setX(groundA, groundA->position().x - scroll);
    setX(groundB, groundB->position().x - scroll);
    // The strips take turns in the same way but meet edge to edge, so the street shows no break.
    if (rightEnd(groundA) <= 0)
        groundA->setPosition(rightEnd(groundB), kGroundY * winSize().height);
    if (rightEnd(groundB) <= 0)
        groundB->setPosition(rightEnd(groundA), kGroundY * winSize().height);
}

void JumpingMiniGame::fall() {
    playEffect("sounds/game over.wav");
    // Holds the scrolling and the flag call-backs still pending on the layer.
    pause();
    jumpEnabled = false;
    // These actions belong to the nodes and not to the layer, so each node is stopped by itself,
    // the race timer included. It has to happen before her tumble starts below, or the tumble
    // would be stopped too.
    for (rt::Node* n : {static_cast<rt::Node*>(girlRunner), static_cast<rt::Node*>(thiefRunner),
                        static_cast<rt::Node*>(thiefJumpSprite),
                        static_cast<rt::Node*>(girlJumpSprite), static_cast<rt::Node*>(raceTimer)})
        n->stopAllActions();
    showFailureCard(1.0f);
    const rt::Vec2 at = girlRunner->position();
    girlRunner->runAction(
        rt::spawn(rt::easeSineOut(rt::moveTo(1.0f, {at.x, at.y - 150})), rt::rotateTo(1.0f, 90)));
    freezeRunners();
}

void JumpingMiniGame::freezeRunners() {
    // A jump stopped halfway leaves the running picture at opacity 0 and the jump picture showing,
    // so all four are set by hand.
    girlJumpSprite->setOpacity(0);
    girlRunner->setOpacity(255);
    thiefJumpSprite->setOpacity(0);
    thiefRunner->setOpacity(255);
    thiefGapCheck = false;
    girlGapCheck = false;
    jumpEnabled = false;
}

void JumpingMiniGame::theifJumpFunc() {
    showForJump(thiefRunner, thiefJumpSprite);
    // The 0.5 s outlasts his 0.3 s jump, so he is running again before the next gap can make him
    // jump.
    runAction(rt::seq(rt::delay(0.5f), rt::call([this] { setTheifCollideFlag(); })));
}

void JumpingMiniGame::MiniGameCompleted() {
    // Recorded before the closing animation, so the level stays unlocked even if the child goes
    // back while it plays.
    Progress::raiseLevel(kNextLevel);
    pause();
    for (rt::Node* n :
         {static_cast<rt::Node*>(girlRunner), static_cast<rt::Node*>(thiefRunner),
          static_cast<rt::Node*>(thiefJumpSprite), static_cast<rt::Node*>(girlJumpSprite)})
        n->stopAllActions();
    freezeRunners();
    thiefRunner->runAction(rt::rotateTo(1.0f, 20));
    const rt::Vec2 at = girlRunner->position();
    // The sound hangs on her own sequence because the layer is paused; it comes when she has moved
    // 80 units and reached the thief.
    girlRunner->runAction(rt::seq(rt::easeBackInOut(rt::moveTo(1.0f, {at.x + 80, at.y})),
                                  rt::call([this] { playpunchsound(); })));
    showCaptureStar(2.0f);
    showWinCard(1.0f, 4.0f, [this] { changescene(); });
}

void JumpingMiniGame::playpunchsound() {
    playEffect("sounds/punch.mp3");
}

void JumpingMiniGame::changescene() {
    leave("SelectionScene", Transition::Direct);
}

void JumpingMiniGame::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

}  // namespace orv
