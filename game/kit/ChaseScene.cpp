/*
 * Runs the chase from its start card to the capture or game over. initChase builds the nodes and
 * the state, StartGameScene starts the timer and the chain of spawns, and update scrolls the road
 * and then tests the visible obstacles against the thief's sensor and the police car. A crash
 * passes through PaueGame, SpawnAmbulanceAgain and ResumeGame, with the layer and the timer paused
 * in between, and the last life also enters GameOver. When the timer runs out, MiniGameCompleted
 * plays the capture. An obstacle's visibility is the record of whether it is on the road.
 */
#include "game/kit/ChaseScene.h"

#include <algorithm>
#include <string>

#include "game/kit/GameRandom.h"
#include "game/kit/GrownUpSettings.h"
#include "game/kit/Motions.h"
#include "runtime/services/Log.h"

namespace orv {

namespace {

constexpr const char* kSiren = "sounds/Police.wav";
constexpr const char* kDrift = "sounds/drift.wav";
constexpr const char* kCrash = "sounds/Car Crash.wav";

constexpr std::array<rt::Vec2, 3> kPoliceLanePoints{{{179, 159}, {319, 157}, {472, 167}}};
// The same x values as kPoliceLanePoints, which also place the obstacles. If the two sets drift
// apart, an obstacle in the thief's lane may slip past its narrow sensor.
constexpr std::array<float, 3> kThiefLaneX{179, 319, 472};
constexpr rt::Size kSensorSize{40, 100};
constexpr rt::Vec2 kSensorAt{54, 334};
constexpr float kLaneTilt = 45;

// In the thief's space, ahead of it: what it sees there, it swerves round.
constexpr NodeRow kThiefSensor{.member = &ChaseScene::thiefSensor,
                               .size = kSensorSize,
                               .parent = &ChaseScene::thiefCar,
                               .at = kSensorAt,
                               .z = 20,
                               .visible = false};
constexpr NodeRow kLaneButtons[] = {
    {.member = &ChaseScene::rightButton,
     .image = "ambulanceminigame/button/2.png",
     .at = {551, 76},
     .z = 2},
    {.member = &ChaseScene::leftButton,
     .image = "ambulanceminigame/button/1.png",
     .at = {79, 77},
     .z = 2},
};
// Over the road until the start, and again at game over.
constexpr NodeRow kDimOverlay{.member = &ChaseScene::dimOverlay,
                              .image = "ambulanceminigame/blackbg.png",
                              .at = frac(0.5f, 0.5f),
                              .z = 12};
// Where a crash flashes: it starts at scale 0 and is put on the police car at each crash.
constexpr NodeRow kCrashFlash{.member = &ChaseScene::crashSprite,
                              .image = "ambulanceminigame/crash.png",
                              .at = {300, 75},
                              .z = 1,
                              .scale = 0};
constexpr const char* kObstacleImages[ChaseScene::kObstacles] = {
    "ambulanceminigame/herdal/1.png", "ambulanceminigame/herdal/2.png",
    "ambulanceminigame/herdal/3.png", "ambulanceminigame/herdal/4.png",
    "ambulanceminigame/herdal/5.png"};

// Where the police car cuts in front of the thief, by the two lanes at the capture.
struct CapturePath {
    // The car drives to a, then up to b, is turned to the angle there, and moves sideways to c.
    rt::Vec2 a, b;
    float angle;
    rt::Vec2 c;
};
// The car climbs a lane the thief is not in and then cuts across. With the thief in lane 0 it
// climbs at x 313 and ends at x 170, close to the thief's 179. For a thief in the middle the
// police lane picks the side: from lane 2 it comes from the right, otherwise from the left.
CapturePath capturePath(int thiefLane, int policeLane) {
    if (thiefLane == 0) return {{313, 204}, {313, 611}, -90, {170, 611}};
    if (thiefLane == 1 && policeLane == 2) return {{472, 204}, {472, 611}, -90, {280, 611}};
    if (thiefLane == 1) return {{179, 204}, {179, 611}, 90, {300, 611}};
    return {{313, 204}, {313, 611}, 90, {490, 611}};
}

}  // namespace

bool ChaseScene::initChase() {
    if (!initLayer()) return false;
    buildNodes();

    // The card exists only once buildNodes has called addStartCard, so these extra pictures have
    // to come after it.
    rt::Sprite* startSplash = startCard().card();
    addNodes({
        {.image = "ambulanceminigame/herdal/3.png", .parent = startSplash, .at = {309, 185}},
        {.image = "ambulanceminigame/herdal/4.png", .parent = startSplash, .at = {289, 185}},
        {.image = "ambulanceminigame/herdal/5.png", .parent = startSplash, .at = {239, 185}},
    });
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        rt::Sprite* o = addNode(
            {.member = &obstacles[i], .image = kObstacleImages[i], .z = 1, .visible = false});
        // Just above the top edge: off the road until it is drawn.
        o->setPosition(0.5f * winSize().width, 960 + o->contentSize().height / 2);
    }
    addNode(kCrashFlash);

