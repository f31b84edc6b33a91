#pragma once

#include <cstdint>

#include "runtime/base/Geometry.h"
#include "runtime/render/Image.h"
#include "runtime/render/RenderList.h"

namespace rt::raster {

inline std::uint32_t div255(std::uint32_t x) {
    return (x + 127) / 255;
}

// One quad reduced to what the pixel loop needs: its inverse mapping from pixel centres to the
// (s, t) square and from (s, t) to texel space, and its colour as 16.16 factors.
struct RasterQuad {
    float p0x = 0, p0y = 0;
    float dsdx = 0, dsdy = 0, dtdx = 0, dtdy = 0;
    float fx0 = 0, fxs = 0,
          fxt = 0;  // texel x = fx0 + fxs s + fxt t (texel centres at whole numbers)
    float fy0 = 0, fys = 0, fyt = 0;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // inclusive pixel range
    // The columns worth visiting within x0..x1 (fewer for a picture trimmed at build time). Each
    // row's arithmetic still starts from x0, so that a pixel's value does not depend on them.
    int visitX0 = 0, visitX1 = -1;
    // Set when every covered pixel lands within rounding of one texel's centre: pixel (x, y) then
    // shows texel (x + texelDx, y + texelDy) unfiltered, which is what filtering at a position a
    // float hair away from that centre would give to within one level.
    bool texelAligned = false;
    int texelDx = 0, texelDy = 0;
    std::uint32_t mulR = 0, mulG = 0, mulB = 0, mulA = 0;
};

// False when the quad covers no pixel centre of a width x height target.
bool setUpQuad(const RenderQuad& q, float scaleX, float scaleY, int width, int height,
               RasterQuad& s);

// The pixels of one row whose centres can satisfy 0 <= value < 1 for value = start + step * i,
// widened by one either side: the exact test is still made per pixel, this only skips pixels that
// are certainly outside.
void narrowSpan(float start, float step, int& first, int& last);

// True for quads the rasterizer draws at all (visible, with a usable texture or none).
bool drawable(const RenderQuad& q);

// Fills every pixel of `target` (whose buffer matches its size) with `c`.
void clear(Image& target, Color4B c);

// The plain per-pixel loop: the definition of what every pixel gets. Faster paths must give the
// same bytes.
// Only pixels within the inclusive clip rectangle are touched, each computed as without it.
void drawQuadPerPixel(const RenderQuad& q, const RasterQuad& s, Image& target, int clipX0 = 0,
                      int clipY0 = 0, int clipX1 = 1 << 30, int clipY1 = 1 << 30);

// A whole list drawn with the per-pixel loop only, as Rasterizer::draw would.
void drawPerPixel(const RenderList& list, Image& target, Size designSize);

}  // namespace rt::raster
