#pragma once

#include <cstdint>

#include "runtime/action/Action.h"
#include "runtime/base/Geometry.h"

namespace rt {

class MoveTo : public IntervalAction {
public:
    MoveTo(double d, Vec2 to) : IntervalAction(d), m_to(to) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<MoveTo>(duration(), m_to);
    }

protected:
    void begin() override;

private:
    Vec2 m_from, m_to;
};

// Moves by an offset and stacks: moves running together on one node add up, and a position set
// by other code while it runs is kept and moved on from.
class MoveBy : public IntervalAction {
public:
    MoveBy(double d, Vec2 by) : IntervalAction(d), m_by(by) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<MoveBy>(duration(), m_by);
    }

protected:
    void begin() override;

private:
    Vec2 m_from, m_by, m_previous;
};

class ScaleTo : public IntervalAction {
public:
    ScaleTo(double d, float sx, float sy) : IntervalAction(d), m_toX(sx), m_toY(sy) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<ScaleTo>(duration(), m_toX, m_toY);
    }

protected:
    void begin() override;

private:
    float m_fromX = 1, m_fromY = 1, m_toX, m_toY;
};

// Turns the shorter way round to an absolute angle.
class RotateTo : public IntervalAction {
public:
    RotateTo(double d, float degrees) : IntervalAction(d), m_to(degrees) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<RotateTo>(duration(), m_to);
    }

protected:
    void begin() override;

private:
    float m_from = 0, m_to, m_delta = 0;
};

class RotateBy : public IntervalAction {
public:
    RotateBy(double d, float degrees) : IntervalAction(d), m_by(degrees) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<RotateBy>(duration(), m_by);
    }

protected:
    void begin() override;

private:
    float m_from = 0, m_by;
};

// Fades between two opacities. Fade-in always starts from 0 and fade-out from 255, whatever the
// node's opacity was: that is what makes a hidden (opacity 0) picture flash up and fade away.
class FadeTo : public IntervalAction {
public:
    enum class From { Current, Transparent, Opaque };
    FadeTo(double d, std::uint8_t to, From from = From::Current)
        : IntervalAction(d), m_to(to), m_fromMode(from) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<FadeTo>(duration(), m_to, m_fromMode);
    }

protected:
    void begin() override;

private:
    std::uint8_t m_from = 255, m_to;
    From m_fromMode;
};

// Cubic Bezier from the start point through two control points to the end point.
class BezierTo : public IntervalAction {
public:
    BezierTo(double d, Vec2 c1, Vec2 c2, Vec2 end, bool relative = false)
        : IntervalAction(d), m_c1(c1), m_c2(c2), m_end(end), m_relative(relative) {}
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<BezierTo>(duration(), m_c1, m_c2, m_end, m_relative);
    }

protected:
    void begin() override;

private:
    Vec2 m_start, m_c1, m_c2, m_end;
    bool m_relative;
};

class DelayTime : public IntervalAction {
public:
    explicit DelayTime(double d) : IntervalAction(d) {}
    void update(float) override {}
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<DelayTime>(duration());
    }
};

}  // namespace rt
