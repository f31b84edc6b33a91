#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/base/Geometry.h"
#include "runtime/render/Texture.h"

namespace rt {

enum class BlendMode : std::uint8_t { Normal, Additive };

// One textured (or, with no texture, solid) quad in design units. Corners go bottom-left,
// bottom-right, top-right, top-left of the picture; texture coordinates are 0..1 with v = 0 at
// the top row of the image. `color` multiplies the texels; its alpha is the node's opacity.
struct RenderQuad {
    const Texture* texture = nullptr;
    Vec2 pos[4];
    Vec2 uv[4];
    Color4B color;
    BlendMode blend = BlendMode::Normal;
    // A particle, which a renderer short of fill rate may draw at a lower resolution and
    // stretch: how much lower, so that nobody could tell, is rt::nextRun's (FillPolicy.h) to say
    // from the puffs' size and their picture's detail.
    bool soft = false;
};

// The draw list of one frame, in draw order. Its storage only grows and its quads are built
// once: a frame writes over the last one's, so that a steady frame neither allocates nor spends
// a pass clearing quads it is about to fill (3,000 particles are 240 KB a frame).
class RenderList {
public:
    void clear() { m_size = 0; }
    void add(const RenderQuad& q) { *append(1) = q; }
    // Room for `n` more quads, to be written in place (cheaper than building each one aside and
    // copying it in): they hold whatever was there, so every field must be written. trim()
    // gives back what was not filled.
    RenderQuad* append(std::size_t n) {
        const std::size_t at = m_size;
        m_size += n;
        if (m_quads.size() < m_size) m_quads.resize(std::max(m_size, m_quads.size() * 2));
        return m_quads.data() + at;
    }
    void trim(std::size_t size) { m_size = std::min(size, m_size); }
    void reserve(std::size_t n) {
        if (m_quads.size() < n) m_quads.resize(n);
    }

    std::span<const RenderQuad> quads() const { return {m_quads.data(), m_size}; }
    std::size_t size() const { return m_size; }

    Color4B clearColor{0, 0, 0, 255};

private:
    std::vector<RenderQuad> m_quads;
    std::size_t m_size = 0;
};

}  // namespace rt
