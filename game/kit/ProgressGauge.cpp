#include "kit/ProgressGauge.h"

#include <algorithm>

#include "action/Actions.h"

namespace orv {

void ProgressGauge::create(rt::Node* layer, const Params& params) {
    m_params = params;
    m_frame = layer->addChild(rt::Sprite::create(params.frameImage), params.z);
    m_frame->setPosition(params.offScreen);
    m_frame->setScale(params.scale);
    m_frame->setRotation(params.rotation);
    auto timer = rt::ProgressTimer::create(rt::Sprite::create(params.fillImage));
    timer->setMidpoint({0, 0});
    timer->setBarChangeRate({0, 1});
    timer->setPosition(params.fillOffset);
    timer->setPercentage(0);
    m_timer = m_frame->addChild(std::move(timer), 0);
}

void ProgressGauge::step(float amount) {
    if (m_timer == nullptr || m_timer->percentage() >= 100) return;
    m_timer->setPercentage(std::clamp(m_timer->percentage() + amount, 0.0f, 100.0f));
}

void ProgressGauge::stepOver(float amount, float seconds) {
    if (m_timer == nullptr || m_timer->percentage() >= 100) return;
    m_timer->runAction(rt::progressTo(seconds, std::clamp(m_timer->percentage() + amount, 0.0f, 100.0f)));
}

void ProgressGauge::setPercentageZero() {
    if (m_timer) m_timer->setPercentage(0);
}

void ProgressGauge::moveProgressBarIn(float seconds, bool resetToZero) {
    if (resetToZero) setPercentageZero();
    if (m_frame) m_frame->runAction(rt::easeBackOut(rt::moveTo(seconds, m_params.onScreen)));
}

void ProgressGauge::moveProgressBarOut(float seconds) {
    if (m_frame) m_frame->runAction(rt::easeBackIn(rt::moveTo(seconds, m_params.offScreen)));
}

}  // namespace orv
