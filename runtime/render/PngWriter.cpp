#include "render/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace rt {

bool encodePng(const Image& image, std::vector<std::uint8_t>& out) {
    out.clear();
    if (image.empty() ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The simplified writer stores no time stamp and uses fixed compression settings, so the
    // output depends on the pixels alone.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool writePngFile(const Image& image, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(image, bytes)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace rt
