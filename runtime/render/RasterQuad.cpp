#include "runtime/render/RasterQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace rt::raster {

namespace {

// The straight-alpha texel premultiplied, so that bilinear filtering does not pull the colour of
// fully transparent texels into the edges of a picture.
struct Premultiplied {
    std::uint32_t r, g, b, a;
};

inline Premultiplied premultiply(const std::uint8_t* p) {
    std::uint32_t a = p[3];
    if (a == 255) return {p[0], p[1], p[2], 255};
    return {div255(p[0] * a), div255(p[1] * a), div255(p[2] * a), a};
}

const std::uint8_t kTransparent[4] = {0, 0, 0, 0};

// Texel (x, y) of the whole picture, which for one trimmed at build time is transparent outside
// the kept pixels.
inline const std::uint8_t* texelOf(const Image& image, int x, int y) {
    x -= image.offsetX;
    y -= image.offsetY;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return kTransparent;
    return image.pixel(x, y);
}

// Bilinear, clamped to the edge of the whole picture; returns premultiplied 0..255 channels.
inline Premultiplied sample(const Image& image, float fx, float fy) {
    const int w = image.wholeWidth(), h = image.wholeHeight();
    // Plain comparisons rather than fmin/fmax, which are library calls without fast-math; written
    // so that a NaN lands on the edge, as the vector clamp puts it, rather than reach the cast.
    fx = fx >= -1.0f ? (fx > static_cast<float>(w) ? static_cast<float>(w) : fx) : -1.0f;
    fy = fy >= -1.0f ? (fy > static_cast<float>(h) ? static_cast<float>(h) : fy) : -1.0f;
    // fx, fy >= -1 here, so truncating after a positive bias is a floor without a library call.
    const int ix = static_cast<int>(fx * 256.0f + 1024.0f) - 1024;
    const int iy = static_cast<int>(fy * 256.0f + 1024.0f) - 1024;
    const std::uint32_t wx = static_cast<std::uint32_t>(ix & 255),
                        wy = static_cast<std::uint32_t>(iy & 255);
    int x0 = ix >> 8, y0 = iy >> 8;
    int x1 = x0 + 1, y1 = y0 + 1;
    if (wx == 0 && wy == 0)
        return premultiply(texelOf(image, std::clamp(x0, 0, w - 1), std::clamp(y0, 0, h - 1)));
    x0 = std::clamp(x0, 0, w - 1);
    x1 = std::clamp(x1, 0, w - 1);
    y0 = std::clamp(y0, 0, h - 1);
    y1 = std::clamp(y1, 0, h - 1);
    const Premultiplied p00 = premultiply(texelOf(image, x0, y0)),
                        p10 = premultiply(texelOf(image, x1, y0));
    const Premultiplied p01 = premultiply(texelOf(image, x0, y1)),
                        p11 = premultiply(texelOf(image, x1, y1));
    const std::uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
    const std::uint32_t w01 = (256 - wx) * wy, w11 = wx * wy;
    auto mix = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return (a * w00 + b * w10 + c * w01 + d * w11 + 32768u) >> 16;
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
            mix(p00.b, p10.b, p01.b, p11.b), mix(p00.a, p10.a, p01.a, p11.a)};
}

inline void blend(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                  std::uint32_t a, BlendMode mode) {
    if (mode == BlendMode::Additive) {
        dst[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, dst[0] + r));
        dst[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, dst[1] + g));
        dst[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, dst[2] + b));
        dst[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, dst[3] + a));
        return;
    }
    const std::uint32_t keep = 255 - a;
    dst[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, r + div255(dst[0] * keep)));
    dst[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, g + div255(dst[1] * keep)));
    dst[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, b + div255(dst[2] * keep)));
    dst[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, a + div255(dst[3] * keep)));
}

// Texel x (or y) at the centre of pixel column (row) `p`, in double so that the test below sees
// the mapping itself rather than single-precision noise.
double texelAt(double p0, double step, double scale, double origin, int p) {
    return origin + scale * ((p + 0.5 - p0) * step);
}

// Within this many texels of a centre a bilinear sample is that texel to within one level.
constexpr double kAlignedWithin = 1.0 / 512.0;

bool nearWhole(double v, int& whole) {
    const double r = std::floor(v + 0.5);
    if (!(std::fabs(v - r) <= kAlignedWithin) || !(std::fabs(r) <= 1e6)) return false;
    whole = static_cast<int>(r);
    return true;
}

