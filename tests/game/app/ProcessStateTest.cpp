/*
 * Checks that resetProcessState restores both the game's static values and its sequence of random
 * draws. It records eight draws after one reset, disturbs everything, resets again and compares.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/app/ProcessState.h"
#include "game/kit/GameRandom.h"
#include "game/kit/Progress.h"
#include "game/level2/GunShootingMiniGame.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"
#include "game/level4/JumpingMiniGame.h"
#include "game/shell/GDPRScene.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"

namespace {

using namespace orv;

// With 1000 possible values a draw, eight equal draws in a row are very unlikely to be chance.
std::vector<int> draws(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(drawBelow(1000));
    return out;
}

// Whatever an earlier game in the process left behind, the next one starts as a first run does.
TEST(ProcessStateTest, EveryProcessWideValueGoesBackToAFreshProcess) {
    resetProcessState();
    const std::vector<int> first = draws(8);

    // Each value is set away from the start value expected below, so one that the reset misses
    // shows up.
    MainScene::flagfirst = false;
    SelectionScene::flagadcount = true;
    GDPRScene::currentAccountTag = 3;
    Progress::CurrentLevel = 5;
    GunShootingMiniGame::gungameretrycount = 2;
    PoliceCarMinigame::retrycount = 1;
    PoliceBikeMinigame::retrycount = 1;
    JumpingMiniGame::jumpgameretrycount = 1;
    // Moves the sequence further on, so the same eight draws return only if the reset restarts it.
    draws(3);

    resetProcessState();
    EXPECT_TRUE(MainScene::flagfirst);
    EXPECT_FALSE(SelectionScene::flagadcount);
    EXPECT_EQ(GDPRScene::currentAccountTag, 0);
    EXPECT_EQ(Progress::CurrentLevel, 1);
    EXPECT_EQ(GunShootingMiniGame::gungameretrycount, 0);
    EXPECT_EQ(PoliceCarMinigame::retrycount, 0);
    EXPECT_EQ(PoliceBikeMinigame::retrycount, 0);
    EXPECT_EQ(JumpingMiniGame::jumpgameretrycount, 0);
    EXPECT_EQ(draws(8), first);
}

}  // namespace
