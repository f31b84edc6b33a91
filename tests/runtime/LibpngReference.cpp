// libpng, kept for the tests alone: the reference our own reader's pixels are held to. The game
// never reads a picture with it.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LibpngReference.h"
#include "runtime/resources/PngDecoder.h"

namespace reference {

namespace {

// The same limit as the game's reader, so both refuse the same pictures.
constexpr png_uint_32 kMaxSide = rt::kMaxPngSide;
// Deflate cannot shrink data by more than about 1032 to 1, and every PNG row holds at least a
// filter byte and one bit a pixel; a header claiming more rows than its file could ever unpack to
// is a lie, caught before its pixels are allocated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool plausibleForFileSize(png_uint_32 width, png_uint_32 height, std::size_t fileSize) {
    const std::uint64_t leastRowBytes = 1 + (static_cast<std::uint64_t>(width) + 7) / 8;
    return leastRowBytes * height <= kMaxDeflateRatio * fileSize + 1024;
}

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// 8-bit RGB or RGBA, not interlaced, with no chunk that would make libpng convert colours: the
// rows are the pixels (RGB wants only an opaque alpha byte), which is what art tools write.
bool isPlain(const std::uint8_t* data, std::size_t size) {
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const std::uint8_t depth = data[24], colour = data[25], interlace = data[28];
    if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return false;
    for (std::size_t pos = 8; pos + 12 <= size;) {
        const std::uint32_t len = be32(data + pos);
        if (len > size - pos - 12) return false;
        const std::uint8_t* type = data + pos + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) return true;  // colour chunks come before it
        for (const char* colourChunk : {"gAMA", "cHRM", "iCCP", "sRGB", "sBIT", "tRNS"})
            if (std::memcmp(type, colourChunk, 4) == 0) return false;
        pos += 12 + len;
    }
    return false;
}

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > r->size - r->at) png_error(png, "the file ends early");
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
}

struct ErrorText {
    char text[160];
};

// libpng's errors must not return: back to the setjmp in readPlainRows, with the message kept.
void onError(png_structp png, png_const_charp message) {
    auto* box = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::strncpy(box->text, message != nullptr ? message : "unknown error", sizeof(box->text) - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Reads a plain picture's rows straight onto the end of `pixels` (reserved for all of them), so
// its buffer is never filled with zeros first. Nothing with a destructor is made after the setjmp,
// so the jump back from an error skips no C++ clean-up; what the error handler and the reader
// change lives in the caller's frame, where the jump leaves values as they are.
bool readPlainRows(MemoryReader& reader, ErrorText& message, png_uint_32 width, png_uint_32 height,
                   bool rgb, std::vector<std::uint8_t>& pixels, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory reading a PNG";
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    pixels.reserve(row.size() * height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = std::string("corrupt PNG: ") + message.text;
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    if (rgb) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row.size()) png_error(png, "unexpected row size");
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool decodePngLibpng(const std::uint8_t* data, std::size_t size, rt::Image& out,
                     std::string& error) {
    out = rt::Image{};
    if (data == nullptr || size < sizeof(kSignature) ||
        std::memcmp(data, kSignature, sizeof(kSignature)) != 0) {
        error = "not a PNG file (bad signature)";
        return false;
    }
    // libpng's simplified API keeps its setjmp/longjmp inside libpng, so no C++ frame is ever
    // jumped over; it reads the header here and converts every colour type and depth to the
    // format we ask for. Plain pictures skip that conversion (see readPlainRows).
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        error = std::string("corrupt PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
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
    std::vector<std::uint8_t> pixels;
    if (isPlain(data, size)) {
        const bool rgb = data[25] == 2;
        const png_uint_32 width = png.width, height = png.height;
        png_image_free(&png);
        MemoryReader reader{data, size, 0};
        ErrorText message{};
        if (!readPlainRows(reader, message, width, height, rgb, pixels, error)) return false;
        png.width = width;
        png.height = height;
    } else {
        png.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
            error = std::string("corrupt PNG: ") + png.message;
            png_image_free(&png);
            return false;
        }
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.rgba = std::move(pixels);
    png_image_free(&png);
    if (!rt::readPngPlacement(data, size, out, error)) {
        out = rt::Image{};
        return false;
    }
    return true;
}

}  // namespace reference
