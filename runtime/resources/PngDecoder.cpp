#include "runtime/resources/PngDecoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/resources/Inflate.h"

namespace rt {

namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Chunk checksums, eight bytes a step: they cover every byte of the compressed pixels, which is
// how damage to them is caught (the zlib stream's own checksum of the inflated bytes would cost
// far more for no more certainty).
class Crc32 {
public:
    Crc32() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            m_table[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int t = 1; t < 8; ++t)
                m_table[t][i] = (m_table[t - 1][i] >> 8) ^ m_table[0][m_table[t - 1][i] & 0xffu];
    }
    std::uint32_t of(const std::uint8_t* p, std::size_t n) const {
        std::uint32_t c = 0xffffffffu;
        for (; n >= 8; n -= 8, p += 8) {
            const std::uint32_t lo =
                c ^
                (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                 static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
            c = m_table[7][lo & 0xffu] ^ m_table[6][lo >> 8 & 0xffu] ^
                m_table[5][lo >> 16 & 0xffu] ^ m_table[4][lo >> 24] ^ m_table[3][p[4]] ^
                m_table[2][p[5]] ^ m_table[1][p[6]] ^ m_table[0][p[7]];
        }
        for (; n > 0; --n, ++p) c = m_table[0][(c ^ *p) & 0xffu] ^ (c >> 8);
        return c ^ 0xffffffffu;
    }

private:
    std::array<std::array<std::uint32_t, 256>, 8> m_table{};
};

const Crc32& crc32() {
    static const Crc32 table;
    return table;
}

// Deflate cannot shrink data by more than about 1032 to 1, and every PNG row holds at least a
// filter byte and one bit a pixel; a header claiming more rows than its file could ever unpack to
// is a lie, caught before its pixels are allocated.
bool plausibleForFileSize(std::uint32_t width, std::uint32_t height, std::size_t fileSize) {
    const std::uint64_t leastRowBytes = 1 + (static_cast<std::uint64_t>(width) + 7) / 8;
    return leastRowBytes * height <= 1032u * static_cast<std::uint64_t>(fileSize) + 1024;
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    int channels() const {
        switch (colour) {
            case 0:
                return 1;
            case 2:
                return 3;
            case 3:
                return 1;
            case 4:
                return 2;
            default:
                return 4;
        }
    }
    std::size_t rowBytes(std::uint32_t w) const {
        return (static_cast<std::size_t>(w) * channels() * depth + 7) / 8;
    }
};

// a + b - c's nearest of a, b and c, ties to a then b, written without branches.
inline int paethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int ab = pa <= pb ? a : b;
    const int best = pa <= pb ? pa : pb;
    return best <= pc ? ab : c;
}

// One row's filter undone, with the bytes a pixel known when compiled (0: `bpp` at run time),
// so that the pixels' channels are independent chains the compiler can interleave.
template <std::size_t kBpp>
bool unfilterRow(int filter, std::uint8_t* __restrict cur, const std::uint8_t* __restrict prev,
                 std::size_t row, std::size_t runBpp) {
    const std::size_t bpp = kBpp != 0 ? kBpp : runBpp;
    const std::size_t head = std::min(row, bpp);
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < row; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < row; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < head; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + (prev[i] >> 1));
            for (std::size_t i = bpp; i < row; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - bpp] + prev[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < head; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            if (kBpp != 0 && row % kBpp == 0) {
                // The pixel to the left and the one above it stay in registers: no byte waits
                // for the store of the one before.
                int left[kBpp > 0 ? kBpp : 1], upLeft[kBpp > 0 ? kBpp : 1];
                for (std::size_t k = 0; k < kBpp; ++k) {
                    left[k] = cur[k];
                    upLeft[k] = prev[k];
                }
                for (std::size_t i = kBpp; i < row; i += kBpp) {
                    for (std::size_t k = 0; k < kBpp; ++k) {
                        const int up = prev[i + k];
                        const int v = (cur[i + k] + paethOf(left[k], up, upLeft[k])) & 0xff;
                        cur[i + k] = static_cast<std::uint8_t>(v);
                        left[k] = v;
                        upLeft[k] = up;
                    }
                }
                return true;
            }
            for (std::size_t i = bpp; i < row; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] +
                                                   paethOf(cur[i - bpp], prev[i], prev[i - bpp]));
            return true;
        default:
            return false;
    }
}

