#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds the factories of level 1's screens under their class names.
void registerLevel1Scenes(rt::SceneRegistry& registry);

}  // namespace orv
