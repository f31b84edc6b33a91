/*
 * Drives a percentage bar, alone or inside a frame, and reports when it is full. Direct and
 * animated steps both end in checkFull, whose latch lets the callback fire once per filling; a
 * reset to zero re-arms it. Slides act on body(), the node that sits directly on the layer. Steps,
 * resets and slides made before create do nothing, as the node pointers are still null.
 */
#include "game/kit/ProgressGauge.h"

#include <algorithm>

#include "runtime/action/Actions.h"

namespace orv {

void ProgressGauge::create(rt::Node* layer, const Params& params) {
    m_params = params;
    auto timer = rt::ProgressTimer::create(rt::Sprite::create(params.fillImage));
    timer->setMidpoint(params.midpoint);
    timer->setBarChangeRate(params.barChangeRate);
    timer->setPercentage(0);
    if (params.frameImage.empty()) {
        m_frame = nullptr;
        m_timer = layer->addChild(std::move(timer), params.z);
    } else {
        m_frame = layer->addChild(rt::Sprite::create(params.frameImage), params.z);
        // Placed before the move below, which leaves `timer` empty; the offset is in the frame's
        // space.
        timer->setPosition(params.fillOffset);
        m_timer = m_frame->addChild(std::move(timer), 0);
    }
    rt::Node* b = body();
    b->setPosition(params.offScreen);
    b->setScale(params.scale);
    b->setRotation(params.rotation);
    b->setVisible(params.visible);
}

rt::Node* ProgressGauge::body() const {
    if (m_frame != nullptr) return m_frame;
    return m_timer;
}

void ProgressGauge::checkFull() {
    if (m_timer == nullptr || m_timer->percentage() < 100) {
        m_fullReported = false;
        return;
    }
    if (m_fullReported) return;
    // Set before the callback, so a call back into the gauge from there cannot report the same
    // filling twice.
    m_fullReported = true;
    if (m_onFull) m_onFull();
}

void ProgressGauge::step(float amount) {
    if (m_timer == nullptr || m_timer->percentage() >= 100) return;
    m_timer->setPercentage(std::clamp(m_timer->percentage() + amount, 0.0f, 100.0f));
    checkFull();
}

void ProgressGauge::animateTo(float target, float seconds) {
    // The action captures this gauge, so the gauge must outlive the timer's running actions.
    m_timer->runAction(rt::seq(rt::progressTo(seconds, target), rt::call([this] { checkFull(); })));
}

void ProgressGauge::stepOver(float amount, float seconds) {
    if (m_timer == nullptr || m_timer->percentage() >= 100) return;
    animateTo(std::clamp(m_timer->percentage() + amount, 0.0f, 100.0f), seconds);
}

void ProgressGauge::fillOver(float seconds) {
    if (m_timer != nullptr) animateTo(100, seconds);
}

void ProgressGauge::setPercentageZero() {
    if (m_timer == nullptr) return;
    m_timer->setPercentage(0);
    m_fullReported = false;
}

void ProgressGauge::moveProgressBarIn(float seconds, bool resetToZero) {
    if (resetToZero) setPercentageZero();
    if (body() != nullptr)
        body()->runAction(rt::easeBackOut(rt::moveTo(seconds, m_params.onScreen)));
}

void ProgressGauge::moveProgressBarOut(float seconds) {
    if (body() != nullptr)
        body()->runAction(rt::easeBackIn(rt::moveTo(seconds, m_params.offScreen)));
}

}  // namespace orv
