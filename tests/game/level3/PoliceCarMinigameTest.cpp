#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChaseTestSupport.h"
#include "game/level3/PoliceCarMinigame.h"

namespace {

using chasetest::kLeftButton;
using chasetest::kRightButton;
using orv::PoliceCarMinigame;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::Presets;
using shelltest::sceneEvent;

constexpr const char* kSirenPlay = "\"file\":\"sounds/Police.wav\",\"loop\":true";
constexpr const char* kDrift = "\"file\":\"sounds/drift.wav\"";
constexpr const char* kCrash = "\"file\":\"sounds/Car Crash.wav\"";

struct Chase;
float tiltOver(Chase& c, const rt::Node* car, int frames);

struct Chase {
    explicit Chase(Presets presets = {{"UserConsent", "true"}, {"level", "3"}})
        : t((orv::resetProcessState(), std::move(presets)), "PoliceCarMinigame") {}
    PoliceCarMinigame* chase() { return t.layer<PoliceCarMinigame>(); }
    std::size_t count(std::initializer_list<std::string> f) const { return t.eventsWith(f).size(); }
    long sirenHandle() const {
        const auto lines = t.eventsWith({kSirenPlay});
        return lines.empty() ? -1 : shelltest::field(lines.back(), "handle");
    }
    bool sirenStopped() const {
        return count({"\"action\":\"stop\",\"handle\":" + std::to_string(sirenHandle())}) >= 1;
    }
    // Leaves the police car where it is until the chase has crashed `n` more times.
    void crash(int n) {
        const int until = chase()->lives - n;
        for (int i = 0; i < 60 * 60 && chase()->lives > until; ++i) t.host().stepFrames(1);
        ASSERT_EQ(chase()->lives, until);
    }
    GameTestHost t;
};

// The rotation farthest from upright over the next frames.
float tiltOver(Chase& c, const rt::Node* car, int frames) {
    float most = 0;
    for (int i = 0; i < frames; ++i) {
        c.t.host().stepFrames(1);
        if (std::fabs(car->rotation()) > std::fabs(most)) most = car->rotation();
    }
    return most;
}

TEST(PoliceCarMinigameTest, NothingMovesBeforeTheStartAndTheSirenLoopsFromCreation) {
    Chase c;
    ASSERT_TRUE(c.t.launched()) << c.t.error();
    PoliceCarMinigame* s = c.chase();
    ASSERT_NE(s, nullptr);
    // Every other effect is silenced before the siren starts.
    const auto& ev = c.t.events();
    const long stopAll = indexOf(ev, {"\"action\":\"stop_all\""});
    const long siren = indexOf(ev, {kSirenPlay});
    ASSERT_GE(stopAll, 0);
    EXPECT_GT(siren, stopAll);

    c.t.host().advance(3);
    c.t.host().tap(kRightButton.x, kRightButton.y);
    c.t.host().tap(kLeftButton.x, kLeftButton.y);
    c.t.host().advance(2);
    EXPECT_FLOAT_EQ(s->roadTiles[0]->position().y, 0);
    EXPECT_FLOAT_EQ(s->roadTiles[1]->position().y, 960);
    for (rt::Sprite* o : s->obstacles) EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(s->policeLane, 0);
    EXPECT_EQ(c.count({kDrift}), 0u);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 1);
    EXPECT_FLOAT_EQ(s->chaseTimer->percentage(), 0);
    EXPECT_TRUE(s->dimOverlay->isVisible());
    EXPECT_FLOAT_EQ(s->startCard().card()->scale(), 1);
    EXPECT_FALSE(s->wayOnButton->isVisible());
}

