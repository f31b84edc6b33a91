#include "level1/Level1Scenes.h"

namespace orv {

void registerLevel1Scenes(rt::SceneRegistry& /*registry*/) {}

}  // namespace orv
