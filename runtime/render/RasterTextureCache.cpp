#include "runtime/render/RasterTextureCache.h"

#include <algorithm>

#include "runtime/render/RasterQuad.h"

namespace rt::raster {

const RasterTextureCache::Entry& RasterTextureCache::get(const Texture& texture) {
    Entry& e = m_entries[texture.id];
    const Image& image = texture.image;
    if (e.texture == &texture && e.pixels == image.rgba.data() && e.width == image.width &&
        e.height == image.height) {
        return e;
    }
    e.texture = &texture;
    e.pixels = image.rgba.data();
    e.width = image.width;
    e.height = image.height;
    e.stride = image.width + 3;
    e.opaque = true;
    e.texels.assign(static_cast<std::size_t>(e.stride) * (image.height + 3), 0);
    for (int y = -1; y <= image.height + 1; ++y) {
        const int sy = std::clamp(y, 0, image.height - 1);
        for (int x = -1; x <= image.width + 1; ++x) {
            const std::uint8_t* p = image.pixel(std::clamp(x, 0, image.width - 1), sy);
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
    return e;
}

}  // namespace rt::raster
