#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// Adds the consent screen (followed by the main menu), the main menu and the level map under their
// class names.
void registerShellScenes(rt::SceneRegistry& registry);

}  // namespace orv
