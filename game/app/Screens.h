#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds every screen's factory under its class name, the name each screen's way out uses.
void registerScreens(rt::SceneRegistry& registry);

}  // namespace orv
