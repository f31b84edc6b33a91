#include "game/app/OrvantideApp.h"

#include "game/app/HostBridge.h"
#include "game/app/ScenePictures.h"
#include "game/app/Screens.h"
#include "game/kit/GrownUpSettings.h"
#include "game/shell/GDPRScene.h"
#include "game/shell/MainScene.h"
#include "runtime/app/Director.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/Audio.h"

namespace orv {

bool OrvantideApp::applicationDidFinishLaunching() {
    rt::Director& director = rt::director();
    director.setProjection2D();
    director.setAnimationInterval(1.0 / 60.0);
    director.setDesignResolution({640, 960}, rt::ResolutionPolicy::ExactFit);
    // Every effect's file looked at now, not in the frame of a tap that first plays it.
    director.resources().checkSoundsAhead("sounds");
    // Before the music starts, so music turned off is never heard for a moment.
    GrownUpSettings::adoptHostChoices(director.store(), director.launchOptions());
    GrownUpSettings::read(director.store(), &director.log())
        .applyTo(director.audio(), director.hostControls());
    // A host's mute button is a view of the music and sounds choices: a press is the corner's.
    director.hostControls().setMuteHandler(
        [](bool muted) { GrownUpSettings::setAllSound(!muted); });
    director.audio().playMusic("sounds/bg.mp3", true);
    // Two copies of the game open on one save merge their progress; neither may take it back.
    director.store().keepRising("level");
    director.store().keepRising("level5");

    registerScreens(director.scenes());
    registerScenePictures(director.scenes());
    // A host that fetches pictures late ships first what a first run shows before the level map:
    // the consent screen, the menu and level 1, and the map it ends on.
    director.assetDelivery().setFirstScreens(director.scenes().chainFrom(GDPRScene::kClassName));

    // The main menu is built first: its creation steps run now, its actions once it is shown.
    auto mainMenu = MainScene::createScene();
    auto consent = GDPRScene::createScene(1, std::move(mainMenu));

    const std::string& start = director.launchOptions().startScene;
    if (!start.empty() && director.scenes().has(start)) {
        director.runWithScene(director.scenes().create(start));
        return true;
    }
    director.runWithScene(std::move(consent));
    return true;
}

void OrvantideApp::applicationDidEnterBackground() {
    rt::director().stopAnimation();
    rt::director().audio().pauseMusic();
    rt::director().audio().pauseAllEffects();
}

void OrvantideApp::applicationWillEnterForeground() {
    rt::director().startAnimation();
    rt::director().audio().resumeMusic();
    rt::director().audio().resumeAllEffects();
}

rt::HostRequests OrvantideApp::hostRequests() const {
    return host::requests();
}

}  // namespace orv
