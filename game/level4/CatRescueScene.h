#pragma once

#include <memory>
#include <vector>

#include "game/kit/DraggableTool.h"
#include "game/kit/GameLayer.h"

namespace orv {

// Level 4 opens here. After a short story (a thief climbs the wall with a cat, takes fright at
// a siren, drops the cat on the power line and runs), the child drags the ladder to the arrow
// and then cuts the wire and the branch with the cutter, in either order; the cat slides into
// a helping hand and the next button leads to the rooftop chase.
class CatRescueScene : public GameLayer {
public:
    static constexpr const char* kClassName = "CatRescueScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "JumpingMiniGame";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<CatRescueScene>(); }

    bool init();
    Hint nextHint() const override;

    // Builds the cat (body, head, plaster, tail) in the thief's arms or, once `catOnWire` is
    // set, on the wire under the branch.
    void setCat();
    // The steps of the opening, in the one sequence init() starts.
    void moveTheif1();
    void moveTheif2();
    void showButtons();
    void playcatsound();
    // 0.4 s after a cut: the cutter goes back to its button, or after the second cut the hand
    // comes in and the cat slides into it.
    void showCutterBtn();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    bool toolOneHeld() const { return toolOne.isHeld(); }
    bool cutterHeld() const { return cutter.isHeld(); }

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* catWallSprite = nullptr;
    rt::Sprite* thiefSprite = nullptr;
    rt::Sprite* catSprite = nullptr;
    // Opacity 255 while uncut and 250 once cut, so each can be cut only once.
    rt::Sprite* wireSprite = nullptr;
    rt::Sprite* branchSprite = nullptr;
    rt::Sprite* splashSprite = nullptr;
    rt::Sprite* toolOneBack = nullptr;
    rt::Sprite* toolTwoBack = nullptr;
    rt::Sprite* toolOneButton = nullptr;
    rt::Sprite* toolTwoButton = nullptr;
    rt::Sprite* placedToolSprite = nullptr;
    rt::Sprite* cutterSprite = nullptr;
    // Hidden boxes: the cutter's blade tip, and the part of the branch that can be cut.
    rt::Sprite* bladeBox = nullptr;
    rt::Sprite* branchBox = nullptr;
    rt::Sprite* arrowSprite = nullptr;
    rt::Sprite* handSprite = nullptr;
    rt::Sprite* nextButton = nullptr;

    bool catOnWire = false;
    bool cutterReady = false;
    int cutCount = 0;

private:
    void cut(rt::Sprite* piece);

    DraggableTool toolOne;
    DraggableTool cutter;
};

}  // namespace orv
