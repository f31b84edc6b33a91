#pragma once

#include <memory>

#include "runtime/scene/Sprite.h"

namespace rt {

// Reveals part of a sprite as a percentage rises (bar type): the revealed part grows from the
// midpoint along the bar change rate. Midpoint (0, 0) with rate (0, 1) fills upward from the
// bottom edge; rate (1, 0) reveals from the left; midpoint (1, 1) with rate (1, 0) from the right.
class ProgressTimer : public Node {
public:
    static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite);

    void setMidpoint(Vec2 m) { m_midpoint = m; }
    Vec2 midpoint() const { return m_midpoint; }
    void setBarChangeRate(Vec2 r) { m_rate = r; }
    Vec2 barChangeRate() const { return m_rate; }
    // Clamped to 0..100.
    void setPercentage(float p);
    float percentage() const { return m_percentage; }

    Sprite* sprite() const { return m_sprite.get(); }
    // The revealed part of the content box, as fractions (x0, y0)-(x1, y1).
    Rect revealedFraction() const;

protected:
    void draw(RenderList& list, const AffineTransform& world) override;

private:
    std::unique_ptr<Sprite> m_sprite;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_rate{1, 1};
    float m_percentage = 0;
};

}  // namespace rt
