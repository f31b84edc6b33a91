#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds the factories of level 2's screens under their class names.
void registerLevel2Scenes(rt::SceneRegistry& registry);

}  // namespace orv
