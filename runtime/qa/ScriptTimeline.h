#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/qa/Script.h"

namespace rt::qa {

// One input of a script, due before the host steps frame `frame` + 1. Its command is one of the
// script's own kinds, never `wait`, `tap` or `drag`: those are laid out as frames and as down,
// move and up.
struct TimedInput {
    std::int64_t frame = 0;
    Command command;
};

// A script laid out on the 1/60 s frame clock, the one clock every host plays a script on: a tap
// is down, one frame, up, one frame; a drag is down, a move each frame along the line, up a frame
// after the last move; a wait is its frames. Inputs are made as they fall due, never laid out
// ahead, and commands are taken from the source only when the clock reaches them, so a drag may
// last as long as a script allows (years of frames) and a script may be read as it plays. The
// script starts at the first frame the timeline is asked about.
class ScriptTimeline {
public:
    // Hands out the script's next command; false once there are no more.
    using Source = std::function<bool(Command&)>;

    ScriptTimeline() = default;
    explicit ScriptTimeline(Source source);
    explicit ScriptTimeline(std::vector<Command> script);

    // True when no script was given: the host then takes the player's own input.
    bool empty() const { return !m_source; }

    // The next input due at or before `frame`; false when none is due yet or the script is done.
    bool next(std::int64_t frame, TimedInput& out);

    // True once every input has been handed out and the clock has reached the script's last
    // frame (the end of its last wait), given that the host is at `frame`.
    bool finished(std::int64_t frame);

private:
    bool haveCommand();
    void start(std::int64_t frame);

    Source m_source;
    Command m_command;
    bool m_holding = false;  // m_command is taken from the source and not yet played out
    bool m_sourceDone = false;
    bool m_started = false;
    std::int64_t m_step = 0;   // how far into the current tap or drag
    std::int64_t m_frame = 0;  // the frame the next input falls on
};

}  // namespace rt::qa
