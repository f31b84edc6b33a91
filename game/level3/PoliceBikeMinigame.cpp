#include "game/level3/PoliceBikeMinigame.h"

#include "game/kit/Progress.h"

namespace orv {

int PoliceBikeMinigame::retrycount = 0;

const ChaseScene::ChaseLook PoliceBikeMinigame::kLook{
    .thiefImage = "ambulanceminigame/theifbike.png",
    .thiefLaneY = 436,
    .thiefScale = {0.75f, 0.75f},
    .policeImage = "ambulanceminigame/policebike.png",
    .policeScale = 0.75f,
    .lightAt = {51, 38},
    .lightDarkPause = 0.5f,
    .lifeImage = "ambulanceminigame/button/3a.png",
    .startSplashImage = "ambulanceminigame/splash/first/bike-chaze.png",
};

// Skipping the last chase still ends the day.
void PoliceBikeMinigame::wayOnPressed() {
    Progress::markLevel5Done();
}

void PoliceBikeMinigame::captureStarted() {
    // The siren ends with the capture; the brake a second later is heard on its own.
    audio().stopAllEffects();
    Progress::markLevel5Done();
}

}  // namespace orv
