#pragma once

#include <memory>
#include <vector>

#include "game/kit/DraggableTool.h"
#include "game/kit/GameLayer.h"
#include "game/kit/ProgressGauge.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/ProgressTimer.h"

namespace orv {

// Level 3 opens at a road accident: the thief's car races off, the police car brings the
// officer, the police tape goes up, and the player puts out the two fires on the crashed car
// with the extinguisher (the gauge fills meanwhile) and forces its door with the crowbar. The
// view zooms in on the open door and the car chase begins.
class CarResuceScene : public GameLayer {
public:
    static constexpr const char* kClassName = "CarResuceScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "PoliceCarMinigame";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<CarResuceScene>(); }

    // A fire starts at this strength (its scale); each move of the nozzle over it takes one step.
    static constexpr float kFireStrength = 1.5f;
    static constexpr float kFireStep = 0.01f;
    static constexpr float kGaugeStep = 0.37f;

    bool init();
    Hint nextHint() const override;

    // The steps of the opening, in the one sequence init() starts.
    void moveTheiftCar();
    void movePoliceCar();
    void stopPoliceCar();
    void showGirl();
    void showButtons();

    void moveProgressBarIn();
    void moveProgressBarOut();
    void setProgressBar();
    void showNext();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    bool extinguisherPhase = false;
    bool doorPhase = false;
    rt::Vec2 toolReturnPoint;
    rt::EffectHandle loopEffect = 0;
    rt::EffectHandle fireEffect = 0;
    int gaugeSlideCount = 0;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* thiefCar = nullptr;
    rt::Sprite* thiefRearWheel = nullptr;
    rt::Sprite* thiefFrontWheel = nullptr;
    rt::Sprite* policeCar = nullptr;
    rt::Sprite* policeWheel = nullptr;
    rt::Sprite* policeDoorClosed = nullptr;
    rt::Sprite* policeDoorOpen = nullptr;
    rt::Sprite* officerSprite = nullptr;
    rt::Sprite* gaugeBackground = nullptr;
    rt::ProgressTimer* gaugeTimer = nullptr;
    rt::Sprite* introCard = nullptr;
    rt::ProgressTimer* borderStripUpper = nullptr;
    rt::Sprite* accidentSprite = nullptr;
    rt::Sprite* carDoor = nullptr;
    rt::Sprite* carDoorOpen = nullptr;
    rt::ProgressTimer* borderStripLower = nullptr;
    rt::ParticleSystem* leftSmoke = nullptr;
    rt::ParticleSystem* leftFire = nullptr;
    rt::ParticleSystem* rightSmoke = nullptr;
    rt::ParticleSystem* rightFire = nullptr;
    rt::Sprite* extinguisherButtonBack = nullptr;
    rt::Sprite* doorToolButtonBack = nullptr;
    rt::Sprite* extinguisherIcon = nullptr;
    rt::Sprite* doorToolIcon = nullptr;
    rt::Sprite* extinguisherTool = nullptr;
    rt::Sprite* doorTool = nullptr;
    rt::Sprite* nozzleProbe = nullptr;
    rt::Sprite* leftFireZone = nullptr;
    rt::Sprite* rightFireZone = nullptr;
    rt::Sprite* doorLockZone = nullptr;
    rt::Sprite* doorTargetRing = nullptr;
    rt::ParticleSystem* steamParticle = nullptr;

private:
    // Lowers one fire and its smoke by a step while the nozzle is over it and it still burns.
    void douse(rt::Sprite* zone, rt::ParticleSystem* fire, rt::ParticleSystem* smoke);
    void firesOut();
    void forceDoor();
    // Takes a tool off its button: the icon goes, the tool shows where the finger is.
    void pickUp(rt::Sprite* icon, rt::Sprite* tool, DraggableTool& grip, rt::Vec2 at);

    ProgressGauge m_gauge;
    DraggableTool m_extinguisher;
    DraggableTool m_doorTool;
};

}  // namespace orv
