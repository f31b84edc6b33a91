#pragma once

#include "runtime/base/Color.h"
#include "runtime/render/Texture.h"

namespace hosts {

// A quad in window pixels (origin top-left, y down): a solid colour, or the part (u0, v0)-(u1, v1)
// of a picture, tinted by the colour.
struct OverlayQuad {
    float x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;
    const rt::Texture* texture = nullptr;  // null: solid
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;

    static OverlayQuad solid(float x, float y, float w, float h, rt::Color4B color) {
        OverlayQuad q;
        q.x = x;
        q.y = y;
        q.w = w;
        q.h = h;
        q.color = color;
        return q;
    }
};

}  // namespace hosts
