/*
 * Implements the timed actions: begin() records where the node stands, and update(t) sets its
 * state from that record and t. Results are computed from the start rather than added up frame by
 * frame, so rounding does not build up.
 */
#include "runtime/action/IntervalActions.h"

#include <cmath>

#include "runtime/scene/Node.h"

namespace rt {

namespace {
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
}  // namespace

void MoveTo::begin() {
    m_from = m_target->position();
}
void MoveTo::update(float t) {
    m_target->setPosition(lerp(m_from, m_to, t));
}

// Both start equal, so the first update sees no outside movement.
void MoveBy::begin() {
    m_from = m_previous = m_target->position();
}
void MoveBy::update(float t) {
    // Any shift since the last update moves the origin. From 100 by 10, t = 0.5 gives 105; if
    // other code then sets 125, the origin becomes 120 and the end 130.
    m_from += m_target->position() - m_previous;
    m_previous = m_from + m_by * t;
    m_target->setPosition(m_previous);
}

void ScaleTo::begin() {
    m_fromX = m_target->scaleX();
    m_fromY = m_target->scaleY();
}
void ScaleTo::update(float t) {
    m_target->setScaleX(lerp(m_fromX, m_toX, t));
    m_target->setScaleY(lerp(m_fromY, m_toY, t));
}

// From 350 to 10 the difference is -340, which becomes +20, so the node ends at 370, the same
// heading as 10.
void RotateTo::begin() {
    m_from = std::fmod(m_target->rotation(), 360.0f);
    float delta = std::fmod(m_to - m_from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    m_delta = delta;
}
void RotateTo::update(float t) {
    m_target->setRotation(m_from + m_delta * t);
}

void RotateBy::begin() {
    m_from = m_target->rotation();
}
void RotateBy::update(float t) {
    m_target->setRotation(m_from + m_by * t);
}

void FadeTo::begin() {
    switch (m_fromMode) {
        case From::Current:
            m_from = m_target->opacity();
            break;
        case From::Transparent:
            m_from = 0;
            break;
        case From::Opaque:
            m_from = 255;
            break;
    }
    // Applied at once, so a forced start value does not wait for the first update.
    m_target->setOpacity(m_from);
}
void FadeTo::update(float t) {
    // Eased progress can pass 1, so the value is clamped before it is narrowed to 8 bits.
    float v = lerp(static_cast<float>(m_from), static_cast<float>(m_to), t);
    m_target->setOpacity(
        static_cast<std::uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v)))));
}

void BezierTo::begin() {
    m_start = m_target->position();
}
void BezierTo::update(float t) {
    Vec2 p0 = m_start;
    Vec2 p1 = m_relative ? m_start + m_c1 : m_c1;
    Vec2 p2 = m_relative ? m_start + m_c2 : m_c2;
    Vec2 p3 = m_relative ? m_start + m_end : m_end;
    float u = 1 - t;
    Vec2 p = p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    m_target->setPosition(p);
}

}  // namespace rt
