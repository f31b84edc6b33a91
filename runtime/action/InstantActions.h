/*
 * Defines actions whose whole effect is a single execute(), either on the target node or through a
 * stored callback. Each clone() is built from the constructor arguments alone, so nothing from a
 * run is carried over.
 */
#pragma once

#include <functional>

#include "runtime/action/Action.h"
#include "runtime/base/Geometry.h"

namespace rt {

// Calls a function without arguments; an empty function makes this a step that does nothing.
class CallFunc : public InstantAction {
public:
    explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
    // Copies the std::function: values it captured are duplicated, but captured pointers and
    // references still lead to the same objects, which must outlive the clones too.
    std::unique_ptr<Action> clone() const override { return std::make_unique<CallFunc>(m_fn); }

protected:
    void execute() override {
        if (m_fn) m_fn();
    }

private:
    std::function<void()> m_fn;
};

// Passes the target to the callback, so one function can serve several nodes.
class CallFuncN : public InstantAction {
public:
    explicit CallFuncN(std::function<void(Node*)> fn) : m_fn(std::move(fn)) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<CallFuncN>(m_fn); }

protected:
    void execute() override {
        if (m_fn) m_fn(m_target);
    }

private:
    std::function<void(Node*)> m_fn;
};

class SetVisible : public InstantAction {
public:
    explicit SetVisible(bool visible) : m_visible(visible) {}
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<SetVisible>(m_visible);
    }

protected:
    void execute() override;

private:
    bool m_visible;
};

// Flips a sprite's picture (no effect on other nodes).
class Flip : public InstantAction {
public:
    Flip(bool x, bool value) : m_x(x), m_value(value) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<Flip>(m_x, m_value); }

protected:
    void execute() override;

private:
    // m_x picks the axis; m_value is the state to set, not a toggle.
    bool m_x, m_value;
};

class Place : public InstantAction {
public:
    explicit Place(Vec2 p) : m_p(p) {}
    std::unique_ptr<Action> clone() const override { return std::make_unique<Place>(m_p); }

protected:
    void execute() override;

private:
    Vec2 m_p;
};

class RemoveSelf : public InstantAction {
public:
    std::unique_ptr<Action> clone() const override { return std::make_unique<RemoveSelf>(); }

protected:
    void execute() override;
};

}  // namespace rt
