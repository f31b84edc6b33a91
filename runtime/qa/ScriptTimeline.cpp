/*
 * Turns script commands into timed inputs, one for each successful call. One command is held at a
 * time, and a tap or drag stays held until its last input is out. A frame cursor moves by the
 * script's own durations, not by the host's calls, so a late host gets overdue inputs with their
 * original frames. Both queries share this state and can use up a wait.
 */
#include "runtime/qa/ScriptTimeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rt::qa {

namespace {

std::int64_t framesFor(double seconds) {
    // Written as a negation so that NaN also gives 0 frames.
    if (!(seconds > 0.0)) return 0;
    return static_cast<std::int64_t>(std::llround(std::min(seconds, kMaxSeconds) * 60.0));
}

}  // namespace

ScriptTimeline::ScriptTimeline(Source source) : m_source(std::move(source)) {}

ScriptTimeline::ScriptTimeline(std::vector<Command> script) {
    // Copies of the source function share these commands and the position, and each command is
    // moved out once.
    auto commands = std::make_shared<std::vector<Command>>(std::move(script));
    auto at = std::make_shared<std::size_t>(0);
    m_source = [commands, at](Command& out) {
        if (*at >= commands->size()) return false;
        out = std::move((*commands)[(*at)++]);
        return true;
    };
}

bool ScriptTimeline::haveCommand() {
    if (m_holding) return true;
    if (m_sourceDone || !m_source) return false;
    // Reset only when a new command is fetched, as a tap or drag spans several calls.
    m_step = 0;
    m_holding = m_source(m_command);
    m_sourceDone = !m_holding;
    return m_holding;
}

void ScriptTimeline::start(std::int64_t frame) {
    if (m_started) return;
    m_started = true;
    m_frame = frame;
}

bool ScriptTimeline::finished(std::int64_t frame) {
    start(frame);
    // Waits are taken up front, so the last one counts towards the last frame.
    while (haveCommand() && m_command.kind == Command::Kind::Wait && m_frame <= frame) {
        m_frame += framesFor(m_command.seconds);
        m_holding = false;
    }
    // After a tap at frame 10, up falls on 11 and this turns true at 12.
    return !haveCommand() && frame >= m_frame;
}

bool ScriptTimeline::next(std::int64_t frame, TimedInput& out) {
    using K = Command::Kind;
    start(frame);
    while (haveCommand()) {
        const Command& c = m_command;
        if (m_frame > frame) return false;
        if (c.kind == K::Wait) {
            m_frame += framesFor(c.seconds);
            m_holding = false;
            continue;
        }
        out.frame = m_frame;
        out.command = c;
        Command& in = out.command;
        if (c.kind == K::Tap) {
            in.kind = m_step == 0 ? K::Down : K::Up;
            in.id = 0;
            ++m_frame;
            if (++m_step == 2) m_holding = false;
            return true;
        }
        if (c.kind == K::Drag) {
            // Down, one move a frame along the line, then up at the far end a frame later.
            const std::int64_t frames = std::max<std::int64_t>(1, framesFor(c.seconds));
            in.id = 0;
            if (m_step == 0) {
                in.kind = K::Down;
            } else if (m_step <= frames) {
                // In floats, with the step's share first, so every host lands on the same points.
                const float k = static_cast<float>(m_step) / static_cast<float>(frames);
                in.kind = K::Move;
                in.x = c.x + (c.x2 - c.x) * k;
                in.y = c.y + (c.y2 - c.y) * k;
            } else {
                in.kind = K::Up;
                in.x = c.x2;
                in.y = c.y2;
            }
            ++m_frame;
            if (++m_step > frames + 1) m_holding = false;
            return true;
        }
        // The cursor stays put, so the following command can fall on the same frame.
        m_holding = false;
        return true;
    }
    return false;
}

}  // namespace rt::qa
