#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/render/Texture.h"

namespace rt::raster {

// Premultiplied copies of the textures a rasterizer has drawn, made once per texture: textures
// never change after load, and premultiplying every texel on every fetch was most of the cost of
// a frame. Each copy has a border that repeats the edge texels (one before, two after, both
// ways), so bilinear fetches at any clamped sample position need no clamping of their own.
class RasterTextureCache {
public:
    // Texels after the last row, so that eight-texel loads may start anywhere in it.
    static constexpr int kPadding = 8;

    struct Entry {
        const Texture* texture = nullptr;
        const std::uint8_t* pixels = nullptr;
        int width = 0;  // of the whole picture, also for one trimmed at build time
        int height = 0;
        int stride = 0;       // texels a row of `texels`, width + 3
        bool opaque = false;  // every texel has alpha 255
        // Every premultiplied texel has its four channels equal (white, in any opacity: a soft
        // particle dot), so filtering one channel gives all four.
        bool grey = false;
        // Premultiplied r | g << 8 | b << 16 | a << 24; texel (x, y), for x in -1..width + 1 and
        // y in -1..height + 1, at (y + 1) * stride + x + 1.
        std::vector<std::uint32_t> texels;

        const std::uint32_t* at(int x, int y) const {
            return texels.data() + static_cast<std::ptrdiff_t>(y + 1) * stride + (x + 1);
        }
    };

    // The copy of `texture`, made on first use (or again if the texture under that id has been
    // replaced). The texture must have a well-formed, non-empty image.
    const Entry& get(const Texture& texture);
    void forget(std::uint64_t textureId) { m_entries.erase(textureId); }

private:
    std::unordered_map<std::uint64_t, Entry> m_entries;
};

}  // namespace rt::raster
