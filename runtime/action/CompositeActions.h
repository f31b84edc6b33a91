#pragma once

#include <vector>

#include "runtime/action/Action.h"

namespace rt {

// Runs its steps one after another; the time left over by a step goes to the next, in the same
// frame, so instant steps after a delay happen on the frame the delay ends.
class Sequence : public Action {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> steps) : m_steps(std::move(steps)) {}
    void start(Node* target) override;
    double advance(double dt) override;
    std::unique_ptr<Action> clone() const override;
    double duration() const override;

private:
    std::vector<std::unique_ptr<Action>> m_steps;
    std::size_t m_index = 0;
};

// Runs its parts together; done when the longest is.
class Spawn : public Action {
public:
    explicit Spawn(std::vector<std::unique_ptr<Action>> parts) : m_parts(std::move(parts)) {}
    void start(Node* target) override;
    double advance(double dt) override;
    std::unique_ptr<Action> clone() const override;
    double duration() const override;

private:
    std::vector<std::unique_ptr<Action>> m_parts;
};

// Runs `inner` `times` times (0 or less: for ever), restarting it each round.
class Repeat : public Action {
public:
    static constexpr int kForever = 0;
    Repeat(std::unique_ptr<Action> inner, int times) : m_inner(std::move(inner)), m_times(times) {}
    void start(Node* target) override;
    double advance(double dt) override;
    std::unique_ptr<Action> clone() const override;
    double duration() const override;

private:
    std::unique_ptr<Action> m_inner;
    int m_times;
    int m_round = 0;
};

}  // namespace rt
