#pragma once

#include <cstdint>
#include <vector>

#include "runtime/base/Geometry.h"
#include "runtime/render/Image.h"
#include "runtime/render/RasterTextureCache.h"
#include "runtime/render/RenderList.h"

namespace rt {

// Draws a render list into an RGBA image in software, deterministically: the same list always
// gives the same bytes. Design units map onto the target's pixels with x and y scaled
// independently and y flipped (design y = 0 is the bottom row). A pixel belongs to a quad when its
// centre lies inside; textures are sampled bilinearly with clamped edges.
//
// Every quad is drawn as the parallelogram spanned by its corners 0, 1 and 3 (what any affine
// transform of a rectangle gives); corner 2 is not consulted.
//
// A rasterizer keeps a premultiplied copy of every texture it has drawn (textures never change
// after load), so keep one for as long as its textures live and reuse it from frame to frame: a
// steady frame then allocates nothing.
class Rasterizer {
public:
    // Clears `target` (sized by the caller; resized only if its pixel buffer does not match its
    // size) to the list's clear colour, then draws every quad in order.
    void draw(const RenderList& list, Image& target, Size designSize);
    // The same bytes as draw(), for a caller that hands the same target back frame after frame
    // untouched: only the pixels that the quads changed since the previous call can have changed
    // are cleared and drawn again. Anything else (another target, a new size, a new clear colour,
    // the first call) draws the whole frame.
    void drawChanges(const RenderList& list, Image& target, Size designSize);
    // Drops the copy of a texture whose pixels its owner has released.
    void forget(std::uint64_t textureId) { m_textures.forget(textureId); }

private:
    // An inclusive pixel rectangle.
    struct Box {
        int x0, y0, x1, y1;
    };
    void drawQuads(const RenderList& list, Image& target, float scaleX, float scaleY,
                   const Box& clip);
    bool bounds(const RenderQuad& q, const std::uint8_t* pixels, const Image& target, float scaleX,
                float scaleY, Box& out) const;
    void addDamage(const Box& b);
    void remember(const RenderList& list, const Image& target, Size designSize);

    raster::RasterTextureCache m_textures;
    // What the previous drawChanges() call drew, to tell what changed since.
    std::vector<RenderQuad> m_previous;
    std::vector<const std::uint8_t*> m_previousPixels;  // each quad's texture pixels then
    const Image* m_previousTarget = nullptr;
    const std::uint8_t* m_previousBuffer = nullptr;
    int m_previousWidth = 0, m_previousHeight = 0;
    Size m_previousDesign;
    Color4B m_previousClear;
    bool m_havePrevious = false;
    std::vector<Box> m_damage;
    std::vector<std::int32_t> m_texelX;  // one row's sample positions, 24.8 texels
    std::vector<std::int32_t> m_texelY;
};

}  // namespace rt
