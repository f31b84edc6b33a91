/*
 * Builds a PNG in memory from an image's pixels and can write the result to a file. Every chunk
 * goes straight onto the one output vector: it is opened with a placeholder length, its body is
 * appended, and closing it fills in the length and adds the checksum. A chunk must therefore be
 * closed before the next is opened. When encoding fails the output is left empty.
 */
#include "runtime/render/PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace rt {

namespace {

// PNG stores integers high byte first: 258 becomes 0, 0, 1, 2.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Appends a chunk whose body is already in place after its 8-byte header at `start`.
void finishChunk(std::vector<std::uint8_t>& out, std::size_t start) {
    // The 8 leaves out the length and type fields: the header chunk starts at 8 and ends at 29,
    // giving 13.
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    // The checksum covers the type and body but not the length field, hence the shift by 4.
    const uLong crc = crc32(0L, out.data() + start + 4, static_cast<uInt>(length + 4));
    putU32(out, static_cast<std::uint32_t>(crc));
}

void beginChunk(std::vector<std::uint8_t>& out, const char* type) {
    putU32(out, 0);
    out.insert(out.end(), type, type + 4);
}

}  // namespace

bool encodePng(const Image& image, std::vector<std::uint8_t>& out) {
    out.clear();
    // The exact size keeps the row reads below within the buffer.
    if (image.empty() ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(kSignature, kSignature + 8);

    std::size_t start = out.size();
    beginChunk(out, "IHDR");
    putU32(out, static_cast<std::uint32_t>(image.width));
    putU32(out, static_cast<std::uint32_t>(image.height));
    const std::uint8_t format[5] = {8, 6, 0, 0, 0};  // 8-bit RGBA, deflate, no interlace
    out.insert(out.end(), format, format + 5);
    finishChunk(out, start);

    // Screenshots are written every frame by some runs: zlib's fastest level over rows filtered
    // with "up" costs a few milliseconds where the best level cost tens, and the flat colours of
    // game frames still shrink well. Nothing here depends on anything but the pixels.
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    // Each row has one extra leading byte naming its filter.
    std::vector<std::uint8_t> filtered((stride + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = &filtered[(stride + 1) * static_cast<std::size_t>(y)];
        const std::uint8_t* src = image.pixel(0, y);
        if (y == 0) {
            row[0] = 0;
            std::memcpy(row + 1, src, stride);
            continue;
        }
        row[0] = 2;
        const std::uint8_t* above = image.pixel(0, y - 1);
        // Differences wrap modulo 256: 3 under 5 is stored as 254, and adding 5 gives 3 again.
        for (std::size_t i = 0; i < stride; ++i)
            row[1 + i] = static_cast<std::uint8_t>(src[i] - above[i]);
    }

    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) {
        out.clear();
        return false;
    }
    start = out.size();
    beginChunk(out, "IDAT");
    const std::size_t bodyAt = out.size();
    // Room for the worst case lets a single deflate call finish; the resize may move the buffer,
    // so next_out is taken afterwards.
    out.resize(bodyAt + deflateBound(&z, static_cast<uLong>(filtered.size())));
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = out.data() + bodyAt;
    z.avail_out = static_cast<uInt>(out.size() - bodyAt);
    const int status = deflate(&z, Z_FINISH);
    const std::size_t written = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        out.clear();
        return false;
    }
    // Drop the unused room first, since finishChunk measures the body by the vector's end.
    out.resize(bodyAt + written);
    finishChunk(out, start);

    start = out.size();
    beginChunk(out, "IEND");
    finishChunk(out, start);
    return true;
}

bool writePngFile(const Image& image, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(image, bytes)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the expression so that it happens even after a short write; it can
    // also report a failed flush.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace rt
