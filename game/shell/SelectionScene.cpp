#include "shell/SelectionScene.h"

#include <algorithm>
#include <string>

#include "app/HostBridge.h"
#include "services/Log.h"

namespace orv {

bool SelectionScene::flagadcount = false;

namespace {

constexpr int kLevels = 5;

const rt::Vec2 kButtonPositions[kLevels] = {
    {0.84375f, 0.24375f}, {0.348437f, 0.298958f}, {0.515625f, 0.436458f},
    {0.36875f, 0.61875f}, {0.570312f, 0.78125f},
};

const char* const kFirstScenes[kLevels] = {
    "AlarmScene", "OrvantideDressupScene", "CarResuceScene", "CatRescueScene", "OldManRescueScene",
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

// A gentle bob around the node's start, `reach` units up and down, `seconds` per move.
rt::ActionPtr bob(rt::Vec2 at, float reach, float seconds) {
    return rt::forever(rt::seq(rt::moveTo(seconds, {at.x, at.y - reach}), rt::moveTo(seconds, {at.x, at.y + reach})));
}

}  // namespace

bool SelectionScene::init() {
    if (!initLayer()) return false;

    if (flagadcount) {
        runAction(rt::seq(rt::delay(0.2f), rt::call([this] { showAd(); })));
        flagadcount = false;
    } else {
        flagadcount = true;
    }

    // Stored values the game never writes are shown as the nearest real level; the store keeps them.
    const int stored = store().getInt("level");
    CurrentLevel = std::clamp(stored, 1, kLevels);
    if (stored < 0 || stored > kLevels)
        rt::director().log().warning("level map: stored level " + std::to_string(stored) + " shown as " +
                                     std::to_string(CurrentLevel));
    const int level5 = store().getInt("level5");

    struct Row {
        rt::Sprite* SelectionScene::*member;
        const char* image;
        rt::Vec2 position;
    };
    const Row rows[] = {
        {&SelectionScene::background, "selectionscene/bg.png", {0.5f, 0.5f}},
        {&SelectionScene::policeCar, "selectionscene/policecar.png", {0.482812f, 0.048751f}},
        {&SelectionScene::house, "selectionscene/house.png", {0.5f, 0.5f}},
        {&SelectionScene::car, "selectionscene/car.png", {0.367188f, 0.422918f}},
        {&SelectionScene::drowningMan, "selectionscene/drowing-man.png", {0.753125f, 0.819792f}},
        {&SelectionScene::water, "selectionscene/water.png", {0.73125f, 0.79375f}},
        {&SelectionScene::cat, "selectionscene/cat.png", {0.276563f, 0.558334f}},
        {&SelectionScene::wire, "selectionscene/wire.png", {0.317187f, 0.601042f}},
    };
    for (const Row& row : rows) {
        this->*row.member = addSprite(row.image, rel(row.position.x, row.position.y), 0);
        // The roof light belongs to the car, so it rides along on the drive.
        if (row.member == &SelectionScene::policeCar) {
            light = addSprite(policeCar, "ambulanceminigame/light.png", rel(0.075f, 0.048958f), 0);
            light->setScale(0.4f);
            light->runAction(rt::forever(
                rt::seq(rt::fadeOut(0.1f), rt::delay(2.0f), rt::fadeIn(0.1f), rt::delay(0.5f))));
        }
    }
    drowningMan->runAction(bob(drowningMan->position(), 10, 1.0f));
    cat->runAction(bob(cat->position(), 4, 1.5f));

    for (int i = 1; i <= kLevels; ++i) {
        const rt::Vec2 at = rel(kButtonPositions[i - 1].x, kButtonPositions[i - 1].y);
        rt::Sprite* button = addSprite("selectionscene/button/" + std::to_string(i) + ".png", at, 1);
        button->setTag(i);
        levelButtons.push_back(button);
    }
    for (int i = 1; i <= kLevels; ++i) {
        const rt::Vec2 at = rel(kButtonPositions[i - 1].x, kButtonPositions[i - 1].y);
        rt::Sprite* lock = addSprite("selectionscene/0.png", at, 1);
        lock->setTag(i);
        lock->setVisible(i > CurrentLevel);
        locks.push_back(lock);
    }
    // The level to play next pulses, until the whole game has been finished.
    if (level5 < 1)
        levelButtons[CurrentLevel - 1]->runAction(
            rt::forever(rt::seq(rt::scaleTo(0.5f, 0.9f), rt::scaleTo(0.5f, 1.0f))));

    enableTouchAndBack();
    return true;
}

void SelectionScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 point = touchPoint(touches);
    for (rt::Sprite* button : levelButtons) {
        if (!hitTest(button, point) || button->tag() > CurrentLevel) continue;
        button->stopAllActions();
        PoliceCarMoveAction(button->tag());
        // One choice per visit: the drive and the scene change are under way.
        setTouchEnabled(false);
        playClick();
        return;
    }
}

void SelectionScene::PoliceCarMoveAction(int level) {
    sirenHandle = playEffect("sounds/Police.wav", true);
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
    audio().stopEffect(sirenHandle);
    if (chosenLevel < 1 || chosenLevel > kLevels) return;
    changeScene(sceneNamed(kFirstScenes[chosenLevel - 1]), Transition::Fade);
}

void SelectionScene::showAd() { host::showInterstitial("mid"); }

void SelectionScene::onBackPressed() {
    if (sirenHandle != 0) audio().stopEffect(sirenHandle);
    changeScene(sceneNamed("MainScene"), Transition::Direct);
}

}  // namespace orv