// Undoes the row filters of one (sub-)image in place; false on a bad filter type.
bool unfilter(std::uint8_t* data, std::uint32_t w, std::uint32_t h, const Header& hd) {
    const std::size_t row = hd.rowBytes(w);
    const std::size_t bpp =
        std::max<std::size_t>(1, static_cast<std::size_t>(hd.channels()) * hd.depth / 8);
    const std::vector<std::uint8_t> zeros(row, 0);  // the row above the first
    const std::uint8_t* prev = zeros.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        const int filter = data[0];
        std::uint8_t* cur = data + 1;
        const bool ok = bpp == 4   ? unfilterRow<4>(filter, cur, prev, row, bpp)
                        : bpp == 3 ? unfilterRow<3>(filter, cur, prev, row, bpp)
                                   : unfilterRow<0>(filter, cur, prev, row, bpp);
        if (!ok) return false;
        prev = cur;
        data += row + 1;
    }
    return true;
}

// Sample `index` of a row, scaled to 8 bits (16-bit samples keep their high byte).
int sample(const std::uint8_t* row, std::size_t index, int depth, bool scale) {
    if (depth == 8) return row[index];
    if (depth == 16) return row[index * 2];
    const std::size_t bit = index * depth;
    const int v = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
    return scale ? v * 255 / ((1 << depth) - 1) : v;
}

struct Palette {
    std::uint8_t rgba[256][4] = {};
    int size = 0;
    bool hasKey = false;
    int key[3] = {-1, -1, -1};  // tRNS of grey / RGB pictures, in 8-bit terms
};

void putPixels(const std::uint8_t* rows, std::uint32_t w, std::uint32_t h, const Header& hd,
               const Palette& pal, Image& out, std::uint32_t x0, std::uint32_t y0, std::uint32_t dx,
               std::uint32_t dy) {
    const std::size_t row = hd.rowBytes(w);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* r = rows + y * (row + 1) + 1;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p =
                out.pixel(static_cast<int>(x0 + x * dx), static_cast<int>(y0 + y * dy));
            switch (hd.colour) {
                case 0: {
                    const int g = sample(r, x, hd.depth, true);
                    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(g);
                    p[3] = pal.hasKey && g == pal.key[0] ? 0 : 255;
                    break;
                }
                case 2:
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>(sample(r, x * 3 + c, hd.depth, true));
                    p[3] =
                        pal.hasKey && p[0] == pal.key[0] && p[1] == pal.key[1] && p[2] == pal.key[2]
                            ? 0
                            : 255;
                    break;
                case 3: {
                    const int i = sample(r, x, hd.depth, false);
                    std::memcpy(p, pal.rgba[i], 4);
                    break;
                }
                case 4: {
                    const int g = sample(r, x * 2, hd.depth, true);
                    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(g);
                    p[3] = static_cast<std::uint8_t>(sample(r, x * 2 + 1, hd.depth, true));
                    break;
                }
                default:
                    for (int c = 0; c < 4; ++c)
                        p[c] = static_cast<std::uint8_t>(sample(r, x * 4 + c, hd.depth, true));
            }
        }
    }
}

// "{w,h}" with whole numbers from 1 to kMaxPngSide, spaces allowed round them.
bool parseSourceSize(const std::uint8_t* text, std::size_t length, std::uint32_t& w,
                     std::uint32_t& h) {
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < length && text[i] == ' ') ++i;
    };
    auto expect = [&](char c) {
        skipSpaces();
        if (i >= length || text[i] != c) return false;
        ++i;
        return true;
    };
    auto number = [&](std::uint32_t& out) {
        skipSpaces();
        std::uint32_t v = 0;
        const std::size_t start = i;
        while (i < length && text[i] >= '0' && text[i] <= '9' && i - start < 6)
            v = v * 10 + static_cast<std::uint32_t>(text[i++] - '0');
        out = v;
        return i > start && v >= 1 && v <= kMaxPngSide;
    };
    if (!expect('{') || !number(w) || !expect(',') || !number(h) || !expect('}')) return false;
    skipSpaces();
    return i == length;
}

}  // namespace

