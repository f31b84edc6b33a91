#pragma once

#include <memory>
#include <vector>

#include "game/kit/ExerciseScene.h"

namespace orv {

// The exercise bike: the two pedal buttons are tapped in turn, and each left-plus-right pair,
// in either order, is one turn of the pedals; ten turns complete the exercise. While a finger
// rests on one pedal the other does not react.
class CyclingScene : public ExerciseScene {
public:
    static constexpr const char* kClassName = "CyclingScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "SideBend";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<CyclingScene>(); }

    bool init();
    void gameStart() override;
    void sceneStart() {
        leftPedalOn = true;
        rightPedalOn = true;
    }

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;

    rt::Sprite* leftPose = nullptr;
    rt::Sprite* rightPose = nullptr;
    rt::Sprite* leftPedal = nullptr;
    rt::Sprite* rightPedal = nullptr;
    bool leftPedalOn = false;
    bool rightPedalOn = false;
    int leftTapped = 0;
    int rightTapped = 0;
    int turnCount = 0;
    bool breathing = false;

protected:
    const char* screenName() const override { return kClassName; }
    const char* nextName() const override { return kNext; }
    // The bike is the second exercise: back goes to the first.
    const char* backName() const override { return "PushingScene"; }
    // The pedal that is on: the two take turns.
    Hint controlHint() const override {
        if (leftPedalOn) return Hint::tap(leftPedal);
        return rightPedalOn ? Hint::tap(rightPedal) : Hint::none();
    }

private:
    // The two pedals mirror each other; a side names one pedal, its pose and its lean.
    struct Side {
        rt::Sprite* pedal;
        rt::Sprite* pose;
        rt::Sprite* otherPose;
        int& tapped;
        int& otherTapped;
        bool& otherOn;
        float lean;
    };
    void pedal(const Side& side);
};

}  // namespace orv