    lives = kLives;
    roadWrapY = 955;
    // Effects left over from the previous screen are cleared before the siren starts; in the other
    // order the siren would be silenced too.
    audio().stopAllEffects();
    sirenEffect = playLoop(kSiren);

    // Already true behind the start card, so it only tells a crash pause from normal play.
    // Whatever must wait for the start has to ask started() as well.
    running = true;
    policeLane = 0;
    thiefLane = 0;
    thiefMayTurn = true;
    // Gentle play, for the youngest: the road at two thirds of its speed.
    scrollStep = GrownUpSettings::current().gentle ? kGentleScrollStep : kScrollStep;

    enableTouchAndBack();
    scheduleUpdate();
    return true;
}

void ChaseScene::buildNodes() {
    // Filled before the rows below, because the thief car's row reads thiefLanePoints[0]. Each car
    // is also added before its child: the sensor and the light name their parent through the
    // member that the car's row sets.
    for (int lane = 0; lane < 3; ++lane)
        thiefLanePoints[static_cast<std::size_t>(lane)] = {
            kThiefLaneX[static_cast<std::size_t>(lane)], m_look.thiefLaneY};
    policeLanePoints = kPoliceLanePoints;
    // The road, and the two vehicles as this chase draws them.
    addNodes({
        {.member = &roadTiles[0],
         .image = "ambulanceminigame/bg.png",
         .at = frac(0.5f, 0),
         .anchor = {0.5f, 0}},
        {.member = &roadTiles[1],
         .image = "ambulanceminigame/bg.png",
         .at = frac(0.5f, 1),
         .anchor = {0.5f, 0}},
        {.member = &ChaseScene::thiefCar,
         .image = m_look.thiefImage,
         .at = thiefLanePoints[0],
         .z = 1,
         .scale = m_look.thiefScale.x,
         .scaleY = m_look.thiefScale.y},
        kThiefSensor,
        {.member = &ChaseScene::policeCar,
         .image = m_look.policeImage,
         .at = policeLanePoints[0],
         .z = 1,
         .scale = m_look.policeScale},
        {.member = &ChaseScene::policeLight,
         .image = "ambulanceminigame/light.png",
         .parent = &ChaseScene::policeCar,
         .at = m_look.lightAt,
         .scale = 0.8f,
         .scaleY = 1,
         .motion = motion::blink(m_look.lightDarkPause, 0.5f)},
    });
    addNodes(kLaneButtons);
    addRaceBar();
    chaseTimer = raceBar().timer();
    addNodes({
        {.member = &lifeIcons[0], .image = m_look.lifeImage, .at = {222, 773}, .z = 10},
        {.member = &lifeIcons[1], .image = m_look.lifeImage, .at = {316, 775}, .z = 10},
        {.member = &lifeIcons[2], .image = m_look.lifeImage, .at = {412, 775}, .z = 10},
    });
    addNode(kDimOverlay);
    addStartCard(m_look.startSplashImage);
    addFailureCard("ambulanceminigame/splash/1.png", retryRules());
    addWinCard("ambulanceminigame/splash/busted.png");
    addCaptureStar();
}

void ChaseScene::StartGameScene() {
    // The timer's end is the only way into the capture. PaueGame pauses the timer, so time spent
    // on crashes does not count towards the 30 seconds.
    startRace(kChaseSeconds, [this] { MiniGameCompleted(); });
    dimOverlay->setVisible(false);
    scheduleOnce([this](float) { SpawnObstacle(); }, 0);
}

void ChaseScene::SpawnObstacle() {
    // The draw is repeated while it names an obstacle already on the road. With every obstacle
    // on the road (only possible at very low frame rates) this round puts none on; past a
    // generous number of draws it takes the first free one, so the drawing always ends.
    const bool anyFree = std::any_of(obstacles.begin(), obstacles.end(),
                                     [](rt::Sprite* o) { return !o->isVisible(); });
    if (anyFree) {
        // A draw of 37 gives obstacle 2. The draw is made even while a crash has stopped play, and
        // then nothing is placed until a later round.
        int i = drawBelow(99) % kObstacles;
        for (int draws = 1; onRoad(i); ++draws) {
            // By now 64 draws have all hit obstacles on the road. The search cannot run off the
            // end, since anyFree has shown that a free one exists.
            if (draws >= 64) {
                i = static_cast<int>(std::find_if(obstacles.begin(), obstacles.end(),
                                                  [](rt::Sprite* o) { return !o->isVisible(); }) -
                                     obstacles.begin());
                break;
            }
            i = drawBelow(99) % kObstacles;
        }
        rt::Sprite* o = obstacles[static_cast<std::size_t>(i)];
        if (running) {
            o->setVisible(true);
            // The index fixes the lane: obstacles 0 and 3 come down the left lane, 1 and 4 the
            // middle one, and 2 the right one.
            o->setPosition(policeLanePoints[static_cast<std::size_t>(i % 3)].x,
                           960 + o->contentSize().height / 2);
        }
        if (lives < 1) o->setVisible(false);
    }
    // Each round schedules the next, so the chain ends by itself once no lives are left.
    if (lives > 0) scheduleOnce([this](float) { SpawnObstacle(); }, kSpawnInterval);
}

