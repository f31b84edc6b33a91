#pragma once

#include <string>

#include "game/kit/ExerciseScene.h"

namespace exercisetest {

// Where the bike's pedals and the side bends' buttons sit on screen.
constexpr rt::Vec2 kLeft = orv::ExerciseScene::kLeftControlAt;
constexpr rt::Vec2 kRight = orv::ExerciseScene::kRightControlAt;

// The counter's picture of the number n.
inline std::string digit(int n) {
    return "exercise scene/1....10/" + std::to_string(n) + ".png";
}

}  // namespace exercisetest
