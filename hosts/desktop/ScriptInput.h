#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/qa/Script.h"

namespace desktop {

// One synthetic input of a headless script, due before the host steps frame `frame` + 1.
struct TimedInput {
    enum class Kind { Down, Move, Up, Back, Background, Foreground, Shot, ExpectScene, Quit };
    std::int64_t frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;  // design units, origin bottom-left
    int id = 0;
    std::string name;
    int line = 0;
};

// Plays a headless script out on the frame clock exactly as the headless host plays it (a tap is
// down, one frame, up, one frame; a drag moves once a frame), so the desktop and web hosts can
// feed the same session through their real input paths. Inputs are made as they fall due, not
// laid out ahead: a drag may last as long as a script allows (years of frames) without the host
// holding one input for each of its frames.
class ScriptInput {
public:
    ScriptInput() = default;
    explicit ScriptInput(std::vector<rt::qa::Command> script) : m_script(std::move(script)) {}

    // True when no script was given: the host then takes the player's own input.
    bool empty() const { return m_script.empty(); }
    // True once every input of the script has been handed out.
    bool done() const { return m_index >= m_script.size(); }

    // The next input due at or before `frame`; false when none is due yet (or the script is done).
    bool next(std::int64_t frame, TimedInput& out);

private:
    void finishCommand();

    std::vector<rt::qa::Command> m_script;
    std::size_t m_index = 0;
    std::int64_t m_step = 0;   // how far into the current tap or drag
    std::int64_t m_frame = 0;  // the frame the next input falls on
};

}  // namespace desktop
