#pragma once

#include <functional>
#include <string>

#include "runtime/scene/ProgressTimer.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// A gauge: a frame picture holding a bar-type progress timer. By default it fills upward from
// the frame's bottom edge; the midpoint and change rate turn it into a bar that fills sideways,
// and the rotation lays the whole gauge down. It slides in and out of the screen, and calls the
// scene once when it reaches 100. Without a frame image the bar stands alone on the layer.
class ProgressGauge {
public:
    struct Params {
        std::string frameImage = "common/barbg.png";  // empty: no frame
        std::string fillImage = "common/bar.png";
        rt::Vec2 offScreen;
        rt::Vec2 onScreen;
        int z = 0;
        float scale = 1;
        float rotation = 0;
        rt::Vec2 fillOffset{20, 125};
        rt::Vec2 midpoint{0, 0};
        rt::Vec2 barChangeRate{0, 1};
        bool visible = true;
    };

    void create(rt::Node* layer, const Params& params);
    // Called once, the moment the percentage reaches 100 (at once or when an animated step ends).
    void onFull(std::function<void()> full) { m_onFull = std::move(full); }

    float percentage() const { return m_timer ? m_timer->percentage() : 0; }
    bool isFull() const { return percentage() >= 100; }
    // Raises (or lowers) the percentage at once; a step is applied only while below 100, and a
    // step that would pass 100 ends at 100.
    void step(float amount);
    // The same step through a progress-to action over `seconds`.
    void stepOver(float amount, float seconds);
    // From where it stands to 100 over `seconds` (a race bar, a chase timer).
    void fillOver(float seconds);
    void setPercentageZero();
    // Onto the screen under ease back-out, optionally from 0 %.
    void moveProgressBarIn(float seconds, bool resetToZero);
    // Off the screen under ease back-in.
    void moveProgressBarOut(float seconds);

    rt::Sprite* frame() const { return m_frame; }
    rt::ProgressTimer* timer() const { return m_timer; }
    // What slides: the frame, or the bar itself when there is no frame.
    rt::Node* body() const;

private:
    void animateTo(float target, float seconds);
    void checkFull();

    Params m_params;
    rt::Sprite* m_frame = nullptr;
    rt::ProgressTimer* m_timer = nullptr;
    std::function<void()> m_onFull;
    bool m_fullReported = false;
};

}  // namespace orv