TEST(PoliceCarMinigameTest, StartScrollsTheRoadWrapsItAndSpawnsEveryTwoSeconds) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    EXPECT_TRUE(s->started());
    EXPECT_FALSE(s->dimOverlay->isVisible());
    EXPECT_EQ(c.count({"\"file\":\"sounds/click.mp3\""}), 1u);
    // A second tap while the card shrinks away starts nothing more.
    c.t.host().tap(319, 371);
    EXPECT_EQ(c.count({"\"file\":\"sounds/click.mp3\""}), 1u);
    c.t.host().advance(0.3);
    EXPECT_FLOAT_EQ(s->startCard().card()->scale(), 0);

    // Out of the way of everything that comes down, the police car never crashes, so the road
    // runs on through several wraps of each tile.
    s->policeCar->setPosition(-500, -500);
    // The tiles move 15 a frame and re-enter at 955 in the frame they reach -960 or below (the
    // first wrap of each lands on -960 exactly); they stay 955 or 960 apart, so the road never
    // shows a gap.
    int wraps[2] = {0, 0};
    std::vector<long> spawnFrames;
    bool lanesSeen[3] = {false, false, false};
    for (int f = 0; f < 60 * 13; ++f) {
        float tileBefore[2];
        for (int i = 0; i < 2; ++i)
            tileBefore[i] = s->roadTiles[static_cast<std::size_t>(i)]->position().y;
        bool shown[orv::ChaseScene::kObstacles];
        float obstacleBefore[orv::ChaseScene::kObstacles];
        for (int i = 0; i < orv::ChaseScene::kObstacles; ++i) {
            shown[i] = s->obstacles[static_cast<std::size_t>(i)]->isVisible();
            obstacleBefore[i] = s->obstacles[static_cast<std::size_t>(i)]->position().y;
        }
        c.t.host().stepFrames(1);
        ASSERT_TRUE(s->running);
        for (int i = 0; i < 2; ++i) {
            const float moved = tileBefore[i] - 15;
            const float after = s->roadTiles[static_cast<std::size_t>(i)]->position().y;
            if (moved <= -960) {
                ++wraps[i];
                EXPECT_FLOAT_EQ(after, 955) << "tile " << i << " at frame " << f;
            } else {
                EXPECT_FLOAT_EQ(after, moved) << "tile " << i << " at frame " << f;
            }
        }
        const float gap = std::fabs(s->roadTiles[0]->position().y - s->roadTiles[1]->position().y);
        EXPECT_TRUE(gap == 955 || gap == 960) << gap;
        // Each obstacle put on the road starts just above the top edge, in its own lane, and
        // then comes down with the road.
        for (int i = 0; i < orv::ChaseScene::kObstacles; ++i) {
            const rt::Sprite* o = s->obstacles[static_cast<std::size_t>(i)];
            if (!o->isVisible()) continue;
            if (!shown[i]) {
                spawnFrames.push_back(c.t.host().frame());
                const auto lane = static_cast<std::size_t>(i % 3);
                lanesSeen[lane] = true;
                EXPECT_FLOAT_EQ(o->position().x, s->policeLanePoints[lane].x);
                EXPECT_FLOAT_EQ(o->position().y, 960 + o->contentSize().height / 2);
            } else {
                EXPECT_FLOAT_EQ(o->position().y, obstacleBefore[i] - 15);
            }
        }
    }
    EXPECT_GE(wraps[0], 3);
    EXPECT_GE(wraps[1], 3);
    // One every two seconds from the start (which came with the tap's release).
    ASSERT_GE(spawnFrames.size(), 6u);
    for (std::size_t i = 1; i < spawnFrames.size(); ++i)
        EXPECT_EQ(spawnFrames[i] - spawnFrames[i - 1], 120);
    for (bool seen : lanesSeen) EXPECT_TRUE(seen);
}

TEST(PoliceCarMinigameTest, LaneButtonsMoveAndTiltTheCarOneLaneAtATime) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);

    c.t.host().down(kRightButton.x, kRightButton.y);
    c.t.host().stepFrames(1);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 0.8f);
    c.t.host().up(kRightButton.x, kRightButton.y);
    c.t.host().stepFrames(1);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 1);
    EXPECT_EQ(s->policeLane, 1);
    EXPECT_EQ(tiltOver(c, s->policeCar, 14), 45);
    EXPECT_EQ(s->policeCar->position(), (rt::Vec2{319, 157}));
    EXPECT_FLOAT_EQ(s->policeCar->rotation(), 0);

    c.t.host().tap(kRightButton.x, kRightButton.y);
    c.t.host().advance(0.25);
    EXPECT_EQ(s->policeCar->position(), (rt::Vec2{472, 167}));
    // In the last lane the button only drifts: no move, no tilt.
    const std::size_t drifts = c.count({kDrift});
    c.t.host().tap(kRightButton.x, kRightButton.y);
    EXPECT_EQ(c.count({kDrift}), drifts + 1);
    EXPECT_EQ(s->policeLane, 2);
    EXPECT_FLOAT_EQ(s->policeCar->rotation(), 0);
    EXPECT_EQ(s->policeCar->numberOfRunningActions(), 0u);

    c.t.host().tap(kLeftButton.x, kLeftButton.y);
    EXPECT_EQ(tiltOver(c, s->policeCar, 14), -45);
    EXPECT_EQ(s->policeLane, 1);
}

