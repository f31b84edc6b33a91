#include "ScriptInput.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
long framesFor(double seconds) {
    return std::lround(seconds * 60.0);
}
}  // namespace

std::vector<TimedInput> ScriptInput::schedule(const std::vector<rt::qa::Command>& script) {
    using K = rt::qa::Command::Kind;
    using T = TimedInput::Kind;
    std::vector<TimedInput> out;
    long frame = 0;
    auto at = [&](T kind, const rt::qa::Command& c, float x, float y) {
        TimedInput t;
        t.frame = frame;
        t.kind = kind;
        t.x = x;
        t.y = y;
        t.id = c.id;
        t.name = c.name;
        t.line = c.line;
        out.push_back(t);
    };
    for (const rt::qa::Command& c : script) {
        switch (c.kind) {
            case K::Wait:
                frame += framesFor(c.seconds);
                break;
            case K::Tap:
                at(T::Down, c, c.x, c.y);
                ++frame;
                at(T::Up, c, c.x, c.y);
                ++frame;
                break;
            case K::Down:
                at(T::Down, c, c.x, c.y);
                break;
            case K::Move:
                at(T::Move, c, c.x, c.y);
                break;
            case K::Up:
                at(T::Up, c, c.x, c.y);
                break;
            case K::Drag: {
                const long frames = std::max(1L, framesFor(c.seconds));
                at(T::Down, c, c.x, c.y);
                for (long i = 1; i <= frames; ++i) {
                    ++frame;
                    const float k = static_cast<float>(i) / static_cast<float>(frames);
                    at(T::Move, c, c.x + (c.x2 - c.x) * k, c.y + (c.y2 - c.y) * k);
                }
                ++frame;
                at(T::Up, c, c.x2, c.y2);
                ++frame;
                break;
            }
            case K::Back:
                at(T::Back, c, 0, 0);
                break;
            case K::Background:
                at(T::Background, c, 0, 0);
                break;
            case K::Foreground:
                at(T::Foreground, c, 0, 0);
                break;
            case K::Shot:
                at(T::Shot, c, 0, 0);
                break;
            case K::ExpectScene:
                at(T::ExpectScene, c, 0, 0);
                break;
            case K::Quit:
                at(T::Quit, c, 0, 0);
                break;
        }
    }
    return out;
}

}  // namespace desktop
