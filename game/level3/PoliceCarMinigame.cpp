/*
 * Gives the shared chase base the pictures, lane, scales and warning light of the car chase, and
 * raises the player's progress to level 4 as soon as the capture begins.
 */
#include "game/level3/PoliceCarMinigame.h"

#include "game/kit/Progress.h"

namespace orv {

int PoliceCarMinigame::retrycount = 0;

const ChaseScene::ChaseLook PoliceCarMinigame::kLook{
    .thiefImage = "ambulanceminigame/theifcar.png",
    .thiefLaneY = 446,
    .thiefScale = {1, 0.7f},
    .policeImage = "ambulanceminigame/policecar.png",
    .policeScale = 1,
    .lightAt = {59, 82},
    .lightDarkPause = 2,
    .lifeImage = "ambulanceminigame/button/3.png",
    .startSplashImage = "ambulanceminigame/splash/first/1.png",
};

void PoliceCarMinigame::captureBegins() {
    Progress::raiseLevel(4);
}

}  // namespace orv
