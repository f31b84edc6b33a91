#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds the factories of level 4's screens under their class names.
void registerLevel4Scenes(rt::SceneRegistry& registry);

}  // namespace orv
