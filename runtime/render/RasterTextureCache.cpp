#include "runtime/render/RasterTextureCache.h"

#include <algorithm>

#include "runtime/render/RasterQuad.h"

namespace rt::raster {

const RasterTextureCache::Entry& RasterTextureCache::get(const Texture& texture) {
    Entry& e = m_entries[texture.id];
    const Image& image = texture.image;
    if (e.texture == &texture && e.pixels == image.rgba.data() && e.width == image.wholeWidth() &&
        e.height == image.wholeHeight()) {
        return e;
    }
    e.texture = &texture;
    e.pixels = image.rgba.data();
    // A picture trimmed at build time is copied into its whole size, transparent round the kept
    // pixels, so that it is sampled exactly as the whole picture was (quads address it so).
    e.width = image.wholeWidth();
    e.height = image.wholeHeight();
    e.stride = e.width + 3;
    e.opaque = !image.trimmed();
    e.texels.assign(static_cast<std::size_t>(e.stride) * (e.height + 3) + kPadding, 0);
    for (int y = -1; y <= e.height + 1; ++y) {
        const int sy = std::clamp(y, 0, e.height - 1) - image.offsetY;
        if (sy < 0 || sy >= image.height) continue;
        for (int x = -1; x <= e.width + 1; ++x) {
            const int sx = std::clamp(x, 0, e.width - 1) - image.offsetX;
            if (sx < 0 || sx >= image.width) continue;
            const std::uint8_t* p = image.pixel(sx, sy);
            const std::uint32_t a = p[3];
            std::uint32_t r = p[0], g = p[1], b = p[2];
            if (a != 255) {
                e.opaque = false;
                r = div255(r * a);
                g = div255(g * a);
                b = div255(b * a);
            }
            e.texels[static_cast<std::size_t>(y + 1) * e.stride + (x + 1)] =
                r | g << 8 | b << 16 | a << 24;
        }
    }
    // Zero texels (the margin of a trimmed picture) are grey too.
    e.grey = std::all_of(e.texels.begin(), e.texels.end() - kPadding,
                         [](std::uint32_t v) { return v == (v & 0xFFu) * 0x01010101u; });
    return e;
}

}  // namespace rt::raster
