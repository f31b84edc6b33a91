#include "runtime/render/FillPolicy.h"

#include <algorithm>
#include <cmath>

#include "runtime/render/KeptPart.h"

namespace rt {

namespace {

// The area of the quad's polygon in output pixels, clipped to the output (Sutherland-Hodgman
// against the four edges, then the shoelace formula).
double clippedArea(const RenderQuad& q, OutputMapping m, int outW, int outH) {
    // A convex quad clipped by four edges has at most eight corners.
    Vec2 a[12], b[12];
    int n = 4;
    for (int i = 0; i < 4; ++i) a[i] = {q.pos[i].x * m.sx, (m.designHeight - q.pos[i].y) * m.sy};
    const float limits[4] = {0, static_cast<float>(outW), 0, static_cast<float>(outH)};
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        const bool vertical = edge < 2;
        const bool keepAbove = edge % 2 == 0;
        const float limit = limits[edge];
        auto inside = [&](Vec2 p) {
            const float v = vertical ? p.x : p.y;
            return keepAbove ? v >= limit : v <= limit;
        };
        int out = 0;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = a[i], next = a[(i + 1) % n];
            const bool pIn = inside(p), nextIn = inside(next);
            if (pIn) b[out++] = p;
            if (pIn != nextIn) {
                const float pv = vertical ? p.x : p.y, nv = vertical ? next.x : next.y;
                const float t = (limit - pv) / (nv - pv);
                b[out++] = {p.x + (next.x - p.x) * t, p.y + (next.y - p.y) * t};
            }
        }
        n = out;
        std::copy(b, b + n, a);
    }
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 p = a[i], next = a[(i + 1) % n];
        twice += static_cast<double>(p.x) * next.y - static_cast<double>(next.x) * p.y;
    }
    return std::fabs(twice) / 2;
}

double drawnArea(const RenderQuad& listed, OutputMapping m, int outW, int outH) {
    RenderQuad kept;
    if (listed.color.a == 0 || !keptPart(listed, kept)) return 0;
    return clippedArea(kept, m, outW, outH);
}

}  // namespace

int softDivisor(float meanSide, float meanPictureWidth) {
    // Texels across the mean puff below which a blur would start to show as blocks.
    constexpr float kTexelsAcross = 12;
    // A picture with an outline or a rim (the accident's smoke and flames) loses it when shrunk
    // much further than a third: its lines are a few texels wide.
    constexpr float kPictureShare = 1.0f / 3.0f;
    if (!(meanSide > 0)) return 1;
    const float across = meanPictureWidth > 0
                             ? std::max(kTexelsAcross, meanPictureWidth * kPictureShare)
                             : kTexelsAcross;
    return std::clamp(static_cast<int>(meanSide / across), 1, kMaxSoftDivisor);
}

namespace {

// The divisor one picture's puffs want, 0 when none of them shows.
int groupDivisor(const RenderQuad* begin, const RenderQuad* end, OutputMapping m) {
    float sideSum = 0, pictureSum = 0;
    int shown = 0;
    for (const RenderQuad* q = begin; q != end; ++q) {
        if (q->color.a == 0) continue;
        const float dx = (q->pos[1].x - q->pos[0].x) * m.sx;
        const float dy = (q->pos[1].y - q->pos[0].y) * m.sy;
        sideSum += std::sqrt(dx * dx + dy * dy);
        if (q->texture != nullptr) pictureSum += static_cast<float>(q->texture->image.wholeWidth());
        ++shown;
    }
    if (shown == 0) return 0;
    return softDivisor(sideSum / static_cast<float>(shown), pictureSum / static_cast<float>(shown));
}

const RenderQuad* groupEnd(const RenderQuad* at, const RenderQuad* last) {
    const Texture* picture = at->texture;
    while (at != last && at->soft && at->texture == picture) ++at;
    return at;
}

}  // namespace

