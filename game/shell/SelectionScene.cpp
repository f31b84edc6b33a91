#include "game/shell/SelectionScene.h"

#include <algorithm>
#include <string>

#include "game/app/HostBridge.h"
#include "game/kit/Motions.h"
#include "runtime/services/Log.h"

namespace orv {

bool SelectionScene::flagadcount = false;

namespace {

constexpr int kLevels = Progress::kLevels;
// How often the car, arrived, asks again whether its level's pictures have come.
constexpr float kAskAgainSeconds = 0.25f;

const rt::Vec2 kButtonPositions[kLevels] = {
    {0.84375f, 0.24375f}, {0.348437f, 0.298958f}, {0.515625f, 0.436458f},
    {0.36875f, 0.61875f}, {0.570312f, 0.78125f},
};

// The roads to each level, as relative points. Between two legs the car turns round, first to
// face right, then back, and so on. The drive takes one second a leg, so the car arrives after
// as many seconds as the level has legs.
struct Drive {
    std::vector<rt::Vec2> legs;
    float arrival;
};
const Drive& driveTo(int level) {
    static const rt::Vec2 start{0.089062f, 0.149792f};
    static const rt::Vec2 bend{0.6625f, 0.307084f};
    static const Drive drives[kLevels] = {
        {{}, 0},
        {{start, {0.362187f, 0.222709f}}, 2},
        {{start, bend, {0.403125f, 0.363334f}}, 3},
        {{start, bend, {0.240625f, 0.403959f}, {0.446562f, 0.503959f}}, 4},
        {{start, bend, {0.244999f, 0.403959f}, {0.743437f, 0.621667f}, {0.468437f, 0.711251f}}, 5},
    };
    return drives[level - 1];
}

orv::Frac buttonAt(int level) {
    return frac(kButtonPositions[level - 1].x, kButtonPositions[level - 1].y);
}

constexpr NodeRow kNodes[] = {
    {.member = &SelectionScene::background,
     .image = "selectionscene/bg.png",
     .at = frac(0.5f, 0.5f)},
    {.member = &SelectionScene::policeCar,
     .image = "selectionscene/policecar.png",
     .at = frac(0.482812f, 0.048751f)},
    // The roof light belongs to the car, so it rides along on the drive.
    {.member = &SelectionScene::light,
     .image = "ambulanceminigame/light.png",
     .parent = &SelectionScene::policeCar,
     .at = frac(0.075f, 0.048958f),
     .scale = 0.4f,
     .motion = motion::blink(2.0f, 0.5f)},
    {.member = &SelectionScene::house, .image = "selectionscene/house.png", .at = frac(0.5f, 0.5f)},
    {.member = &SelectionScene::car,
     .image = "selectionscene/car.png",
     .at = frac(0.367188f, 0.422918f)},
    {.member = &SelectionScene::drowningMan,
     .image = "selectionscene/drowing-man.png",
     .at = frac(0.753125f, 0.819792f),
     .motion = motion::bob(10, 1.0f)},
    {.member = &SelectionScene::water,
     .image = "selectionscene/water.png",
     .at = frac(0.73125f, 0.79375f)},
    {.member = &SelectionScene::cat,
     .image = "selectionscene/cat.png",
     .at = frac(0.276563f, 0.558334f),
     .motion = motion::bob(4, 1.5f)},
    {.member = &SelectionScene::wire,
     .image = "selectionscene/wire.png",
     .at = frac(0.317187f, 0.601042f)},
};

}  // namespace

// Once a level is chosen the car is on its way; with the whole day done no level pulses.
Hint SelectionScene::nextHint() const {
    return chosenLevel == 0 ? Hint::tap(pulsingLevel) : Hint::none();
}

bool SelectionScene::init() {
    if (!initLayer()) return false;

    if (flagadcount) {
        runAction(rt::seq(rt::delay(0.2f), rt::call([this] { showAd(); })));
        flagadcount = false;
    } else {
        flagadcount = true;
    }

    // Stored values the game never writes are shown as the nearest real level; the store keeps
    // them.
    const int stored = store().getInt("level");
    Progress::CurrentLevel = std::clamp(stored, 1, kLevels);
    if (stored < 0 || stored > kLevels)
        rt::director().log().warning("level map: stored level " + std::to_string(stored) +
                                     " shown as " + std::to_string(Progress::CurrentLevel));
    const int level5 = store().getInt("level5");

    addNodes(kNodes);

    for (int i = 1; i <= kLevels; ++i) {
        const std::string image = "selectionscene/button/" + std::to_string(i) + ".png";
        levelButtons.push_back(
            addNode({.image = image.c_str(), .at = buttonAt(i), .z = 1, .tag = i}));
    }
    for (int i = 1; i <= kLevels; ++i)
        locks.push_back(addNode({.image = "selectionscene/0.png",
                                 .at = buttonAt(i),
                                 .z = 1,
                                 .visible = i > Progress::CurrentLevel,
                                 .tag = i}));
    // The level to play next pulses, until the whole game has been finished.
    if (level5 < 1) {
        pulsingLevel = levelButtons[Progress::CurrentLevel - 1];
        pulsingLevel->runAction(pulse());
    }
    // Where a host fetches pictures late, the level the child will likely play next starts on
    // its way while the child looks at the map.
    rt::director().assetDelivery().prefetch(Progress::kFirstScenes[Progress::CurrentLevel - 1]);

    enableTouchAndBack();
    return true;
}

void SelectionScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 point = touchPoint(touches);
    for (rt::Sprite* button : levelButtons) {
        if (!hitTest(button, point) || button->tag() > Progress::CurrentLevel) continue;
        button->stopAllActions();
        PoliceCarMoveAction(button->tag());
        // One choice per visit: the drive and the scene change are under way.
        setTouchEnabled(false);
        playClick();
        return;
    }
}