void alignToTexels(RasterQuad& s, int tw, int th) {
    s.texelAligned = false;
    if (s.dsdy != 0.0f || s.dtdx != 0.0f || s.fxt != 0.0f || s.fys != 0.0f) return;
    int firstX = 0, lastX = 0, firstY = 0, lastY = 0;
    if (!nearWhole(texelAt(s.p0x, s.dsdx, s.fxs, s.fx0, s.x0), firstX) ||
        !nearWhole(texelAt(s.p0x, s.dsdx, s.fxs, s.fx0, s.x1), lastX) ||
        !nearWhole(texelAt(s.p0y, s.dtdy, s.fyt, s.fy0, s.y0), firstY) ||
        !nearWhole(texelAt(s.p0y, s.dtdy, s.fyt, s.fy0, s.y1), lastY)) {
        return;
    }
    // One texel a pixel, in the same direction, and never past the picture's edge (where the
    // sampler would clamp).
    if (lastX - firstX != s.x1 - s.x0 || lastY - firstY != s.y1 - s.y0) return;
    if (firstX < 0 || firstY < 0 || lastX >= tw || lastY >= th) return;
    s.texelAligned = true;
    s.texelDx = firstX - s.x0;
    s.texelDy = firstY - s.y0;
}

// A quad on a picture trimmed at build time is drawn over the whole picture's place, but every
// pixel whose sample reaches no kept texel is transparent there: this narrows the pixel range to
// those that can reach one. Only the range narrows; each pixel left is computed as before.
// False when no pixel can.
bool toKeptPixels(RasterQuad& s, const Image& image, float ax, float ay, float e1x, float e1y,
                  float e2x, float e2y) {
    // A sample at texel position f (centres at whole numbers) reads texels floor(f) and one up,
    // so only f within (kept start - 1, kept end) can reach a kept texel; half a texel more each
    // side, and a pixel more below, leaves room for rounding.
    const float keptX0 = static_cast<float>(image.offsetX) - 1.5f,
                keptX1 = static_cast<float>(image.offsetX + image.width) + 0.5f;
    const float keptY0 = static_cast<float>(image.offsetY) - 1.5f,
                keptY1 = static_cast<float>(image.offsetY + image.height) + 0.5f;
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    auto within = [](float start, float step, float lo, float hi, float& first, float& last) {
        if (step == 0.0f) {
            if (start < lo || start > hi) last = first - 1;
            return;
        }
        float a = (lo - start) / step, b = (hi - start) / step;
        if (a > b) std::swap(a, b);
        first = std::max(first, a);
        last = std::min(last, b);
    };
    if (s.fxt == 0.0f && s.fys == 0.0f) {
        within(s.fx0, s.fxs, keptX0, keptX1, s0, s1);
        within(s.fy0, s.fyt, keptY0, keptY1, t0, t1);
    } else if (s.fxs == 0.0f && s.fyt == 0.0f) {
        within(s.fx0, s.fxt, keptX0, keptX1, t0, t1);
        within(s.fy0, s.fys, keptY0, keptY1, s0, s1);
    } else {
        return true;  // the picture runs slanted along the quad: drawn over its whole place
    }
    if (!(s0 <= s1) || !(t0 <= t1)) return false;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const float sv : {s0, s1}) {
        for (const float tv : {t0, t1}) {
            const float x = ax + e1x * sv + e2x * tv, y = ay + e1y * sv + e2y * tv;
            minX = std::fmin(minX, x);
            maxX = std::fmax(maxX, x);
            minY = std::fmin(minY, y);
            maxY = std::fmax(maxY, y);
        }
    }
    const float lx = std::ceil(minX - 0.5f) - 1.0f, hx = std::floor(maxX - 0.5f) + 1.0f;
    const float ly = std::ceil(minY - 0.5f) - 1.0f, hy = std::floor(maxY - 0.5f) + 1.0f;
    if (lx > static_cast<float>(s.visitX0)) s.visitX0 = static_cast<int>(std::fmin(lx, 1e9f));
    if (hx < static_cast<float>(s.visitX1)) s.visitX1 = static_cast<int>(std::fmax(hx, -1e9f));
    if (ly > static_cast<float>(s.y0)) s.y0 = static_cast<int>(std::fmin(ly, 1e9f));
    if (hy < static_cast<float>(s.y1)) s.y1 = static_cast<int>(std::fmax(hy, -1e9f));
    return s.visitX0 <= s.visitX1 && s.y0 <= s.y1;
}

}  // namespace