// The elapsed time is ignored and the road moves a fixed step per frame: 15 units at 60 frames a
// second make 900 units a second. The road moves first, so the tests see this frame's positions.
void ChaseScene::update(float) {
    if (started() && running) moveRoad();
    if (running) lookAtObstacles();
}

void ChaseScene::moveRoad() {
    const auto step = static_cast<float>(scrollStep);
    for (rt::Sprite* tile : roadTiles) {
        rt::Vec2 p = tile->position();
        p.y -= step;
        // The tiles take turns. At step 15 the first one reaches -960 after 64 frames and goes to
        // 955 while the other stands at 0, which is 5 units closer than they started, so no gap
        // opens between them.
        if (p.y <= -960) p.y = roadWrapY;
        tile->setPosition(p);
    }
    for (rt::Sprite* o : obstacles) {
        if (!o->isVisible()) continue;
        o->setPosition(o->position().x, o->position().y - step);
        // Half its height below the bottom edge, the obstacle is out of sight. Hiding it also
        // frees it for SpawnObstacle to draw again.
        if (o->position().y <= -o->contentSize().height / 2) o->setVisible(false);
    }
}

void ChaseScene::lookAtObstacles() {
    for (rt::Sprite* o : obstacles) {
        if (!o->isVisible()) continue;
        if (thiefMayTurn && (thiefLane == 1 || thiefLane == 2)) {
            // Drawn whether or not the obstacle is ahead: the sequence of draws depends on it.
            const int k = drawBelow(5);
            if (inSensor(o)) {
                // From the middle lane an odd k sends the thief left and an even k right. From
                // lane 2 the only way is left, whatever was drawn.
                if (k % 2 == 1 || thiefLane == 2)
                    swerveThief(-1);
                else if (thiefLane == 1)
                    swerveThief(+1);
            }
        }
        // This is the thief's way out of lane 0. A swerve made just above has cleared
        // thiefMayTurn, so one obstacle cannot move the thief twice.
        if (thiefMayTurn && (thiefLane == 0 || thiefLane == 1) && inSensor(o)) swerveThief(+1);

        if (policeCar->boundingBox().intersectsRect(o->boundingBox())) {
            // Hidden before the pause, so the same obstacle cannot cost a second life when play
            // resumes.
            o->setVisible(false);
            if (lives > 0) {
                PaueGame();
                if (lives == 0) GameOver();
            }
            // At most one crash a frame; the remaining obstacles wait for the next update.
            return;
        }
    }
}

// Only the obstacle's position point is tested, not its box. Working in the thief's own space
// makes the sensor follow the car's place, scale and tilt.
bool ChaseScene::inSensor(const rt::Node* obstacle) const {
    const rt::Vec2 world = obstacle->parent()
                               ? obstacle->parent()->convertToWorldSpace(obstacle->position())
                               : obstacle->position();
    const rt::Vec2 p = thiefCar->convertToNodeSpace(world);
    return thiefSensor->boundingBox().containsPoint(p);
}

// The lane number changes at once, while the car takes 0.1 s to get there and 0.2 s to tilt and
// straighten. Both finish inside the 0.3 s cooldown, so the next swerve starts from a settled car.
void ChaseScene::swerveThief(int direction) {
    thiefMayTurn = false;
    scheduleOnce([this](float) { setSpeed(); }, kThiefCooldown);
    playEffect(kDrift);
    thiefLane = std::clamp(thiefLane + direction, 0, 2);
    thiefCar->runAction(rt::moveTo(0.1f, thiefLanePoints[static_cast<std::size_t>(thiefLane)]));
    // It tilts the same way whichever way it swerves.
    thiefCar->runAction(rt::seq(rt::rotateTo(0.1f, -kLaneTilt), rt::rotateTo(0.1f, 0)));
}

