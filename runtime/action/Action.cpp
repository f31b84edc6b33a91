#include "runtime/action/Action.h"

#include <algorithm>

namespace rt {

namespace {
// Frame times are multiples of 1/60 s that do not add up exactly in binary; an action counts as
// finished when it is within this of its duration, so a 0.8 s action ends on its 48th frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void Action::start(Node* target) {
    m_target = target;
    m_done = false;
    if (m_root == nullptr) m_root = this;
}

void IntervalAction::start(Node* target) {
    Action::start(target);
    m_elapsed = 0;
    begin();
}

double IntervalAction::advance(double dt) {
    if (m_done) return dt;
    m_elapsed += dt;
    if (m_elapsed + kTimeEpsilon >= m_duration) {
        update(1.0f);
        m_done = true;
        return std::max(0.0, m_elapsed - m_duration);
    }
    update(static_cast<float>(m_elapsed / m_duration));
    return 0;
}

double InstantAction::advance(double dt) {
    if (m_done) return dt;
    m_done = true;
    execute();
    return dt;
}

}  // namespace rt