RenderRun nextRun(const RenderQuad* at, const RenderQuad* last, OutputMapping m, int outW,
                  int outH) {
    const RenderQuad* const begin = at;
    RenderRun run;
    run.soft = at->soft;
    if (!run.soft) {
        while (at != last && !at->soft) ++at;
        run.end = at;
        return run;
    }
    int k = 0;
    while (at != last && at->soft) {
        const RenderQuad* end = groupEnd(at, last);
        const int wanted = groupDivisor(at, end, m);
        if (k != 0 && wanted != 0 && wanted != k) break;
        if (k == 0) k = wanted;
        at = end;
    }
    run.end = at;
    if (k <= 1 || outW <= 0 || outH <= 0) return run;
    run.divisor = k;
    run.targetW = (outW + k - 1) / k;
    run.targetH = (outH + k - 1) / k;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    double direct = 0;  // the run's pixels at full resolution, as parallelograms
    for (const RenderQuad* q = begin; q != run.end; ++q) {
        if (q->color.a == 0) continue;
        const double ax = (q->pos[1].x - q->pos[0].x) * m.sx,
                     ay = (q->pos[1].y - q->pos[0].y) * m.sy;
        const double bx = (q->pos[3].x - q->pos[0].x) * m.sx,
                     by = (q->pos[3].y - q->pos[0].y) * m.sy;
        direct += std::fabs(ax * by - ay * bx);
        for (const Vec2& p : q->pos) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // The texels the run touched, and one round them for the copy's filter. Clamped as floats
    // first, so that a puff far off the output cannot overflow an int.
    const float inv = 1.0f / static_cast<float>(k);
    auto texel = [](float v, float limit) {
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1.0f, limit + 1.0f));
    };
    const float tw = static_cast<float>(run.targetW), th = static_cast<float>(run.targetH);
    run.x0 = std::max(0, texel(std::floor(minX * m.sx * inv), tw) - 1);
    run.x1 = std::min(run.targetW, texel(std::ceil(maxX * m.sx * inv), tw) + 1);
    run.y0 = std::max(0, texel(std::floor((m.designHeight - maxY) * m.sy * inv), th) - 1);
    run.y1 = std::min(run.targetH, texel(std::ceil((m.designHeight - minY) * m.sy * inv), th) + 1);
    // A few puffs spread wide (a shower's drops) would cost more in the copy of their box than
    // drawn as they are.
    const double box =
        run.empty() ? 0.0 : static_cast<double>(run.x1 - run.x0) * (run.y1 - run.y0) * k * k;
    if (direct <= direct / (k * k) + box) return RenderRun{run.end, true};
    return run;
}

double filledScreens(const RenderList& list, Size design, int outW, int outH, bool offscreen) {
    if (design.width <= 0 || design.height <= 0 || outW <= 0 || outH <= 0) return 0;
    const OutputMapping m{static_cast<float>(outW) / design.width,
                          static_cast<float>(outH) / design.height, design.height};
    const RenderQuad* const first = list.quads().data();
    const RenderQuad* const last = first + list.quads().size();
    double pixels = 0;
    for (const RenderQuad* at = first; at != last;) {
        const RenderRun run = nextRun(at, last, m, outW, outH);
        const RenderQuad* end = run.end;
        double runPixels = 0;
        for (const RenderQuad* q = at; q != end; ++q) runPixels += drawnArea(*q, m, outW, outH);
        if (run.divisor > 1 && offscreen) {
            const double k = run.divisor;
            runPixels /= k * k;
            if (!run.empty()) {
                const double w = std::min(run.x1 * k, static_cast<double>(outW)) - run.x0 * k;
                const double h = std::min(run.y1 * k, static_cast<double>(outH)) - run.y0 * k;
                runPixels += std::max(0.0, w) * std::max(0.0, h);
            }
        }
        pixels += runPixels;
        at = end;
    }
    return pixels / (static_cast<double>(outW) * outH);
}

}  // namespace rt
