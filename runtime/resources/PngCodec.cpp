#include "runtime/resources/PngCodec.h"

#ifdef ORVANTIDE_OWN_CODECS

#include "runtime/resources/PngDecoder.h"

namespace rt {

// Builds without libpng (the browser's) read pictures with our own reader.
bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error) {
    return decodePngBuiltIn(data, size, out, error);
}

}  // namespace rt

#else

#include <png.h>

#include <cstdint>
#include <cstring>

#include "runtime/resources/PngDecoder.h"

namespace rt {

namespace {

// Pictures larger than this are refused before anything is allocated: a damaged header must not
// ask for gigabytes.
constexpr png_uint_32 kMaxSide = 16384;
constexpr std::size_t kMaxPixels = 8192u * 8192u;
// Deflate cannot shrink data by more than about 1032 to 1, and every PNG row holds at least a
// filter byte and one bit a pixel; a header claiming more rows than its file could ever unpack to
// is a lie, caught before its pixels are allocated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool plausibleForFileSize(png_uint_32 width, png_uint_32 height, std::size_t fileSize) {
    const std::uint64_t leastRowBytes = 1 + (static_cast<std::uint64_t>(width) + 7) / 8;
    return leastRowBytes * height <= kMaxDeflateRatio * fileSize + 1024;
}

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error) {
    out = Image{};
    if (data == nullptr || size < sizeof(kSignature) ||
        std::memcmp(data, kSignature, sizeof(kSignature)) != 0) {
        error = "not a PNG file (bad signature)";
        return false;
    }
    // libpng's simplified API keeps its setjmp/longjmp inside libpng, so no C++ frame is ever
    // jumped over; it converts every colour type and depth to the format we ask for.
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        error = std::string("corrupt PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide ||
        static_cast<std::size_t>(png.width) * png.height > kMaxPixels) {
        error = "PNG too large (" + std::to_string(png.width) + " x " + std::to_string(png.height) +
                ")";
        png_image_free(&png);
        return false;
    }
    if (!plausibleForFileSize(png.width, png.height, size)) {
        error = "corrupt PNG: " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                " pixels cannot come from " + std::to_string(size) + " bytes";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("corrupt PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.rgba = std::move(pixels);
    png_image_free(&png);
    if (!readPngPlacement(data, size, out, error)) {
        out = Image{};
        return false;
    }
    return true;
}

}  // namespace rt

#endif