void SelectionScene::PoliceCarMoveAction(int level) {
    sirenHandle = playLoop("sounds/Police.wav");
    chosenLevel = level;
    if (level < 1 || level > kLevels) {
        changescene();
        return;
    }
    const Drive& drive = driveTo(level);
    if (drive.legs.empty()) {
        changescene();
        return;
    }
    std::vector<rt::ActionPtr> steps;
    bool facingRight = false;
    for (std::size_t i = 0; i < drive.legs.size(); ++i) {
        if (i > 0) {
            facingRight = !facingRight;
            steps.push_back(rt::flipX(facingRight));
        }
        rt::IntervalPtr leg = rt::moveTo(1.0f, rel(drive.legs[i].x, drive.legs[i].y));
        steps.push_back(i == 0 ? rt::easeSineOut(std::move(leg)) : std::move(leg));
    }
    policeCar->runAction(rt::seq(std::move(steps)));
    runAction(rt::seq(rt::delay(drive.arrival), rt::call([this] { changescene(); })));
}

void SelectionScene::changescene() {
    if (chosenLevel < 1 || chosenLevel > kLevels) {
        stopLoop(sirenHandle);
        return;
    }
    const char* first = Progress::kFirstScenes[chosenLevel - 1];
    const std::string level = "level " + std::to_string(chosenLevel);
    switch (rt::director().assetDelivery().prepare(first)) {
        case rt::AssetDelivery::State::Ready:
            break;
        case rt::AssetDelivery::State::Coming:
            // The car waits at the level with its siren on, and the level pulses, until its
            // pictures are here.
            if (!waitingForPictures) {
                rt::director().log().info("level map: " + level + " waits for its pictures");
                levelButtons[chosenLevel - 1]->runAction(pulse());
            }
            waitingForPictures = true;
            runAction(rt::seq(rt::delay(kAskAgainSeconds), rt::call([this] { changescene(); })));
            return;
        case rt::AssetDelivery::State::Failed:
            // The host has told why; the child may choose again, which asks again.
            rt::director().log().warning("level map: " + level +
                                         " could not get its pictures; the map stays");
            choosable();
            return;
    }
    // Leaving silences the siren. If the level cannot be opened the map stays, so the child can
    // choose again.
    if (!leave(first, Transition::Fade) && !isLeaving()) setTouchEnabled(true);
}

void SelectionScene::choosable() {
    waitingForPictures = false;
    stopLoop(sirenHandle);
    sirenHandle = 0;
    if (chosenLevel >= 1 && chosenLevel <= kLevels) {
        rt::Sprite* chosen = levelButtons[chosenLevel - 1];
        chosen->stopAllActions();
        chosen->setScale(1.0f);
    }
    chosenLevel = 0;
    if (pulsingLevel != nullptr) {
        pulsingLevel->stopAllActions();
        pulsingLevel->runAction(pulse());
    }
    setTouchEnabled(true);
}

void SelectionScene::showAd() {
    host::showInterstitial("mid");
}

void SelectionScene::onBackPressed() {
    leave("MainScene", Transition::Direct);
}

}  // namespace orv
