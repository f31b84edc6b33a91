#pragma once

#include <memory>
#include <vector>

#include "game/kit/GameLayer.h"
#include "game/kit/Progress.h"

namespace orv {

// The level map: a town with five level buttons, a lock over every level not yet unlocked, and
// a police car that drives along the roads to the chosen level before its first scene opens.
// It reads the stored progress each time it is created.
class SelectionScene : public GameLayer {
public:
    static constexpr const char* kClassName = "SelectionScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<SelectionScene>(); }
    bool init();
    Hint nextHint() const override;

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    // Starts the siren and the drive to `level`, then the scene change when the car arrives.
    void PoliceCarMoveAction(int level);
    // Opens the chosen level, once its pictures are here (see rt::AssetDelivery).
    void changescene();
    void showAd();

    // Flips on every creation: every second level map of a process asks for an interstitial.
    static bool flagadcount;

    rt::Sprite* background = nullptr;
    rt::Sprite* policeCar = nullptr;
    rt::Sprite* light = nullptr;
    rt::Sprite* house = nullptr;
    rt::Sprite* car = nullptr;
    rt::Sprite* drowningMan = nullptr;
    rt::Sprite* water = nullptr;
    rt::Sprite* cat = nullptr;
    rt::Sprite* wire = nullptr;
    std::vector<rt::Sprite*> levelButtons;
    std::vector<rt::Sprite*> locks;
    rt::EffectHandle sirenHandle = 0;
    int chosenLevel = 0;
    rt::Sprite* pulsingLevel = nullptr;  // the level the map invites the child to play
    bool waitingForPictures = false;

private:
    // No level chosen any more: the siren off, the invitation back, taps taken again.
    void choosable();
};

}  // namespace orv
