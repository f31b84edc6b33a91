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
    // Drops the copy of a texture whose pixels its owner has released.
    void forget(std::uint64_t textureId) { m_textures.forget(textureId); }

private:
    raster::RasterTextureCache m_textures;
    std::vector<std::int32_t> m_texelX;  // one row's sample positions, 24.8 texels
    std::vector<std::int32_t> m_texelY;
};

}  // namespace rt
