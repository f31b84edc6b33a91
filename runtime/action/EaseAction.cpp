/*
 * Wraps an interval action and drives its update() directly with eased progress, so the wrapper's
 * clock is the one that counts.
 */
#include "runtime/action/EaseAction.h"

namespace rt {

// The base is initialised first, so the duration is read before `inner` is moved from.
EaseAction::EaseAction(std::unique_ptr<IntervalAction> inner, EaseFunction fn)
    : IntervalAction(inner->duration()), m_inner(std::move(inner)), m_fn(fn) {}

void EaseAction::begin() {
    m_inner->setRoot(m_root);
    m_inner->start(m_target);
}

void EaseAction::update(float t) {
    // The end is pinned to exactly 1, whatever rounding the curve has.
    m_inner->update(t >= 1 ? 1.0f : m_fn(t));
}

std::unique_ptr<Action> EaseAction::clone() const {
    std::unique_ptr<Action> c = m_inner->clone();
    return std::make_unique<EaseAction>(
        std::unique_ptr<IntervalAction>(static_cast<IntervalAction*>(c.release())), m_fn);
}

}  // namespace rt