// At the edge of the road the clamp leaves the lane unchanged: pressing left in lane 0 plays the
// drift sound but moves nothing.
void ChaseScene::changePoliceLane(int direction) {
    const int lane = std::clamp(policeLane + direction, 0, 2);
    playEffect(kDrift);
    if (lane == policeLane) return;
    policeLane = lane;
    policeCar->runAction(rt::moveTo(0.2f, policeLanePoints[static_cast<std::size_t>(lane)]));
    policeCar->runAction(rt::seq(rt::rotateTo(0.1f, kLaneTilt * static_cast<float>(direction)),
                                 rt::rotateTo(0.1f, 0)));
}

void ChaseScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (isLeaving() || !started() || !running) return;
    const rt::Vec2 p = touchPoint(touches);
    if (hitTest(rightButton, p)) rightButton->setScale(0.8f);
    if (hitTest(leftButton, p)) leftButton->setScale(0.8f);
}

void ChaseScene::onTouchesEnded(const std::vector<rt::Touch*>& touches) {
    if (isLeaving()) return;
    const rt::Vec2 p = touchPoint(touches);
    if (started() && running) {
        // The capture hides the buttons but leaves running true, so the visibility test is what
        // stops lane changes during the capture.
        if (rightButton->isVisible() && hitTest(rightButton, p)) {
            rightButton->setScale(1);
            changePoliceLane(+1);
        }
        if (leftButton->isVisible() && hitTest(leftButton, p)) {
            leftButton->setScale(1);
            changePoliceLane(-1);
        }
    }
    // Outside the running test, because the cards are touched before the start and after the chase
    // has ended.
    touchCards(p);
}

// Takes a life and freezes play. The flash and the car's return run as actions on child sprites,
// not on the layer, because they must go on while the layer is paused: they are what leads to
// ResumeGame, 2.1 s after the crash (0.4 flash, 1 drive, 0.7 wait).
void ChaseScene::PaueGame() {
    --lives;
    crashSprite->setPosition(policeCar->position());
    crashSprite->runAction(rt::seq(rt::scaleTo(0.2f, 2.5f), rt::delay(0.2f), rt::scaleTo(0, 0),
                                   rt::call([this] { SpawnAmbulanceAgain(); })));
    playEffect(kCrash);
    // The count is already lowered, so it is the index of the icon to hide: the first crash leaves
    // 2 and hides the rightmost icon.
    if (lives >= 0 && lives < kLives) lifeIcons[static_cast<std::size_t>(lives)]->setVisible(false);
    running = false;
    pause();
    chaseTimer->pause();
}

void ChaseScene::SpawnAmbulanceAgain() {
    // The flash took 0.4 s and a lane change takes 0.2 s, so a change under way at the crash has
    // finished and this is the lane's own point.
    const rt::Vec2 p = policeCar->position();
    policeCar->setPosition(p.x, -policeCar->contentSize().height);
    policeCar->runAction(
        rt::seq(rt::moveTo(1, p), rt::delay(0.7f), rt::call([this] { ResumeGame(); })));
}

void ChaseScene::ResumeGame() {
    running = true;
    resume();
    chaseTimer->resume();
}

// The crash chain from PaueGame is not stopped here and still ends in ResumeGame. That is why the
// timer's actions, the update and the callbacks are removed rather than paused: resuming must not
// bring the chase back.
void ChaseScene::GameOver() {
    dimOverlay->setVisible(true);
    if (gameOverSilencesSiren()) stopLoop(sirenEffect);
    showFailureCard(1);
    chaseTimer->stopAllActions();
    unscheduleUpdate();
    unscheduleAllCallbacks();
}

void ChaseScene::MiniGameCompleted() {
    captureBegins();
    pause();

    const CapturePath path = capturePath(thiefLane, policeLane);
    policeCar->runAction(rt::seq(
        rt::easeSineOut(rt::moveTo(1, path.a)), rt::easeExponentialInOut(rt::moveTo(1, path.b)),
        rt::rotateTo(0, path.angle), rt::easeBackInOut(rt::moveTo(1, path.c))));
    showCaptureStar(6);
    // Timed to the end of the first leg, as the car sets off from a towards b.
    policeCar->runAction(rt::seq(rt::delay(1), rt::call([this] { playBrakeSound(); })));
    showWinCard(5, 4, [this] { changescene(); });
    for (rt::Sprite* o : obstacles) o->setVisible(false);
    rightButton->setVisible(false);
    leftButton->setVisible(false);

    captureStarted();
}

void ChaseScene::playBrakeSound() {
    playEffect(brakeSound());
}

// Runs from the win card and silences the siren along with every other effect before the fade.
void ChaseScene::changescene() {
    audio().stopAllEffects();
    leave(afterCapture(), Transition::Fade);
}

void ChaseScene::onBackPressed() {
    if (isLeaving()) return;
    // The host shows no advertisement here; the line marks where one would go.
    rt::director().log().info("showing startapp interstial here.....");
    stopLoop(sirenEffect);
    leave("SelectionScene", backTransition());
}

}  // namespace orv
