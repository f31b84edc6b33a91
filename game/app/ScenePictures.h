#pragma once

#include "runtime/app/SceneRegistry.h"

namespace orv {

// What each screen shows over its life and the screen that usually follows it (the screen's own
// kNext where it has one), in one table: the chains of the levels, for hosts that decode pictures
// ahead (see rt::ScenePictures). A test plays the whole day and fails on any picture a screen
// shows that its row does not name.
void registerScenePictures(rt::SceneRegistry& registry);

}  // namespace orv