TEST(PoliceCarMinigameTest, AButtonReleasedOutsideStaysPressedUntilReleasedInside) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    c.t.host().down(kRightButton.x, kRightButton.y);
    c.t.host().stepFrames(1);
    c.t.host().up(320, 500);
    c.t.host().stepFrames(1);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 0.8f);
    c.t.host().advance(0.2);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 0.8f);
    EXPECT_EQ(s->policeLane, 0);
    c.t.host().tap(kRightButton.x, kRightButton.y);
    EXPECT_FLOAT_EQ(s->rightButton->scale(), 1);
    EXPECT_EQ(s->policeLane, 1);
}

TEST(PoliceCarMinigameTest, CrashesHappenOnTheFirstTouchingFrameAndTheThirdEndsTheChase) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    std::vector<long> crashFrames;
    for (int crash = 1; crash <= 3; ++crash) {
        // Predict the frame from the boxes: the step moves every obstacle 15 down, then looks.
        long predicted = -1;
        for (int f = 0; f < 60 * 20 && predicted < 0; ++f) {
            if (s->running && s->started()) {
                rt::Rect car = s->policeCar->boundingBox();
                for (rt::Sprite* o : s->obstacles) {
                    if (!o->isVisible()) continue;
                    rt::Rect box = o->boundingBox();
                    box.origin.y -= 15;
                    if (box.intersectsRect(car)) predicted = c.t.host().frame() + 1;
                }
                if (predicted < 0) {
                    EXPECT_EQ(s->lives, 3 - (crash - 1));
                }
            }
            c.t.host().stepFrames(1);
        }
        ASSERT_GT(predicted, 0);
        const auto crashes = c.t.eventsWith({kCrash});
        ASSERT_EQ(crashes.size(), static_cast<std::size_t>(crash));
        EXPECT_EQ(frameOf(crashes.back()), predicted);
        crashFrames.push_back(predicted);
        EXPECT_EQ(s->lives, 3 - crash);
        // The icons go from right to left.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s->lifeIcons[static_cast<std::size_t>(i)]->isVisible(), i < 3 - crash);
        // The hit obstacle is gone, the chase is frozen.
        for (rt::Sprite* o : s->obstacles)
            if (o->isVisible()) {
                EXPECT_FALSE(o->boundingBox().intersectsRect(s->policeCar->boundingBox()));
            }
        EXPECT_FALSE(s->running);
        EXPECT_TRUE(s->isPaused());
        EXPECT_TRUE(s->chaseTimer->isPaused());
        if (crash < 3) {
            const float frozenTimer = s->chaseTimer->percentage();
            const float frozenRoad = s->roadTiles[0]->position().y;
            c.t.host().advance(2.0);
            EXPECT_FLOAT_EQ(s->chaseTimer->percentage(), frozenTimer);
            EXPECT_FLOAT_EQ(s->roadTiles[0]->position().y, frozenRoad);
            // The car has come back from below the screen to its lane point.
            EXPECT_EQ(s->policeCar->position(), s->policeLanePoints[0]);
            c.t.host().advance(0.15);
            EXPECT_TRUE(s->running);
        }
    }
    // Game over: the veil at once and the siren off; the card grows a second later.
    EXPECT_TRUE(s->dimOverlay->isVisible());
    EXPECT_TRUE(c.sirenStopped());
    EXPECT_FLOAT_EQ(s->failureCard().card()->scale(), 0);
    c.t.host().advance(0.95);
    EXPECT_FLOAT_EQ(s->failureCard().card()->scale(), 0);
    c.t.host().advance(1.1);
    EXPECT_FLOAT_EQ(s->failureCard().card()->scale(), 1);
    EXPECT_FALSE(s->wayOnButton->isVisible());
    EXPECT_EQ(s->retryButton->position(), (rt::Vec2{230, 96}));
    // Nothing is spawned or moved any more, and the timer never completes.
    const float road = s->roadTiles[0]->position().y;
    c.t.host().advance(40);
    EXPECT_FLOAT_EQ(s->roadTiles[0]->position().y, road);
    EXPECT_EQ(c.count({kCrash}), 3u);
    EXPECT_TRUE(c.t.eventsWith({"\"store\""}).empty());
    EXPECT_EQ(c.t.layer<PoliceCarMinigame>(), s);
}

