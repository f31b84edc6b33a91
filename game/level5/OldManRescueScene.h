#pragma once

#include <memory>
#include <vector>

#include "game/kit/DraggableTool.h"
#include "game/kit/GameLayer.h"

namespace orv {

// The first scene of the river: a man waves for help in the water while a thief runs off. The
// child drags the lifebuoy onto the man, taps the reel to set it up on the bank and turns its
// handle seven times, each turn pulling the man closer; then the next button leads to the chase.
class OldManRescueScene : public GameLayer {
public:
    static constexpr const char* kClassName = "OldManRescueScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "PoliceBikeMinigame";
    static std::unique_ptr<rt::Scene> createScene() {
        return orv::createScene<OldManRescueScene>();
    }

    // The man pulled in gets this much closer (lower) and larger with every turn of the handle.
    static constexpr float kPullPerTurn = 50;
    static constexpr float kGrowPerTurn = 0.05f;
    static constexpr float kRopeShortenPerTurn = 0.06f;
    static constexpr int kTurns = 7;
    // A turn plays the handle's three frames; the handle takes no new turn until it has ended.
    static constexpr float kTurnSeconds = 0.6f;

    bool init();
    Hint nextHint() const override;

    void setCharacter();
    void showUpHand();
    void showDownHand();
    void createButtons();
    void playpolicesound();
    void setFlagRope();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* background = nullptr;
    rt::Sprite* heldMan = nullptr;
    rt::Sprite* manBody = nullptr;
    rt::Sprite* shirt = nullptr;
    rt::Sprite* loweredArm = nullptr;
    rt::Sprite* loweredArmBack = nullptr;
    rt::Sprite* raisedArms = nullptr;
    // The eyeball also carries the arm-waving timer, so stopping its actions ends the waving.
    rt::Sprite* eyeball = nullptr;
    rt::Sprite* openEyes = nullptr;
    rt::Sprite* closedEyes = nullptr;
    rt::Sprite* upperWater = nullptr;
    rt::Sprite* ground = nullptr;
    rt::Sprite* rope = nullptr;
    rt::Sprite* reel = nullptr;
    rt::Sprite* handle = nullptr;
    rt::Sprite* arrow = nullptr;
    rt::Sprite* thief = nullptr;
    rt::Sprite* introPicture = nullptr;
    rt::Sprite* nextButton = nullptr;
    rt::Sprite* slot1 = nullptr;
    rt::Sprite* slot2 = nullptr;
    rt::Sprite* tool1 = nullptr;
    rt::Sprite* tool2 = nullptr;

    bool tool1Active = false;
    bool reelReady = false;
    int turnCount = 0;

private:
    void manReachesTool();
    void turnHandle();

    rt::Vec2 m_bodyStart;
    DraggableTool m_buoy;
};

}  // namespace orv
