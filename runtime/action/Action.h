#pragma once

#include <cstdint>
#include <memory>

namespace rt {

class Node;

// An action changes its target over time. The node that runs it steps it once a frame with the
// frame's duration; `advance` returns the part of that time left over once the action has
// finished, so that a sequence hands the excess to its next step and chains do not drift.
class Action {
public:
    virtual ~Action() = default;

    // (Re)starts the action on `target`; repeats call it again for each round.
    virtual void start(Node* target);
    // Advances by `dt` seconds; returns the unused seconds once finished, else 0.
    virtual double advance(double dt) = 0;
    virtual std::unique_ptr<Action> clone() const = 0;
    // Total duration in seconds (negative: runs for ever).
    virtual double duration() const { return 0; }

    bool isDone() const { return m_done; }
    Node* target() const { return m_target; }

    // Set on the outermost action when its node stops it; composite actions check it after every
    // step of a child, so a call-back that stops its own sequence ends it there.
    bool isCancelled() const { return m_root != nullptr && m_root->m_cancelled; }
    void cancel() { m_cancelled = true; }
    void setRoot(Action* root) { m_root = root; }
    // The director's frame count when the node was given the action; it first advances in a
    // later frame, whichever node's turn it was when it was added.
    void setStartFrame(std::uint64_t frame) { m_startFrame = frame; }
    std::uint64_t startFrame() const { return m_startFrame; }

    int tag = -1;

protected:
    Node* m_target = nullptr;
    bool m_done = false;
    Action* m_root = nullptr;

private:
    bool m_cancelled = false;
    std::uint64_t m_startFrame = 0;
};

// Runs over a fixed duration, mapping elapsed time to progress t in [0, 1].
class IntervalAction : public Action {
public:
    explicit IntervalAction(double duration) : m_duration(duration < 0 ? 0 : duration) {}

    void start(Node* target) override;
    double advance(double dt) override;
    double duration() const override { return m_duration; }

    // Sets the target's state for progress t; t is 0 at the start and exactly 1 at the end.
    virtual void update(float t) = 0;

protected:
    // Captures the start state from the target.
    virtual void begin() {}

private:
    double m_duration;
    double m_elapsed = 0;
};

// Happens at once, on its first step, and hands the whole step on.
class InstantAction : public Action {
public:
    double advance(double dt) override;

protected:
    virtual void execute() = 0;
};

}  // namespace rt
