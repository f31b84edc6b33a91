#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/scene/ParticleSystem.h"

namespace orv {

// The shower of stars with its sparkle sound that rewards a finished task. It waits, stopped,
// over the whole screen until a task is done.
class StarBurst {
public:
    struct Params {
        rt::Vec2 at{320, 480};  // the window's centre
        int z = 100;
        float scale = 3;
    };

    void create(rt::Node* layer, const Params& params);
    void create(rt::Node* layer) { create(layer, Params{}); }
    // Plays the sparkle once and restarts the stars from the beginning.
    void burst();

    rt::ParticleSystem* particles() const { return m_stars; }

private:
    rt::ParticleSystem* m_stars = nullptr;
};

}  // namespace orv
