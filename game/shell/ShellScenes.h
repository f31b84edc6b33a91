#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds the main menu and the level map under their class names. The consent screen is not
// registered: it needs the scene that follows it.
void registerShellScenes(rt::SceneRegistry& registry);

}  // namespace orv
