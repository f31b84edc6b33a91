/*
 * Writes starting values straight into the statics of the shell, the progress and four mini-games,
 * then restarts the random draws; the values are not all zero, as the first-run flag starts true
 * and the level at 1.
 */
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

namespace orv {

void resetProcessState() {
    MainScene::flagfirst = true;
    SelectionScene::flagadcount = false;
    GDPRScene::currentAccountTag = 0;
    Progress::CurrentLevel = 1;
    GunShootingMiniGame::gungameretrycount = 0;
    PoliceCarMinigame::retrycount = 0;
    PoliceBikeMinigame::retrycount = 0;
    JumpingMiniGame::jumpgameretrycount = 0;
    resetDrawBelow();
}

}  // namespace orv
