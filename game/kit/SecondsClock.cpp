/*
 * Counts whole seconds down through a one-second schedule on a runner node and writes each new
 * value to a label; start begins again from the full time given to create.
 */
#include "game/kit/SecondsClock.h"

#include <string>

namespace orv {

void SecondsClock::create(rt::Node* layer, const Params& params) {
    m_full = params.seconds;
    m_left = params.seconds;
    auto label = rt::Label::createWithBMFont(params.font, std::to_string(params.seconds));
    label->setPosition(params.at);
    label->setAnchorPoint(params.anchor);
    label->setScale(params.scale);
    m_label = layer->addChild(std::move(label), params.z);
}

void SecondsClock::start(rt::Node* runner, std::function<void()> timeUp) {
    // Without this, a second start would leave two schedules running and take off two each second.
    stop();
    m_runner = runner;
    m_timeUp = std::move(timeUp);
    m_left = m_full;
    m_scheduleId = runner->schedule([this](float) { tick(); }, 1.0f);
}

void SecondsClock::stop() {
    if (m_runner != nullptr && m_scheduleId != 0) m_runner->unschedule(m_scheduleId);
    m_scheduleId = 0;
}

void SecondsClock::tick() {
    --m_left;
    const bool up = m_left <= 0;
    if (up) {
        m_left = 0;
        // Unscheduled before the callback runs, so isRunning is already false there.
        stop();
    }
    show();
    if (up && m_timeUp) m_timeUp();
}

void SecondsClock::show() {
    if (m_label != nullptr) m_label->setString(std::to_string(m_left % 60));
}

}  // namespace orv