bool setUpQuad(const RenderQuad& q, float scaleX, float scaleY, int width, int height,
               RasterQuad& s) {
    auto mapX = [&](Vec2 p) { return p.x * scaleX; };
    auto mapY = [&](Vec2 p) { return static_cast<float>(height) - p.y * scaleY; };
    const float ax = mapX(q.pos[0]), ay = mapY(q.pos[0]);
    const float e1x = mapX(q.pos[1]) - ax, e1y = mapY(q.pos[1]) - ay;
    const float e2x = mapX(q.pos[3]) - ax, e2y = mapY(q.pos[3]) - ay;
    const float det = e1x * e2y - e1y * e2x;
    if (!std::isfinite(det) || std::fabs(det) < 1e-6f) return false;

    const float xs[4] = {ax, ax + e1x, ax + e1x + e2x, ax + e2x};
    const float ys[4] = {ay, ay + e1y, ay + e1y + e2y, ay + e2y};
    float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::fmin(minX, xs[i]);
        maxX = std::fmax(maxX, xs[i]);
        minY = std::fmin(minY, ys[i]);
        maxY = std::fmax(maxY, ys[i]);
    }
    // Pixels whose centres (i + 0.5) can fall inside.
    const float lx = std::fmax(0.0f, std::ceil(minX - 0.5f)),
                hx = std::fmin(width - 1.0f, std::floor(maxX - 0.5f));
    const float ly = std::fmax(0.0f, std::ceil(minY - 0.5f)),
                hy = std::fmin(height - 1.0f, std::floor(maxY - 0.5f));
    if (!(lx <= hx) || !(ly <= hy)) return false;
    s.x0 = static_cast<int>(lx);
    s.x1 = static_cast<int>(hx);
    s.y0 = static_cast<int>(ly);
    s.y1 = static_cast<int>(hy);
    s.visitX0 = s.x0;
    s.visitX1 = s.x1;

    s.p0x = ax;
    s.p0y = ay;
    s.dsdx = e2y / det;
    s.dsdy = -e2x / det;
    s.dtdx = -e1y / det;
    s.dtdy = e1x / det;

    if (q.texture != nullptr) {
        const Image& image = q.texture->image;
        const float tw = static_cast<float>(image.wholeWidth()),
                    th = static_cast<float>(image.wholeHeight());
        s.fx0 = q.uv[0].x * tw - 0.5f;
        s.fxs = (q.uv[1].x - q.uv[0].x) * tw;
        s.fxt = (q.uv[3].x - q.uv[0].x) * tw;
        s.fy0 = q.uv[0].y * th - 0.5f;
        s.fys = (q.uv[1].y - q.uv[0].y) * th;
        s.fyt = (q.uv[3].y - q.uv[0].y) * th;
        // Whether texels land one to one is a matter of the whole place, before narrowing.
        alignToTexels(s, image.wholeWidth(), image.wholeHeight());
        if (image.trimmed() && !toKeptPixels(s, image, ax, ay, e1x, e1y, e2x, e2y)) return false;
    }
    // Premultiplied source times colour times opacity, as 16.16 factors of 0..255 values.
    const std::uint32_t a = q.color.a;
    s.mulR = (q.color.r * a * 65536u + 32512u) / 65025u;
    s.mulG = (q.color.g * a * 65536u + 32512u) / 65025u;
    s.mulB = (q.color.b * a * 65536u + 32512u) / 65025u;
    s.mulA = (a * 65536u + 127u) / 255u;
    return true;
}

void narrowSpan(float start, float step, int& first, int& last) {
    if (std::fabs(step) < 1e-12f) {
        if (start < -1e-3f || start > 1.001f) last = first - 1;
        return;
    }
    float a = (0.0f - start) / step, b = (1.0f - start) / step;
    if (a > b) std::swap(a, b);
    const float lo = std::floor(a) - 1.0f, hi = std::ceil(b) + 1.0f;
    if (hi < static_cast<float>(first) || lo > static_cast<float>(last)) {
        last = first - 1;
        return;
    }
    // Compared as floats first: a quad far larger than the target puts lo and hi past what an int
    // holds, and only a value inside [first, last] is ever converted.
    if (lo > static_cast<float>(first)) first = static_cast<int>(lo);
    if (hi < static_cast<float>(last)) last = static_cast<int>(hi);
}

