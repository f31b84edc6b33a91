#pragma once

#include <string>
#include <vector>

#include "runtime/qa/Script.h"

namespace desktop {

// One synthetic input of a headless script, due before the host steps frame `frame` + 1.
struct TimedInput {
    enum class Kind { Down, Move, Up, Back, Background, Foreground, Shot, ExpectScene, Quit };
    long frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;  // design units, origin bottom-left
    int id = 0;
    std::string name;
    int line = 0;
};

// Lays a headless script out on the frame clock exactly as the headless host plays it (a tap is
// down, one frame, up, one frame; a drag moves once a frame), so the desktop host can feed the
// same session through its real input path.
class ScriptInput {
public:
    static std::vector<TimedInput> schedule(const std::vector<rt::qa::Command>& script);
};

}  // namespace desktop
