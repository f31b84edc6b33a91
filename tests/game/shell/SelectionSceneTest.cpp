/*
 * Checks the level map: which levels a stored progress opens, the police car's drive to a chosen
 * level, and what going back, waiting or a failed fetch does to that drive. Tests preset the
 * store, launch straight into the map, tap a level and follow the event log, where frame numbers
 * give the timing and the siren's handle ties its stop to its start. A tap on an open level starts
 * the looping siren and the drive, and the level may show only after the siren has stopped.
 * Process state is reset before each test, and again between hosts in the tests that loop over
 * cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ShellTestSupport.h"

using namespace shelltest;
using orv::SelectionScene;

namespace {

// The level buttons on screen.
const rt::Vec2 kButtons[5] = {{540, 234}, {223, 287}, {330, 419}, {236, 594}, {365, 750}};
// Indexed by level - 1, like the buttons: level 3 leads to entry 2, CarResuceScene.
const char* const kFirstScenes[5] = {"AlarmScene", "OrvantideDressupScene", "CarResuceScene",
                                     "CatRescueScene", "OldManRescueScene"};

struct SelectionSceneTest : ::testing::Test {
    // Hosts are built in the test bodies, after this reset, so each map is created from fresh
    // statics and the test's own presets.
    void SetUp() override { orv::resetProcessState(); }
    // Levels count from 1. Locks are not looked at here, so a tap on a locked level is sent just
    // the same.
    static void tapLevel(GameTestHost& t, int level) {
        t.host().tap(kButtons[level - 1].x, kButtons[level - 1].y);
    }
};

TEST_F(SelectionSceneTest, LocksAndPulseFollowTheStoredProgress) {
    struct Case {
        Presets presets;
        int unlocked;
        int pulsing;  // 0: none
    };
    // The stored level is held to the range 1 to 5: 9 opens five levels and -4 opens one. The
    // highest open level pulses unless level5 is 1, when none does; with 9 and no level5 entry,
    // level 5 still pulses.
    const Case cases[] = {
        {{}, 1, 1},
        {{{"level", "3"}, {"level5", "0"}}, 3, 3},
        {{{"level", "5"}, {"level5", "1"}}, 5, 0},
        {{{"level", "9"}}, 5, 5},
        {{{"level", "-4"}}, 1, 1},
    };
    for (const Case& c : cases) {
        // Several hosts run in one process here and CurrentLevel is static, so without this reset
        // a case could see the value left by the case before.
        orv::resetProcessState();
        GameTestHost t(c.presets, "SelectionScene");
        ASSERT_TRUE(t.launched()) << t.error();
        SelectionScene* map = t.layer<SelectionScene>();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(orv::Progress::CurrentLevel, c.unlocked);
        ASSERT_EQ(map->levelButtons.size(), 5u);
        ASSERT_EQ(map->locks.size(), 5u);
        // Half a second brings the pulse down from 1.0 to 0.9, which tells a pulsing button from a
        // still one by its scale.
        t.host().advance(0.5);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(map->levelButtons[i - 1]->tag(), i);
            EXPECT_EQ(map->locks[i - 1]->tag(), i);
            // With 3 unlocked, locks 1 to 3 are hidden while 4 and 5 show.
            EXPECT_EQ(map->locks[i - 1]->isVisible(), i > c.unlocked)
                << "unlocked " << c.unlocked << " lock " << i;
            EXPECT_FLOAT_EQ(map->levelButtons[i - 1]->scale(), i == c.pulsing ? 0.9f : 1.0f)
                << "unlocked " << c.unlocked << " button " << i;
        }
        // Values the game never writes are only shown, not corrected.
        EXPECT_TRUE(t.eventsWith({"\"store\""}).empty());
        // Compares with the first preset, so a case must list level first. A stored 9 has to read
        // back as 9 although CurrentLevel is 5; the case without presets has nothing to compare.
        if (!c.presets.empty()) {
            EXPECT_EQ(t.host().director().store().getInt("level"), std::stoi(c.presets[0].second));
        }
    }
}

TEST_F(SelectionSceneTest, EachLevelDrivesWithTheSirenAndOpensWhenTheCarArrives) {
    // Where the car ends and which way it faces on arrival.
    struct Case {
        int level;
        // Fractions of the 640 x 960 screen: level 5 ends at about (300, 683).
        rt::Vec2 end;  // relative
        bool flipped;
    };
    const Case cases[] = {
        {1, {0.482812f, 0.048751f}, false}, {2, {0.362187f, 0.222709f}, true},
        {3, {0.403125f, 0.363334f}, false}, {4, {0.446562f, 0.503959f}, true},
        {5, {0.468437f, 0.711251f}, false},
    };
    for (const Case& c : cases) {
        orv::resetProcessState();
        GameTestHost t(Presets{{"level", "5"}}, "SelectionScene");
        ASSERT_TRUE(t.launched()) << t.error();
        SelectionScene* map = t.layer<SelectionScene>();
        t.host().advance(0.5);
        const std::size_t before = t.mark();
        // Level 1 opens during the tap itself, so the car is read before it.
        rt::Vec2 carAt = map->policeCar->position();
        bool carFlipped = map->policeCar->isFlippedX();
        tapLevel(t, c.level);
        // The siren loops, so it would sound on into the level unless stopped; its handle is kept
        // to find that stop in the log.
        const auto siren = t.eventsWith({"\"play\"", "sounds/Police.wav", "\"loop\":true"});
        ASSERT_EQ(siren.size(), 1u) << "level " << c.level;
        const long handle = field(siren[0], "handle");
        EXPECT_EQ(t.eventsWith({"click.mp3"}).size(), 1u);
        // The drive is timed from this frame. At 60 frames a leg, level 3 must open 180 frames
        // later and level 5 after 300, while level 1 opens in this same frame.
        const long tapFrame = frameOf(siren[0]);

        // Frame by frame until the level opens; the map's nodes are read while it still runs.
        for (int i = 0; i < 6 * 60 && t.host().runningSceneName() == "SelectionScene"; ++i) {
            // Sampling before the step leaves the last reading just short of the arrival, which
            // the tolerance of 12 below allows for. The cap of 360 frames outlasts the longest
            // drive of 300. For level 1 the body does not run, as the scene has already changed.
            carAt = map->policeCar->position();
            carFlipped = map->policeCar->isFlippedX();
            t.host().stepFrames(1);
        }
        EXPECT_EQ(t.host().runningSceneName(), kFirstScenes[c.level - 1]) << "level " << c.level;
        EXPECT_NEAR(carAt.x, c.end.x * 640, 12) << "level " << c.level;
        EXPECT_NEAR(carAt.y, c.end.y * 960, 12) << "level " << c.level;
        EXPECT_EQ(carFlipped, c.flipped) << "level " << c.level;

        const auto since = t.eventsSince(before);
        // The stop and the new scene can carry the same frame number, so their order is judged by
        // their place in the log.
        const long stop = indexOf(since, {"\"stop\"", "\"handle\":" + std::to_string(handle)});
        const long shown = indexOf(since, {"\"event\":\"scene\""});
        ASSERT_GE(stop, 0) << "level " << c.level;
        ASSERT_GT(shown, stop) << "level " << c.level;
        // One second a leg: the level opens the moment the car arrives.
        EXPECT_EQ(frameOf(since[static_cast<std::size_t>(shown)]) - tapFrame,
                  c.level == 1 ? 0 : c.level * 60)
            << "level " << c.level;
    }
}

TEST_F(SelectionSceneTest, LockedLevelsIgnoreTapsAndLeaveTheMapOpen) {
    GameTestHost t(Presets{{"level", "2"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(0.5);
    const std::size_t before = t.mark();
    for (int level : {3, 4, 5}) tapLevel(t, level);
    t.host().advance(1.0);
    // An empty log means that a locked level does not even click. The tap on level 2 afterwards
    // shows that the map still responds.
    EXPECT_TRUE(t.eventsSince(before).empty());
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(t.layer<SelectionScene>()->isTouchEnabled());

    tapLevel(t, 2);
    EXPECT_EQ(t.eventsWith({"sounds/Police.wav"}).size(), 1u);
    EXPECT_EQ(t.layer<SelectionScene>()->chosenLevel, 2);
}

TEST_F(SelectionSceneTest, TapsAfterAChoiceAreIgnoredAndThePulseStopsWhereItWas) {
    GameTestHost t(Presets{{"level", "5"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    SelectionScene* map = t.layer<SelectionScene>();
    // At 0.25 s the pulse is on its way down, strictly between 1.0 and 0.9, so a button that
    // snapped back to either end would be noticed.
    t.host().advance(0.25);
    tapLevel(t, 5);
    const float pulseAt = map->levelButtons[4]->scale();
    EXPECT_LT(pulseAt, 1.0f);
    EXPECT_GT(pulseAt, 0.9f);
    // The drive to level 5 lasts 5 s, so after one second the map is still running and has to
    // refuse these taps itself.
    t.host().advance(1.0);
    tapLevel(t, 1);
    tapLevel(t, 5);
    EXPECT_FLOAT_EQ(map->levelButtons[4]->scale(), pulseAt);
    EXPECT_EQ(map->chosenLevel, 5);
    EXPECT_EQ(t.eventsWith({"sounds/Police.wav"}).size(), 1u);
    EXPECT_EQ(t.eventsWith({"click.mp3"}).size(), 1u);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

TEST_F(SelectionSceneTest, BackSilencesTheSirenBeforeTheMenuShows) {
    GameTestHost t(Presets{{"level", "3"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(0.5);
    tapLevel(t, 3);
    const long handle = field(t.eventsWith({"sounds/Police.wav"}).at(0), "handle");
    // One second into a drive of three, so the siren is still sounding when back is pressed.
    t.host().advance(1.0);
    const std::size_t before = t.mark();
    t.back();
    const auto since = t.eventsSince(before);
    const long stop = indexOf(since, {"\"stop\"", "\"handle\":" + std::to_string(handle)});
    const long menu = indexOf(since, {sceneEvent("MainScene")});
    ASSERT_GE(stop, 0);
    EXPECT_GT(menu, stop);
    // The abandoned drive opens nothing later.
    t.host().advance(3.0);
    // Four seconds after the tap, past the three that the drive needed, a callback left running
    // would have opened CarResuceScene.
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

TEST_F(SelectionSceneTest, BackWithoutADriveOnlyOpensTheMenu) {
    GameTestHost t(Presets{}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(0.5);
    t.back();
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
    // No siren was started, so back has nothing to stop and must not log a stop.
    EXPECT_TRUE(t.eventsWith({"\"effect\"", "\"stop\""}).empty());
}

TEST_F(SelectionSceneTest, EverySecondMapOfAProcessAsksForAnAdvertAFifthOfASecondAfterItShows) {
    GameTestHost t(Presets{}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    // Creation 1 is the map made by the launch; the others are made here in the same process.
    // Creations 1 and 3 ask for nothing, 2 and 4 ask once each.
    for (int creation = 1; creation <= 4; ++creation) {
        if (creation > 1) {
            t.host().director().replaceScene(SelectionScene::createScene());
            t.host().stepFrames(1);
        }
        // The map has already shown when this mark is taken, so its scene event is looked up in
        // the whole log further down, not in since.
        const std::size_t before = t.mark();
        t.host().advance(1.0);
        const auto adverts = t.eventsWith({"showChartBoostInterstital", "\"arg\":\"mid\""});
        const auto since = t.eventsSince(before);
        const long advert = indexOf(since, {"showChartBoostInterstital"});
        if (creation % 2 == 1) {
            EXPECT_EQ(advert, -1) << "creation " << creation;
            continue;
        }
        ASSERT_GE(advert, 0) << "creation " << creation;
        const auto shown = t.eventsWith({sceneEvent("SelectionScene")});
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(creation));
        // Twelve frames at 60 a second are the fifth of a second.
        EXPECT_EQ(frameOf(since[static_cast<std::size_t>(advert)]) - frameOf(shown.back()), 12);
        EXPECT_EQ(adverts.size(), static_cast<std::size_t>(creation / 2));
    }
}

}  // namespace

// A host that hands the later levels' pictures over late (a web page): the map asks for the
// level it will likely open as it shows, the car drives and then waits at the level, siren on,
// until the pictures are here; a failed fetch gives the map back to the child, and a new choice
// asks again. Level 1 is a first run's and never asks.
TEST_F(SelectionSceneTest, ALevelWhosePicturesComeLateOpensOnceTheyAreHere) {
    using State = rt::AssetDelivery::State;
    GameTestHost t(Presets{{"level", "3"}}, "SelectionScene");
    ASSERT_TRUE(t.launched()) << t.error();
    // The fetcher captures this by reference, so a later assignment changes what the running map
    // hears at its next ask.
    State answer = State::Coming;
    std::vector<std::string> asks;  // "ahead" or "now", for each ask
    t.host().director().assetDelivery().setFetcher([&](bool wanted) {
        asks.push_back(wanted ? "now" : "ahead");
        return answer;
    });
    // The launch made its map before the fetcher was set, so a second map is needed for its early
    // ask to be recorded.
    t.host().director().replaceScene(SelectionScene::createScene());
    t.host().stepFrames(1);
    EXPECT_EQ(asks, std::vector<std::string>{"ahead"});
    SelectionScene* map = t.layer<SelectionScene>();
    ASSERT_NE(map, nullptr);
    t.host().advance(0.5);

    tapLevel(t, 2);
    const long handle = field(t.eventsWith({"sounds/Police.wav"}).at(0), "handle");
    const std::string sirenStop = "\"handle\":" + std::to_string(handle);
    // Two seconds of driving, then three of waiting at the level.
    t.host().advance(2.0 + 3.0);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(t.eventsWith({"\"stop\"", sirenStop}).empty());
    // Logged once for the whole wait, however often the map asks.
    EXPECT_EQ(t.eventsWith({"level 2 waits for its pictures"}).size(), 1u);
    EXPECT_GT(map->levelButtons[1]->numberOfRunningActions(), 0u) << "the waiting level pulses";
    // Asked on arrival, then four times a second.
    EXPECT_GE(std::count(asks.begin(), asks.end(), "now"), 12);
    // One ask on arrival and 3 x 4 while waiting make 13; the bounds leave one either way for
    // frame timing.
    EXPECT_LE(std::count(asks.begin(), asks.end(), "now"), 14);

    answer = State::Failed;
    // Longer than the quarter second between asks, so the map has heard the new answer by the time
    // of the checks.
    t.host().advance(0.3);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(t.eventsWith({"\"stop\"", sirenStop}).size(), 1u);
    // A failure undoes the whole choice: siren, chosen level, touch and pulse. Level 2 must also
    // return to full size, since its waiting pulse may have been cut off part way.
    EXPECT_EQ(map->chosenLevel, 0);
    EXPECT_TRUE(map->isTouchEnabled());
    EXPECT_GT(map->levelButtons[2]->numberOfRunningActions(), 0u) << "level 3 pulses again";
    EXPECT_EQ(map->levelButtons[1]->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(map->levelButtons[1]->scale(), 1.0f);
    const std::size_t asked = asks.size();
    // If the asking went on, this second would add about four more entries.
    t.host().advance(1.0);
    EXPECT_EQ(asks.size(), asked) << "a failed fetch is not asked for again by itself";

    answer = State::Coming;
    tapLevel(t, 2);
    const auto sirens = t.eventsWith({"sounds/Police.wav"});
    ASSERT_EQ(sirens.size(), 2u);
    const std::string secondSiren = "\"handle\":" + std::to_string(field(sirens[1], "handle"));
    // Two seconds of driving and half a second of waiting, so the pictures become ready with the
    // car already at the level.
    t.host().advance(2.5);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    answer = State::Ready;
    const std::size_t before = t.mark();
    t.host().advance(0.3);
    const auto since = t.eventsSince(before);
    const long stop = indexOf(since, {"\"stop\"", secondSiren});
    const long shown = indexOf(since, {sceneEvent("OrvantideDressupScene")});
    t.host().advance(1.0);
    EXPECT_EQ(t.host().runningSceneName(), "OrvantideDressupScene");
    ASSERT_GE(stop, 0);
    // The scene may show only after the 0.3 s window, which leaves shown at -1. That is accepted
    // because the running scene has been checked after a further second.
    EXPECT_TRUE(shown < 0 || shown > stop);

    // The first run's level opens at the tap, asking nothing.
    GameTestHost first(Presets{{"level", "3"}}, "SelectionScene");
    ASSERT_TRUE(first.launched()) << first.error();
    // Set after the launch, so it covers what follows the tap and not what the map asked while it
    // was being made.
    first.host().director().assetDelivery().setFetcher([&](bool) {
        ADD_FAILURE() << "level 1 asked for its pictures";
        return State::Coming;
    });
    first.host().advance(0.5);
    tapLevel(first, 1);
    EXPECT_EQ(first.host().runningSceneName(), "AlarmScene");
}