bool drawable(const RenderQuad& q) {
    if (q.color.a == 0) return false;
    if (q.texture == nullptr) return true;
    const Image& image = q.texture->image;
    return !image.empty() &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

void clear(Image& target, Color4B c) {
    const std::uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
    const std::size_t count = target.rgba.size() / 4;
    if (count == 0) return;
    std::uint8_t* out = target.rgba.data();
    std::memcpy(out, pixel, 4);
    // Doubling copies: a handful of large memcpy calls rather than a per-byte loop.
    std::size_t done = 1;
    while (done < count) {
        const std::size_t n = std::min(done, count - done);
        std::memcpy(out + done * 4, out, n * 4);
        done += n;
    }
}

void drawQuadPerPixel(const RenderQuad& q, const RasterQuad& s, Image& target, int clipX0,
                      int clipY0, int clipX1, int clipY1) {
    const Image* texture = q.texture != nullptr ? &q.texture->image : nullptr;
    // A solid quad's source is the same at every pixel.
    const std::uint32_t solidR = (255u * s.mulR + 32768u) >> 16,
                        solidG = (255u * s.mulG + 32768u) >> 16;
    const std::uint32_t solidB = (255u * s.mulB + 32768u) >> 16,
                        solidA = (255u * s.mulA + 32768u) >> 16;
    const int span = s.x1 - s.x0;
    const int yEnd = std::min(s.y1, clipY1);
    for (int y = std::max(s.y0, clipY0); y <= yEnd; ++y) {
        const float cy = static_cast<float>(y) + 0.5f - s.p0y;
        const float cx0 = static_cast<float>(s.x0) + 0.5f - s.p0x;
        const float rowS = cx0 * s.dsdx + cy * s.dsdy;
        const float rowT = cx0 * s.dtdx + cy * s.dtdy;
        int first = 0, last = span;
        narrowSpan(rowS, s.dsdx, first, last);
        narrowSpan(rowT, s.dtdx, first, last);
        first = std::max(first, std::max(clipX0, s.visitX0) - s.x0);
        last = std::min(last, std::min(clipX1, s.visitX1) - s.x0);
        if (first > last) continue;
        std::uint8_t* dst = target.pixel(s.x0, y) + static_cast<std::ptrdiff_t>(first) * 4;
        for (int i = first; i <= last; ++i, dst += 4) {
            const float sv = rowS + s.dsdx * static_cast<float>(i);
            const float tv = rowT + s.dtdx * static_cast<float>(i);
            // A quad far past the target can overflow s or t to NaN, which covers nothing.
            if (!(sv >= 0.0f && sv < 1.0f && tv >= 0.0f && tv < 1.0f)) continue;
            if (texture == nullptr) {
                blend(dst, solidR, solidG, solidB, solidA, q.blend);
                continue;
            }
            const Premultiplied p =
                s.texelAligned ? premultiply(texelOf(*texture, s.x0 + i + s.texelDx, y + s.texelDy))
                               : sample(*texture, s.fx0 + s.fxs * sv + s.fxt * tv,
                                        s.fy0 + s.fys * sv + s.fyt * tv);
            if (p.a == 0 && p.r == 0 && p.g == 0 && p.b == 0) continue;
            blend(dst, (p.r * s.mulR + 32768u) >> 16, (p.g * s.mulG + 32768u) >> 16,
                  (p.b * s.mulB + 32768u) >> 16, (p.a * s.mulA + 32768u) >> 16, q.blend);
        }
    }
}

void drawPerPixel(const RenderList& list, Image& target, Size designSize) {
    if (target.width <= 0 || target.height <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(target.width) * target.height * 4;
    if (target.rgba.size() != bytes) target.rgba.resize(bytes);
    clear(target, list.clearColor);
    if (!(designSize.width > 0) || !(designSize.height > 0)) return;
    const float scaleX = static_cast<float>(target.width) / designSize.width;
    const float scaleY = static_cast<float>(target.height) / designSize.height;
    for (const RenderQuad& q : list.quads()) {
        if (!drawable(q)) continue;
        RasterQuad setup;
        if (!setUpQuad(q, scaleX, scaleY, target.width, target.height, setup)) continue;
        drawQuadPerPixel(q, setup, target);
    }
}

}  // namespace rt::raster
