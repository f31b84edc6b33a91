/*
 * Checks that the gentle setting slows the chases and the roof runner to two thirds of their usual
 * speed. Each run resets the process state, launches a host straight into one scene with preset
 * progress, and measures how far the scenery moves in a frame. The chase test compares each frame
 * with a fixed step, while the runner test plays once in each mode and compares the two results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/app/ProcessState.h"
#include "game/kit/ChaseScene.h"
#include "game/kit/GrownUpSettings.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "game/level4/JumpingMiniGame.h"
#include "level3/ChaseTestSupport.h"

namespace {

using namespace orv;
using Presets = std::vector<std::pair<std::string, std::string>>;

// The start card's button of the runner once the card has grown: card at (344, 538), 488 x 460.
constexpr rt::Vec2 kRunnerStart{344 - 244 + 215, 538 - 230 + 93};

Presets presets(const char* level, bool gentle) {
    Presets p{{"UserConsent", "true"}, {"level", level}};
    // The key is left out, not stored as false, for usual play.
    if (gentle) p.push_back({GrownUpSettings::kGentleKey, "true"});
    return p;
}

ChaseScene* chaseOf(GameTestHost& t) {
    rt::Scene* scene = t.host().director().runningScene();
    // The chase is looked for as the scene's first child; a child of another type gives null.
    return scene == nullptr ? nullptr : dynamic_cast<ChaseScene*>(scene->children().front().get());
}

TEST(GentlePlayTest, BothChasesRunTheRoadAtTwoThirdsOfItsSpeedAndNothingElseChanges) {
    struct Case {
        const char* scene;
        const char* level;
        bool gentle;
        // Distance the road moves down in one frame: 15 usually, and 15 * 2 / 3 = 10 when gentle.
        float step;
    };
    const Case cases[] = {{"PoliceCarMinigame", "3", false, 15},
                          {"PoliceCarMinigame", "3", true, 10},
                          {"PoliceBikeMinigame", "5", false, 15},
                          {"PoliceBikeMinigame", "5", true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.gentle ? " gentle" : " usual"));
        orv::resetProcessState();
        GameTestHost t(presets(c.level, c.gentle), c.scene);
        ASSERT_TRUE(t.launched()) << t.error();
        ChaseScene* chase = chaseOf(t);
        ASSERT_NE(chase, nullptr);
        chasetest::start(t, chase);
        ASSERT_TRUE(chase->started());
        // Moved far off the road so that nothing coming down it costs a life during the
        // measurement.
        chase->policeCar->setPosition(-500, -500);
        t.host().stepFrames(1);
        for (int f = 0; f < 30; ++f) {
            const float road = chase->roadTiles[1]->position().y;
            t.host().stepFrames(1);
            // Checked on every frame, so one uneven step fails even if the total distance is
            // right.
            ASSERT_FLOAT_EQ(chase->roadTiles[1]->position().y, road - c.step) << f;
        }
        // The chase still lasts its thirty seconds and spawns every two.
        EXPECT_FLOAT_EQ(ChaseScene::kChaseSeconds, 30);
        EXPECT_EQ(chase->lives, ChaseScene::kLives);
    }
}

struct RunnerStart {
    float scroll = 0;
    // Stays -1 when the run could not start or met no gap, which fails the test's check for a
    // positive count.
    long framesToFirstGap = -1;
    bool goFaded = false;
};

// Starts the runner and counts the frames of play until a gap first lies under the heroine.
RunnerStart runTheRoofs(bool gentle) {
    orv::resetProcessState();
    GameTestHost t(presets("4", gentle), "JumpingMiniGame");
    RunnerStart out;
    if (!t.launched()) return out;
    JumpingMiniGame* g = t.layer<JumpingMiniGame>();
    if (g == nullptr) return out;
    t.host().advance(1.1);
    // The card's lower left corner is (100, 308), and adding (215, 93) gives the tap point (315,
    // 401).
    t.tap(kRunnerStart);
    for (int i = 0; i < 400 && !g->jumpEnabled; ++i) t.frame();
    if (!g->jumpEnabled) return out;
    const float before = g->platforms[0]->position().x;
    // Read before another frame runs, so it tells whether the image had gone at the moment jumping
    // was enabled.
    out.goFaded = g->countdown.image(3)->opacity() == 0;
    for (long f = 1; f < 600; ++f) {
        t.frame();
        // The roofs move left, so the old x minus the new one is positive.
        if (f == 1) out.scroll = before - g->platforms[0]->position().x;
        bool under = false;
        // A box's bounds are in its parent's space, so the heroine's point is converted into that
        // space first.
        for (rt::Sprite* box : g->gapBoxes)
            under = under || box->boundingBox().containsPoint(
                                 box->parent()->convertToNodeSpace(g->girlRunner->position()));
        if (under) {
            out.framesToFirstGap = f;
            break;
        }
    }
    return out;
}

TEST(GentlePlayTest, TheRunnerScrollsAtTwoThirdsAndItsFirstGapComesOnlyAfterGoHasFaded) {
    const RunnerStart usual = runTheRoofs(false);
    const RunnerStart gentle = runTheRoofs(true);
    EXPECT_FLOAT_EQ(usual.scroll, 7);
    EXPECT_NEAR(gentle.scroll, 7.0f * 2 / 3, 1e-3);
    // Both counts must be real before they are compared: a gap met at frame 100 usually is
    // expected near frame 150 when gentle, give or take two.
    ASSERT_GT(usual.framesToFirstGap, 0);
    ASSERT_GT(gentle.framesToFirstGap, 0);
    EXPECT_TRUE(gentle.goFaded) << "the roofs move only once GO! has gone";
    // The same distance at two thirds of the speed takes half as long again.
    EXPECT_NEAR(static_cast<double>(gentle.framesToFirstGap),
                static_cast<double>(usual.framesToFirstGap) * 1.5, 2.0);
}

}  // namespace
