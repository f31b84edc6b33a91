#pragma once

#include <memory>
#include <vector>

#include "game/kit/GameLayer.h"
#include "game/kit/ProgressGauge.h"
#include "game/kit/StarBurst.h"

namespace orv {

// Level 2 opens in the heroine's room: the child drags the small pictures of her uniform and
// gear onto her. The uniform comes first (items 1 and 2); then the gear in any order, each piece
// filling the gauge, until all ten visible pieces are on and the next button leads to the ID
// card machine.
class OrvantideDressupScene : public GameLayer {
public:
    static constexpr const char* kClassName = "OrvantideDressupScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "CardScene";
    static std::unique_ptr<rt::Scene> createScene() {
        return orv::createScene<OrvantideDressupScene>();
    }

    static constexpr int kItems = 12;

    bool init();
    Hint nextHint() const override;
    void SetCharacter();
    void createProgressBar();
    void EnableFlagTouch() { matchEnabled = true; }

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* tableSprite = nullptr;
    rt::Sprite* bodySprite = nullptr;
    rt::Sprite* clothSprite = nullptr;
    rt::Sprite* straightHandSprite = nullptr;
    rt::Sprite* actionHandSprite = nullptr;
    rt::Sprite* actionHand2Sprite = nullptr;
    rt::Sprite* eyeBallSprite = nullptr;
    rt::Sprite* eyeCloseSprite = nullptr;
    rt::Sprite* lipsSprite = nullptr;
    rt::Sprite* hairSprite = nullptr;
    rt::Sprite* holdingHandSprite = nullptr;
    // The pieces still to place, in tag order; a placed pair leaves both lists at the same index.
    std::vector<rt::Sprite*> smallItems;
    std::vector<rt::Sprite*> bigItems;
    rt::Sprite* bagOpenSprite = nullptr;
    rt::Sprite* bagClosedSprite = nullptr;
    rt::Sprite* bagTarget = nullptr;
    rt::Sprite* capTarget = nullptr;
    rt::Sprite* batonTarget = nullptr;
    rt::Sprite* targetOneSprite = nullptr;
    rt::Sprite* pickedItem = nullptr;
    int pickedTag = 0;
    rt::Vec2 pickedHome;
    bool dragging = false;
    int placedCount = 0;
    bool matchEnabled = false;
    rt::Sprite* nextButton = nullptr;
    rt::Sprite* handHint = nullptr;
    ProgressGauge gauge;
    StarBurst starParticle;

private:
    void pick(rt::Vec2 p);
    void place(std::size_t index);
    // The uniform is on: clothes, arms and bag change, the outlines of the gear show.
    void changeStage();
};

}  // namespace orv