TEST(PoliceCarMinigameTest, TwoObstaclesHitInOneFrameCostOneLifeAndTheSecondWaitsForTheReturn) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    c.t.host().stepFrames(2);
    s->scrollStep = 0;
    for (rt::Sprite* o : s->obstacles) o->setVisible(false);
    rt::Sprite* first = s->obstacles[1];
    rt::Sprite* second = s->obstacles[3];
    for (rt::Sprite* o : {first, second}) {
        o->setVisible(true);
        o->setPosition(s->policeCar->position());
    }
    c.t.host().stepFrames(1);
    ASSERT_EQ(s->lives, 2);
    EXPECT_EQ(c.count({kCrash}), 1u);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->lifeIcons[static_cast<std::size_t>(i)]->isVisible(), i < 2);
    // The car comes back into the one still lying there: the next life goes then, not now.
    c.t.host().advance(2.0);
    EXPECT_EQ(s->lives, 2);
    c.crash(1);
    EXPECT_EQ(c.count({kCrash}), 2u);
    EXPECT_FALSE(second->isVisible());
}

TEST(PoliceCarMinigameTest, TheChaseLastsThirtySecondsOfRunningTimePlusTwoPointOnePerCrash) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    const long startFrame = c.t.host().frame() - 1;  // the start came with the tap's release
    c.crash(1);
    chasetest::driveSafely(c.t, s, 60 * 40);
    EXPECT_EQ(s->lives, 2);
    const auto unlock = c.t.eventsWith({"\"store\"", "\"key\":\"level\""});
    ASSERT_EQ(unlock.size(), 1u);
    // 30 s + 2.1 s, within the frame the timer's action starts in.
    EXPECT_NEAR(static_cast<double>(frameOf(unlock.front()) - startFrame), 30 * 60 + 126, 1);
}

TEST(PoliceCarMinigameTest, TheCaptureUnlocksLevelFourCutsInAndReturnsToTheMapTenSecondsLater) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    chasetest::driveSafely(c.t, s, 60 * 29);
    EXPECT_TRUE(c.t.eventsWith({"\"store\""}).empty());
    chasetest::driveSafely(c.t, s, 60 * 2);
    ASSERT_EQ(s->lives, 3);
    const auto& ev = c.t.events();
    const long set =
        indexOf(ev, {"\"store\"", "\"action\":\"set\"", "\"key\":\"level\"", "\"value\":4"});
    ASSERT_GE(set, 0);
    EXPECT_GE(indexOf(ev, {"\"store\"", "\"action\":\"flush\""}, static_cast<std::size_t>(set)),
              set);
    EXPECT_EQ(orv::Progress::CurrentLevel, 4);
    const long captureFrame = frameOf(ev[static_cast<std::size_t>(set)]);

    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->rightButton->isVisible());
    EXPECT_FALSE(s->leftButton->isVisible());
    for (rt::Sprite* o : s->obstacles) EXPECT_FALSE(o->isVisible());
    // Touches where the lane buttons were change nothing now.
    const int lane = s->policeLane;
    c.t.host().tap(kRightButton.x, kRightButton.y);
    EXPECT_EQ(s->policeLane, lane);

    c.t.host().advance(3.2);
    // The police car has cut in front of the thief on the path for the two lanes.
    const rt::Vec2 ends[3] = {{170, 611}, {300, 611}, {490, 611}};
    rt::Vec2 end = ends[s->thiefLane];
    if (s->thiefLane == 1 && lane == 2) end = {280, 611};
    EXPECT_NEAR(s->policeCar->position().x, end.x, 0.01);
    EXPECT_NEAR(s->policeCar->position().y, end.y, 0.01);
    const long brake = indexOf(ev, {"\"file\":\"sounds/carbrake.wav\""});
    ASSERT_GE(brake, 0);
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(brake)]) - captureFrame),
                60, 1);
    // The siren plays on through the capture.
    EXPECT_FALSE(c.sirenStopped());

    c.t.host().advance(3.0);  // 6.2 s: the busted card is growing, the star has come
    EXPECT_GT(s->winCard().card()->scale(), 0);
    EXPECT_EQ(s->starSprite->opacity(), 255);
    c.t.host().advance(2.0);  // 8.2 s: the star has stopped spinning
    EXPECT_FLOAT_EQ(s->starSprite->rotation(), 0);
    EXPECT_FLOAT_EQ(s->starSprite->scale(), 0.2f);
    c.t.host().advance(2.0);
    const long map = indexOf(ev, {sceneEvent("SelectionScene")});
    ASSERT_GE(map, 0);
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(map)]) - captureFrame), 600,
                2);
    const long stopAll = indexOf(ev, {"\"action\":\"stop_all\""}, static_cast<std::size_t>(set));
    EXPECT_GT(stopAll, set);
    EXPECT_LT(stopAll, map);
    EXPECT_EQ(orv::Progress::CurrentLevel, 4);
}

