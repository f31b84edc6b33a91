#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// The screens of level 3 (and the chases built on the same base), by class name.
void registerLevel3Scenes(rt::SceneRegistry& registry);

}  // namespace orv
