#include "runtime/scene/ProgressTimer.h"

#include <algorithm>

namespace rt {

std::unique_ptr<ProgressTimer> ProgressTimer::create(std::unique_ptr<Sprite> sprite) {
    auto p = std::make_unique<ProgressTimer>();
    if (!sprite) sprite = Sprite::createWithTexture(nullptr);
    p->setContentSize(sprite->contentSize());
    p->m_sprite = std::move(sprite);
    return p;
}

void ProgressTimer::setPercentage(float p) {
    m_percentage = std::clamp(p, 0.0f, 100.0f);
}

Rect ProgressTimer::revealedFraction() const {
    const float alpha = m_percentage / 100.0f;
    // Along a direction the rate covers, the revealed extent is alpha; elsewhere it is whole.
    const Vec2 half{((1 - m_rate.x) + alpha * m_rate.x) / 2,
                    ((1 - m_rate.y) + alpha * m_rate.y) / 2};
    Vec2 lo = m_midpoint - half, hi = m_midpoint + half;
    // Slide the window back inside the picture when the midpoint sits at an edge.
    auto fit = [](float& a, float& b) {
        if (a < 0) {
            b += -a;
            a = 0;
        }
        if (b > 1) {
            a -= b - 1;
            b = 1;
        }
        a = std::max(a, 0.0f);
    };
    fit(lo.x, hi.x);
    fit(lo.y, hi.y);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void ProgressTimer::draw(RenderList& list, const AffineTransform& world) {
    if (!m_sprite || m_percentage <= 0 || opacity() == 0) return;
    const Rect f = revealedFraction();
    if (f.size.width <= 0 || f.size.height <= 0) return;
    m_sprite->setColor(color());
    m_sprite->setContentSize(contentSize());
    RenderQuad q;
    m_sprite->makeQuad(world, f.minX(), f.minY(), f.maxX(), f.maxY(), opacity(), q);
    list.add(q);
}

}  // namespace rt