bool readPngPlacement(const std::uint8_t* data, std::size_t size, Image& image,
                      std::string& error) {
    static const char kKey[] = "sourceSize";
    constexpr std::size_t kKeyLength = sizeof(kKey) - 1;
    bool haveSize = false, haveOffset = false;
    std::uint32_t sourceW = 0, sourceH = 0;
    std::int64_t offX = 0, offY = 0;
    int unit = 0;
    for (std::size_t pos = 8; data != nullptr && pos + 12 <= size;) {
        const std::uint32_t len = be32(data + pos);
        if (len > size - pos - 12) break;  // the decoder has judged the file; read what is whole
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        if (std::memcmp(type, "tEXt", 4) == 0 && len > kKeyLength &&
            std::memcmp(body, kKey, kKeyLength) == 0 && body[kKeyLength] == 0) {
            if (!parseSourceSize(body + kKeyLength + 1, len - kKeyLength - 1, sourceW, sourceH)) {
                error = "corrupt PNG: its sourceSize text is not \"{width,height}\"";
                return false;
            }
            haveSize = true;
        } else if (std::memcmp(type, "oFFs", 4) == 0 && len == 9) {
            // Signed 32-bit offsets, as the chunk defines them.
            offX = static_cast<std::int32_t>(be32(body));
            offY = static_cast<std::int32_t>(be32(body + 4));
            unit = body[8];
            haveOffset = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        pos += 12 + len;
    }
    image.offsetX = image.offsetY = image.sourceWidth = image.sourceHeight = 0;
    if (!haveSize) return true;
    if (haveOffset && unit != 0) {
        error = "corrupt PNG: a trimmed picture's offset is not in pixels";
        return false;
    }
    if (offX < 0 || offY < 0 || offX + image.width > static_cast<std::int64_t>(sourceW) ||
        offY + image.height > static_cast<std::int64_t>(sourceH)) {
        error = "corrupt PNG: its " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels at (" + std::to_string(offX) + ", " +
                std::to_string(offY) + ") do not fit in its source size " +
                std::to_string(sourceW) + " x " + std::to_string(sourceH);
        return false;
    }
    image.offsetX = static_cast<int>(offX);
    image.offsetY = static_cast<int>(offY);
    image.sourceWidth = static_cast<int>(sourceW);
    image.sourceHeight = static_cast<int>(sourceH);
    return true;
}

namespace {

// The seven passes of an interlaced picture, or the one of a plain one.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
    std::uint32_t width(std::uint32_t w) const { return w > x0 ? (w - x0 + dx - 1) / dx : 0; }
    std::uint32_t height(std::uint32_t h) const { return h > y0 ? (h - y0 + dy - 1) / dy : 0; }
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kPlain[1] = {{0, 0, 1, 1}};

// What the chunks say: the header, the palette or colour key, and the compressed pixels.
struct Chunks {
    Header hd;
    Palette pal;
    std::vector<std::uint8_t> idat;
    bool sawHeader = false;
};

void readTransparency(const std::uint8_t* body, std::uint32_t len, const Header& hd, Palette& pal) {
    if (hd.colour == 3) {
        for (std::uint32_t i = 0; i < len && i < 256; ++i) pal.rgba[i][3] = body[i];
    } else if ((hd.colour == 0 && len >= 2) || (hd.colour == 2 && len >= 6)) {
        pal.hasKey = true;
        const int n = hd.colour == 0 ? 1 : 3;
        // The header is only checked once every chunk is read, so the depth may still be
        // anything here (0 would divide by zero).
        const int top = hd.depth >= 1 && hd.depth <= 8 ? (1 << hd.depth) - 1 : 0;
        for (int c = 0; c < n; ++c) {
            const int v = body[c * 2] << 8 | body[c * 2 + 1];
            pal.key[c] = hd.depth == 16 ? v >> 8 : top > 0 ? v * 255 / top : 0;
        }
    }
}

// Walks the chunks up to IEND. A chunk that claims more bytes than the file has left is refused
// before anything is copied for it, whatever its kind.
bool readChunks(const std::uint8_t* data, std::size_t size, Chunks& c, std::string& error) {
    std::size_t pos = 8;
    while (pos + 12 <= size) {
        const std::uint32_t len = be32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (len > size - pos - 12) {
            error = "corrupt PNG: its " + name + " chunk claims " + std::to_string(len) +
                    " bytes, more than the file holds";
            return false;
        }
        // Critical chunks (upper-case first letter) must be whole; damage elsewhere is ignored.
        if ((type[0] & 0x20) == 0 && crc32().of(type, len + 4) != be32(body + len)) {
            error = "corrupt PNG: the checksum of its " + name + " chunk is wrong";
            return false;
        }
        if (name == "IHDR" && len >= 13) {
            c.hd.width = be32(body);
            c.hd.height = be32(body + 4);
            c.hd.depth = body[8];
            c.hd.colour = body[9];
            c.hd.interlace = body[12];
            c.sawHeader = true;
        } else if (name == "PLTE") {
            c.pal.size = static_cast<int>(std::min<std::uint32_t>(len / 3, 256));
            for (int i = 0; i < c.pal.size; ++i) {
                std::memcpy(c.pal.rgba[i], body + i * 3, 3);
                c.pal.rgba[i][3] = 255;
            }
        } else if (name == "tRNS") {
            readTransparency(body, len, c.hd, c.pal);
        } else if (name == "IDAT") {
            c.idat.insert(c.idat.end(), body, body + len);
        } else if (name == "IEND") {
            break;
        }
        pos += 12 + len;
    }
    return true;
}

// The header's promises kept: a kind we read, a size within the limit, and a file that could
// hold that many pixels at all, all before the pixels are allocated.
bool checkHeader(const Chunks& c, std::size_t fileSize, std::string& error) {
    const Header& hd = c.hd;
    const bool low = hd.depth == 1 || hd.depth == 2 || hd.depth == 4;
    const bool depthOk = hd.colour == 3   ? low || hd.depth == 8
                         : hd.colour == 0 ? low || hd.depth == 8 || hd.depth == 16
                                          : hd.depth == 8 || hd.depth == 16;
    if (!c.sawHeader) {
        error = "corrupt PNG: no header chunk";
        return false;
    }
    if (!depthOk || hd.colour == 1 || hd.colour == 5 || hd.colour > 6 || hd.interlace > 1) {
        error = "not a PNG this reader reads: colour type " + std::to_string(hd.colour) + " at " +
                std::to_string(hd.depth) + " bits, interlace method " +
                std::to_string(hd.interlace);
        return false;
    }
    if (hd.width == 0 || hd.height == 0 || hd.width > kMaxPngSide || hd.height > kMaxPngSide) {
        error = "PNG too large (" + std::to_string(hd.width) + " x " + std::to_string(hd.height) +
                "): at most " + std::to_string(kMaxPngSide) + " pixels a side";
        return false;
    }
    if (!plausibleForFileSize(hd.width, hd.height, fileSize)) {
        error = "corrupt PNG: " + std::to_string(hd.width) + " x " + std::to_string(hd.height) +
                " pixels cannot come from " + std::to_string(fileSize) + " bytes";
        return false;
    }
    if (hd.colour == 3 && c.pal.size == 0) {
        error = "corrupt PNG: a palette picture without a palette";
        return false;
    }
    return true;
}

// The filtered rows of every pass, inflated. `room` is what the buffer will grow to.
bool inflateRows(const Chunks& c, const Pass* passes, int passCount, std::size_t room,
                 std::vector<std::uint8_t>& raw, std::string& error) {
    std::size_t expected = 0;
    for (int i = 0; i < passCount; ++i) {
        const std::uint32_t w = passes[i].width(c.hd.width), h = passes[i].height(c.hd.height);
        if (w > 0 && h > 0) expected += (c.hd.rowBytes(w) + 1) * h;
    }
    raw.reserve(std::max(room, expected));
    if (!inflateZlib(c.idat.data(), c.idat.size(), raw, expected, error)) {
        error = "corrupt PNG: " + error;
        return false;
    }
    if (raw.size() < expected) {
        error = "corrupt PNG: the picture data is truncated";
        return false;
    }
    return true;
}

// What art tools write most, 8-bit RGB or RGBA without a colour key, not interlaced: the
// unfiltered rows are the pixels already (RGB wants only an opaque alpha byte), so the inflated
// buffer becomes the picture rather than being copied into one zeroed first.
bool isDirect(const Header& hd, const Palette& pal) {
    return !hd.interlace && (hd.colour == 6 || hd.colour == 2) && hd.depth == 8 && !pal.hasKey;
}

bool directPixels(std::vector<std::uint8_t>& raw, const Header& hd, Image& out,
                  std::string& error) {
    if (!unfilter(raw.data(), hd.width, hd.height, hd)) {
        error = "corrupt PNG: bad row filter";
        return false;
    }
    const std::size_t row = hd.rowBytes(hd.width);
    const std::size_t pixelBytes = static_cast<std::size_t>(hd.width) * hd.height * 4;
    if (hd.colour == 6) {
        // The rows slide down over their filter bytes, and the buffer becomes the picture.
        for (std::uint32_t y = 0; y < hd.height; ++y)
            std::memmove(raw.data() + y * row, raw.data() + y * (row + 1) + 1, row);
        raw.resize(pixelBytes);
    } else {
        // The same buffer grows to the picture, and each pixel gains its alpha byte from the
        // last row and pixel back: every write lands at or past the bytes still to be read.
        raw.resize(pixelBytes);
        std::uint8_t* base = raw.data();
        for (std::size_t y = hd.height; y-- > 0;) {
            const std::uint8_t* r = base + y * (row + 1) + 1 + row;
            std::uint8_t* p = base + (y + 1) * hd.width * 4;
            for (std::size_t x = hd.width; x > 0; --x) {
                r -= 3;
                p -= 4;
                const std::uint8_t red = r[0], green = r[1], blue = r[2];
                p[0] = red;
                p[1] = green;
                p[2] = blue;
                p[3] = 255;
            }
        }
    }
    out.rgba = std::move(raw);
    return true;
}

// Every other kind, pass by pass, converted pixel by pixel into a buffer sized first (interlaced
// passes scatter).
bool convertedPixels(std::vector<std::uint8_t>& raw, const Chunks& c, const Pass* passes,
                     int passCount, Image& out, std::string& error) {
    const Header& hd = c.hd;
    out.rgba.resize(static_cast<std::size_t>(hd.width) * hd.height * 4);
    std::size_t offset = 0;
    for (int i = 0; i < passCount; ++i) {
        const Pass& p = passes[i];
        const std::uint32_t w = p.width(hd.width), h = p.height(hd.height);
        if (w == 0 || h == 0) continue;
        std::uint8_t* rows = raw.data() + offset;
        if (!unfilter(rows, w, h, hd)) {
            error = "corrupt PNG: bad row filter";
            return false;
        }
        putPixels(rows, w, h, hd, c.pal, out, p.x0, p.y0, p.dx, p.dy);
        offset += (hd.rowBytes(w) + 1) * h;
    }
    return true;
}

}  // namespace

bool readPngSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                 std::uint32_t& height) {
    if (data == nullptr || size < 24 || std::memcmp(data, kSignature, sizeof(kSignature)) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    width = be32(data + 16);
    height = be32(data + 20);
    return true;
}

bool decodePngBuiltIn(const std::uint8_t* data, std::size_t size, Image& out, std::string& error) {
    out = Image{};
    if (data == nullptr || size < sizeof(kSignature) ||
        std::memcmp(data, kSignature, sizeof(kSignature)) != 0) {
        error = "not a PNG file (bad signature)";
        return false;
    }
    Chunks chunks;
    if (!readChunks(data, size, chunks, error) || !checkHeader(chunks, size, error)) return false;
    const Header& hd = chunks.hd;
    const Pass* passes = hd.interlace ? kAdam7 : kPlain;
    const int passCount = hd.interlace ? 7 : 1;
    const bool direct = isDirect(hd, chunks.pal);
    // Plain RGB pictures grow into RGBA in the inflated buffer: room for that from the start.
    const std::size_t room =
        direct && hd.colour == 2 ? static_cast<std::size_t>(hd.width) * hd.height * 4 : 0;
    std::vector<std::uint8_t> raw;
    if (!inflateRows(chunks, passes, passCount, room, raw, error)) return false;
    out.width = static_cast<int>(hd.width);
    out.height = static_cast<int>(hd.height);
    const bool ok = direct ? directPixels(raw, hd, out, error)
                           : convertedPixels(raw, chunks, passes, passCount, out, error);
    if (!ok || !readPngPlacement(data, size, out, error)) {
        out = Image{};
        return false;
    }
    return true;
}

}  // namespace rt
