#pragma once

#include <functional>

#include "runtime/scene/Sprite.h"

namespace orv {

// One, two, three, Go: four pictures that each flash up and fade over 0.8 s, 0.8 s apart, with a
// count sound on the numbers and "ready, go" on three; 3.2 s after it begins, the scene's
// start operation runs.
class Countdown {
public:
    // The four pictures, invisible (opacity 0), at `position` on the layer at `z`.
    void create(rt::Node* layer, rt::Vec2 position, int z = 20);
    // The same at the usual place, a little above the middle of the screen.
    void create(rt::Node* layer);
    // Runs the whole countdown as one sequence on `runner` (the scene layer).
    void start(rt::Node* runner, std::function<void()> gameStart);

    void one();
    void two();
    void three();
    void go();

    rt::Sprite* image(int i) const { return m_images[i]; }

private:
    rt::Sprite* m_images[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace orv
