#pragma once

#include <functional>

#include "runtime/base/Geometry.h"
#include "runtime/scene/Label.h"

namespace orv {

// Whole seconds counting down on a bitmap-font label, one tick a second on the node that runs
// it (pausing that node holds the clock). At 0 it stops by itself and calls the time-up step.
class SecondsClock {
public:
    struct Params {
        rt::Vec2 at{430, 810};
        int z = 5;
        float scale = 1.5f;
        rt::Vec2 anchor{0, 0.5f};
        int seconds = 40;
        const char* font = "ambulanceminigame/font.fnt";
    };

    // The label, showing the full time, on `layer`.
    void create(rt::Node* layer, const Params& params);
    // Starts ticking on `runner` from the full time.
    void start(rt::Node* runner, std::function<void()> timeUp);
    void stop();
    // One second less; the label shows the seconds modulo a minute.
    void tick();

    int secondsLeft() const { return m_left; }
    bool isRunning() const { return m_scheduleId != 0; }
    rt::Label* label() const { return m_label; }

private:
    void show();

    rt::Label* m_label = nullptr;
    rt::Node* m_runner = nullptr;
    int m_scheduleId = 0;
    int m_full = 0;
    int m_left = 0;
    std::function<void()> m_timeUp;
};

}  // namespace orv
