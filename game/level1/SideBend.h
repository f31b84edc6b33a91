#pragma once

#include <memory>
#include <vector>

#include "game/kit/ExerciseScene.h"

namespace orv {

// Side bends, the last exercise of the morning: holding the left or right button bends the
// heroine to that side, and each left-plus-right pair is one repetition. Ten repetitions
// complete the exercise and unlock level 2. Tapping one side locks the other until 0.1 s after
// the release, when the small rock back upright ends.
class SideBend : public ExerciseScene {
public:
    static constexpr const char* kClassName = "SideBend";
    // The screen this one leads on to.
    static constexpr const char* kNext = "SelectionScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<SideBend>(); }

    bool init();
    void gameStart() override;
    void sceneStart() {
        leftButtonOn = true;
        rightButtonOn = true;
    }
    void leftFun() { leftButtonOn = true; }
    void rightFun() { rightButtonOn = true; }

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;

    rt::Sprite* neutralPose = nullptr;
    rt::Sprite* leftBendPose = nullptr;
    rt::Sprite* rightBendPose = nullptr;
    rt::Sprite* leftButton = nullptr;
    rt::Sprite* rightButton = nullptr;
    bool leftButtonOn = false;
    bool rightButtonOn = false;
    bool leftHeld = false;
    bool rightHeld = false;
    int leftTapped = 0;
    int rightTapped = 0;
    int bendCount = 0;
    bool exerciseActive = false;
    bool breathing = false;

protected:
    const char* screenName() const override { return kClassName; }
    // The button that is on: the two sides take turns.
    Hint controlHint() const override {
        if (!exerciseActive) return Hint::none();
        if (leftButtonOn) return Hint::tap(leftButton);
        return rightButtonOn ? Hint::tap(rightButton) : Hint::none();
    }
    const char* nextName() const override { return kNext; }
    Transition nextTransition() const override { return Transition::Fade; }

private:
    // The two buttons mirror each other; a side names one button, its pose and the other side's
    // state that a tap on it touches.
    struct Side {
        rt::Sprite* button;
        rt::Sprite* pose;
        bool& held;
        int& tapped;
        int& otherTapped;
        bool& otherOn;
    };
    void bend(const Side& side);
    // Back upright with a small rock of `rock` degrees; `unlock` frees the other side after it.
    void release(rt::Sprite* button, rt::Sprite* pose, float rock, void (SideBend::*unlock)());
    // Level 2 opens once level 1 is done; a player replaying level 1 keeps what they have.
    void saveProgress();
};

}  // namespace orv
