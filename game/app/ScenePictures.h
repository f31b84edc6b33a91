#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// What each screen shows over its life and the screen that usually follows it, in one table: the
// chains of the levels, for hosts that decode pictures ahead (see rt::ScenePictures).
void registerScenePictures(rt::SceneRegistry& registry);

}  // namespace orv
