#include "runtime/render/KeptPart.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rt {

namespace {

// The range of p in [0, 1] over which start + step * p stays within [lo, hi]; empty when
// first > last.
void within(float start, float step, float lo, float hi, float& first, float& last) {
    if (step == 0.0f) {
        const bool inside = start >= lo && start <= hi;
        first = inside ? 0.0f : 1.0f;
        last = inside ? 1.0f : 0.0f;
        return;
    }
    float a = (lo - start) / step, b = (hi - start) / step;
    if (a > b) std::swap(a, b);
    first = std::max(0.0f, a);
    last = std::min(1.0f, b);
}

Vec2 at(const Vec2 c[4], float s, float t) {
    return {c[0].x + (c[1].x - c[0].x) * s + (c[3].x - c[0].x) * t,
            c[0].y + (c[1].y - c[0].y) * s + (c[3].y - c[0].y) * t};
}

}  // namespace

bool keptPart(const RenderQuad& q, RenderQuad& out) {
    out = q;
    if (q.texture == nullptr || !q.texture->image.trimmed() || q.texture->image.empty())
        return true;
    const Image& image = q.texture->image;
    const float wholeW = static_cast<float>(image.wholeWidth()),
                wholeH = static_cast<float>(image.wholeHeight());
    const float keptW = static_cast<float>(image.width), keptH = static_cast<float>(image.height);
    const float u0 = static_cast<float>(image.offsetX) / wholeW,
                u1 = (static_cast<float>(image.offsetX) + keptW) / wholeW;
    const float v0 = static_cast<float>(image.offsetY) / wholeH,
                v1 = (static_cast<float>(image.offsetY) + keptH) / wholeH;

    // Along the quad's sides (s from corner 0 to 1, t from corner 0 to 3) the picture runs
    // straight for every sprite; a quad whose picture runs slanted is drawn whole.
    const float dus = q.uv[1].x - q.uv[0].x, dut = q.uv[3].x - q.uv[0].x;
    const float dvs = q.uv[1].y - q.uv[0].y, dvt = q.uv[3].y - q.uv[0].y;
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (dut == 0.0f && dvs == 0.0f) {
        within(q.uv[0].x, dus, u0, u1, s0, s1);
        within(q.uv[0].y, dvt, v0, v1, t0, t1);
    } else if (dus == 0.0f && dvt == 0.0f) {
        within(q.uv[0].x, dut, u0, u1, t0, t1);
        within(q.uv[0].y, dvs, v0, v1, s0, s1);
    }
    if (!(s0 < s1) || !(t0 < t1)) return false;
    if (s0 > 0 || s1 < 1 || t0 > 0 || t1 < 1) {
        const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
        for (int i = 0; i < 4; ++i) {
            out.pos[i] = at(q.pos, ss[i], ts[i]);
            out.uv[i] = at(q.uv, ss[i], ts[i]);
        }
    }
    // Within 0..1 by construction but for rounding, which some renderers refuse (SDL drops a
    // whole batch over a coordinate of -1e-8); a slanted quad is squeezed onto the stored pixels.
    for (Vec2& uv : out.uv) {
        uv.x = std::clamp((uv.x * wholeW - static_cast<float>(image.offsetX)) / keptW, 0.0f, 1.0f);
        uv.y = std::clamp((uv.y * wholeH - static_cast<float>(image.offsetY)) / keptH, 0.0f, 1.0f);
    }
    return true;
}

}  // namespace rt
