#pragma once

#include "runtime/action/Action.h"

namespace rt {

// Moves a progress timer's percentage from its current value to `to`.
class ProgressTo : public IntervalAction {
public:
    ProgressTo(double d, float to) : IntervalAction(d), m_to(to) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<ProgressTo>(duration(), m_to);
    }

protected:
    void begin() override;

private:
    float m_from = 0, m_to;
};

}  // namespace rt
