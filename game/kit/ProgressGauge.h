#pragma once

#include <string>

#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace orv {

// An upright gauge: a frame picture holding a bar-type progress timer that fills upward from
// its bottom edge as the percentage rises from 0 to 100. It slides in and out of the screen.
class ProgressGauge {
public:
    struct Params {
        std::string frameImage = "common/barbg.png";
        std::string fillImage = "common/bar.png";
        rt::Vec2 offScreen;
        rt::Vec2 onScreen;
        int z = 0;
        float scale = 1;
        float rotation = 0;
        rt::Vec2 fillOffset{20, 125};
    };

    void create(rt::Node* layer, const Params& params);

    float percentage() const { return m_timer ? m_timer->percentage() : 0; }
    bool isFull() const { return percentage() >= 100; }
    // Raises (or lowers) the percentage at once; a step is applied only while below 100, and a
    // step that would pass 100 ends at 100.
    void step(float amount);
    // The same step through a progress-to action over `seconds`.
    void stepOver(float amount, float seconds);
    void setPercentageZero();
    // Onto the screen under ease back-out, optionally from 0 %.
    void moveProgressBarIn(float seconds, bool resetToZero);
    // Off the screen under ease back-in.
    void moveProgressBarOut(float seconds);

    rt::Sprite* frame() const { return m_frame; }
    rt::ProgressTimer* timer() const { return m_timer; }

private:
    Params m_params;
    rt::Sprite* m_frame = nullptr;
    rt::ProgressTimer* m_timer = nullptr;
};

}  // namespace orv
