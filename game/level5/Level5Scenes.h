#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// The river rescue, the bike chase and the finale, each under its class name.
void registerLevel5Scenes(rt::SceneRegistry& registry);

}  // namespace orv
