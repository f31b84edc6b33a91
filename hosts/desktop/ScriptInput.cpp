/*
 * Turns a script into inputs stamped with frame numbers, one for each successful call of next().
 * m_index picks the command, m_step the place inside a tap or drag, and m_frame the frame of the
 * next input, which carries over from command to command. The host should call next() with the
 * same frame until it returns false, since several inputs can be due at once.
 */
#include "ScriptInput.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
// Script seconds run at 60 frames each, rounded to the nearest: 0.5 s is 30 frames, 0.01 s is 1
// and 0.005 s is 0.
std::int64_t framesFor(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * 60.0));
}
}  // namespace

void ScriptInput::finishCommand() {
    ++m_index;
    m_step = 0;
}

// `out` is left untouched when nothing is due. If the host has skipped ahead, late inputs still
// come out in script order with the frames they were due on.
bool ScriptInput::next(std::int64_t frame, TimedInput& out) {
    using K = rt::qa::Command::Kind;
    using T = TimedInput::Kind;
    while (m_index < m_script.size()) {
        const rt::qa::Command& c = m_script[m_index];
        // A wait only moves the clock, so it is used up at once, even before its time has come.
        if (c.kind == K::Wait) {
            m_frame += framesFor(c.seconds);
            finishCommand();
            continue;
        }
        if (m_frame > frame) return false;
        out = TimedInput{};
        out.frame = m_frame;
        out.id = c.id;
        out.name = c.name;
        out.line = c.line;
        out.x = c.x;
        out.y = c.y;
        switch (c.kind) {
            case K::Tap:
                out.kind = m_step == 0 ? T::Down : T::Up;
                // A tap down on frame 10 goes up on 11, and the next command starts from 12.
                ++m_frame;
                if (++m_step == 2) finishCommand();
                return true;
            case K::Drag: {
                // Down, one move a frame along the line, then up at the far end a frame later.
                const std::int64_t frames = std::max<std::int64_t>(1, framesFor(c.seconds));
                // A drag of 0.05 s is 3 frames: down on frame 10, moves at 1/3, 2/3 and the full
                // way on 11 to 13, up on 14.
                if (m_step == 0) {
                    out.kind = T::Down;
                } else if (m_step <= frames) {
                    // In floats, as the headless host computes it, so both land on the same points.
                    const float k = static_cast<float>(m_step) / static_cast<float>(frames);
                    out.kind = T::Move;
                    out.x = c.x + (c.x2 - c.x) * k;
                    out.y = c.y + (c.y2 - c.y) * k;
                } else {
                    out.kind = T::Up;
                    out.x = c.x2;
                    out.y = c.y2;
                }
                ++m_frame;
                if (++m_step > frames + 1) finishCommand();
                return true;
            }
            case K::Down:
                out.kind = T::Down;
                break;
            case K::Move:
                out.kind = T::Move;
                break;
            case K::Up:
                out.kind = T::Up;
                break;
            case K::Back:
                out.kind = T::Back;
                break;
            case K::Background:
                out.kind = T::Background;
                break;
            case K::Foreground:
                out.kind = T::Foreground;
                break;
            case K::Shot:
                out.kind = T::Shot;
                break;
            case K::ExpectScene:
                out.kind = T::ExpectScene;
                break;
            case K::Quit:
                out.kind = T::Quit;
                break;
            case K::Wait:
                break;
        }
        finishCommand();
        return true;
    }
    return false;
}

}  // namespace desktop
