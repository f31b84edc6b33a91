#include "level3/PoliceCarMinigame.h"

#include "shell/SelectionScene.h"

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

void PoliceCarMinigame::unlockLevel4() {
    if (store().getInt("level") > 3) return;
    SelectionScene::CurrentLevel = 4;
    store().setInt("level", 4);
    store().flush();
}

void PoliceCarMinigame::retriedChaseUnlocks() {
    unlockLevel4();
}

void PoliceCarMinigame::gameOverSound() {
    audio().stopEffect(sirenEffect);
}

void PoliceCarMinigame::retryPressed() {
    playClick();
    RestartScene();
}

void PoliceCarMinigame::skipPressed() {
    playClick();
    audio().stopEffect(sirenEffect);
    leaveTo(sceneNamed("SelectionScene"), Transition::Fade);
}

void PoliceCarMinigame::captureBegins() {
    unlockLevel4();
}

}  // namespace orv