TEST(PoliceCarMinigameTest, LevelIsNeverLoweredByTheCaptureOrTheRetryRule) {
    for (const char* stored : {"4", "5"}) {
        {
            Chase c({{"UserConsent", "true"}, {"level", stored}});
            chasetest::start(c.t, c.chase());
            chasetest::driveSafely(c.t, c.chase(), 60 * 32);
            EXPECT_TRUE(c.chase()->isPaused()) << "the capture has started";
            EXPECT_TRUE(c.t.eventsWith({"\"store\""}).empty());
        }
        orv::resetProcessState();
        PoliceCarMinigame::retrycount = 1;
        GameTestHost t({{"UserConsent", "true"}, {"level", stored}}, "PoliceCarMinigame");
        EXPECT_TRUE(t.layer<PoliceCarMinigame>()->wayOnButton->isVisible());
        EXPECT_TRUE(t.eventsWith({"\"store\""}).empty());
        EXPECT_EQ(t.host().director().store().getInt("level"), std::stoi(stored));
    }
}

TEST(PoliceCarMinigameTest, RetryBuildsAChaseThatUnlocksAtOnceAndOffersTheSkipButton) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    c.crash(3);
    c.t.host().advance(2.1);
    const rt::Vec2 retry = chasetest::onSplash(s->failureCard().card(), s->retryButton->position());
    const std::size_t before = c.count({"\"file\":\"sounds/click.mp3\""});
    const std::size_t mark = c.t.mark();
    c.t.host().tap(retry.x, retry.y);
    EXPECT_EQ(c.count({"\"file\":\"sounds/click.mp3\""}), before + 1);

    PoliceCarMinigame* again = c.chase();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, s);
    EXPECT_EQ(PoliceCarMinigame::retrycount, 0);
    // Level 4 is open as the new chase starts, whatever happens in it.
    const auto ev = c.t.eventsSince(mark);
    const long scene = indexOf(ev, {sceneEvent("PoliceCarMinigame")});
    const long set = indexOf(ev, {"\"store\"", "\"key\":\"level\"", "\"value\":4"});
    ASSERT_GE(set, 0);
    EXPECT_LT(set, scene);
    EXPECT_EQ(orv::Progress::CurrentLevel, 4);
    EXPECT_TRUE(again->wayOnButton->isVisible());
    EXPECT_EQ(again->wayOnButton->position(), (rt::Vec2{88, 96}));
    EXPECT_EQ(again->retryButton->position(), (rt::Vec2{356, 96}));

    // The skip button on its game-over card leads to the map with the siren off.
    chasetest::start(c.t, again);
    c.crash(3);
    c.t.host().advance(2.1);
    const rt::Vec2 skip =
        chasetest::onSplash(again->failureCard().card(), again->wayOnButton->position());
    const std::size_t skipMark = c.t.mark();
    c.t.host().tap(skip.x, skip.y);
    const auto after = c.t.eventsSince(skipMark);
    EXPECT_GE(indexOf(after, {"\"file\":\"sounds/click.mp3\""}), 0);
    EXPECT_GE(indexOf(after, {sceneEvent("SelectionScene")}), 0);
    EXPECT_TRUE(c.sirenStopped());
    EXPECT_EQ(c.t.host().director().store().getInt("level"), 4);
}

