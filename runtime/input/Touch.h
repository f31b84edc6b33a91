/*
 * Keeps a touch's id with its start, previous and current points. begin sets all three points
 * alike, so delta is zero until moveTo shifts the current point into previous; the start stays
 * put.
 */
#pragma once

#include "runtime/base/Geometry.h"

namespace rt {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger, in world coordinates (design units, origin bottom-left).
class Touch {
public:
    int id() const { return m_id; }
    Vec2 location() const { return m_location; }
    Vec2 previousLocation() const { return m_previous; }
    Vec2 startLocation() const { return m_start; }
    Vec2 delta() const { return m_location - m_previous; }

    void begin(int id, Vec2 at) {
        m_id = id;
        m_location = m_previous = m_start = at;
    }
    void moveTo(Vec2 at) {
        m_previous = m_location;
        m_location = at;
    }

private:
    int m_id = 0;
    Vec2 m_location, m_previous, m_start;
};

}  // namespace rt
