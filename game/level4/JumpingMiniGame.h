#pragma once

#include <array>
#include <memory>
#include <vector>

#include "game/kit/Countdown.h"
#include "game/kit/MiniGameFrame.h"
#include "runtime/scene/ProgressTimer.h"

namespace orv {

// The chase over the rooftops that ends level 4. The heroine and the thief run on the spot
// while the roofs and the street scroll left 7 units a frame; the thief jumps every gap by
// himself, the child taps the jump button for her. A gap under her centre while she is not
// jumping is a fall; keeping up for 15 s catches the thief and unlocks level 5.
class JumpingMiniGame : public MiniGameFrame {
public:
    static constexpr const char* kClassName = "JumpingMiniGame";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<JumpingMiniGame>(); }

    // Retries of the game in this process; a game entered through retry sees 1.
    static inline int jumpgameretrycount = 0;

    bool init();

    void one() { countdown.one(); }
    void two() { countdown.two(); }
    void three() { countdown.three(); }
    void go() { countdown.go(); }
    void gameStart();

    void theifJumpFunc();
    void setTheifCollideFlag() { thiefGapCheck = true; }
    void setGirlColliderFlag() { girlGapCheck = true; }
    void setJumpBtnFlag() { jumpEnabled = true; }

    // The gap checks, then the scrolling: they ignore the frame's duration.
    void update(float dt) override;

    void MiniGameCompleted();
    void playpunchsound();
    void changescene();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* thiefRunner = nullptr;
    rt::Sprite* girlRunner = nullptr;
    rt::Sprite* thiefJumpSprite = nullptr;
    rt::Sprite* girlJumpSprite = nullptr;
    std::array<rt::Sprite*, 2> platforms{};
    // Three on each roof piece, in its space.
    std::array<rt::Sprite*, 6> gapBoxes{};
    rt::Sprite* groundA = nullptr;
    rt::Sprite* groundB = nullptr;
    rt::Sprite* jumpButton = nullptr;
    rt::ProgressTimer* raceTimer = nullptr;
    Countdown countdown;

    bool thiefGapCheck = false;
    bool girlGapCheck = false;
    bool jumpEnabled = false;
    // Units a frame the world scrolls; gentle play two thirds of the usual 7.
    float scroll = 7;

private:
    void startPressed() override;
    void fall();
    // Stops the runners where they are and shows the running pictures.
    void freezeRunners();
};

}  // namespace orv