TEST(PoliceCarMinigameTest, BackLogsTheAdvertisementLineSilencesTheSirenAndOpensTheMap) {
    for (int moment = 0; moment < 3; ++moment) {
        Chase c;
        PoliceCarMinigame* s = c.chase();
        if (moment >= 1) chasetest::start(c.t, s);
        if (moment == 2) c.crash(1);
        c.t.host().back();
        c.t.host().stepFrames(1);
        EXPECT_EQ(c.count({"\"event\":\"log\"", "showing startapp interstial here....."}), 1u);
        EXPECT_TRUE(c.sirenStopped());
        EXPECT_EQ(c.count({sceneEvent("SelectionScene")}), 1u);
        EXPECT_TRUE(c.t.eventsWith({"\"event\":\"host\""}).empty());
    }
}

TEST(PoliceCarMinigameTest, TheThiefSwervesRoundWhatItsSensorSees) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    c.t.host().advance(0.1);
    // Before the start nothing scrolls, but the thief still looks ahead: put the middle-lane
    // obstacle in its sensor, one frame at a time.
    rt::Sprite* ahead = s->obstacles[1];
    auto swerveFrom = [&](int lane) {
        s->thiefCar->stopAllActions();
        s->thiefCar->setPosition(s->thiefLanePoints[static_cast<std::size_t>(lane)]);
        s->thiefCar->setRotation(0);
        s->thiefLane = lane;
        s->thiefMayTurn = true;
        ahead->setVisible(true);
        ahead->setPosition(s->thiefLanePoints[static_cast<std::size_t>(lane)].x, 610);
        EXPECT_TRUE(s->inSensor(ahead));
        c.t.host().stepFrames(1);
        return s->thiefLane;
    };
    EXPECT_EQ(swerveFrom(0), 1);
    EXPECT_EQ(swerveFrom(2), 1);
    // The cooldown: for 0.3 s the obstacle passes under it.
    c.t.host().advance(0.25);
    EXPECT_FALSE(s->thiefMayTurn);
    c.t.host().advance(0.1);
    EXPECT_TRUE(s->thiefMayTurn);

    int right = 0;
    const int trials = 1000;
    for (int i = 0; i < trials; ++i) right += swerveFrom(1) == 2 ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(right) / trials, 0.6, 0.04);
    // A swerve tilts to -45 whichever way it goes, and plays the drifting sound.
    swerveFrom(2);
    EXPECT_EQ(tiltOver(c, s->thiefCar, 12), -45);
    EXPECT_GE(c.count({kDrift}), static_cast<std::size_t>(trials));

    // Out of the sensor (another lane) nothing happens.
    s->thiefCar->stopAllActions();
    s->thiefCar->setPosition(s->thiefLanePoints[0]);
    s->thiefLane = 0;
    s->thiefMayTurn = true;
    ahead->setPosition(319, 610);
    EXPECT_FALSE(s->inSensor(ahead));
    c.t.host().stepFrames(1);
    EXPECT_EQ(s->thiefLane, 0);
}

TEST(PoliceCarMinigameTest, SpawningWithEveryObstacleOnTheRoadEndsAndTriesAgainLater) {
    Chase c;
    PoliceCarMinigame* s = c.chase();
    chasetest::start(c.t, s);
    c.t.host().stepFrames(2);
    // Freeze the road so nothing leaves it, then fill it.
    s->scrollStep = 0;
    s->policeCar->setPosition(-500, -500);
    for (rt::Sprite* o : s->obstacles) o->setVisible(true);
    s->SpawnObstacle();
    for (rt::Sprite* o : s->obstacles) EXPECT_TRUE(o->isVisible());
    // Once one has left the road, the next spawn puts exactly that one back on.
    s->obstacles[3]->setVisible(false);
    s->obstacles[3]->setPosition(0, 0);
    c.t.host().advance(2.1);
    EXPECT_TRUE(s->obstacles[3]->isVisible());
    EXPECT_FLOAT_EQ(s->obstacles[3]->position().x, 179);
    EXPECT_GT(s->obstacles[3]->position().y, 960);
}

}  // namespace
