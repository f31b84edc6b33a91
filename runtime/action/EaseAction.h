#pragma once

#include "runtime/action/Action.h"

namespace rt {

using EaseFunction = float (*)(float);

// Runs an interval action with its progress passed through an easing curve.
class EaseAction : public IntervalAction {
public:
    EaseAction(std::unique_ptr<IntervalAction> inner, EaseFunction fn);
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

protected:
    void begin() override;

private:
    std::unique_ptr<IntervalAction> m_inner;
    EaseFunction m_fn;
};

}  // namespace rt
