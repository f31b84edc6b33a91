#include "runtime/resources/Inflate.h"

#include <array>

namespace rt {

namespace {

constexpr int kMaxBits = 15;

struct Huffman {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 320> symbol{};
};

class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // -1 past the end of the input.
    int bits(int n) {
        std::uint32_t v = m_buffer;
        while (m_count < n) {
            if (m_pos >= m_size) return -1;
            v |= static_cast<std::uint32_t>(m_data[m_pos++]) << m_count;
            m_count += 8;
        }
        m_buffer = v >> n;
        m_count -= n;
        return static_cast<int>(v & ((1u << n) - 1));
    }
    void alignToByte() {
        m_buffer = 0;
        m_count = 0;
    }
    std::size_t pos() const { return m_pos; }
    void skip(std::size_t n) { m_pos += n; }
    const std::uint8_t* at() const { return m_data + m_pos; }
    std::size_t left() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::uint32_t m_buffer = 0;
    int m_count = 0;
};

// Canonical codes from code lengths. False when the lengths over-subscribe the code space; an
// incomplete code is allowed (a single distance code is common).
bool build(Huffman& h, const std::uint8_t* lengths, int n) {
    h.count.fill(0);
    for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
    if (h.count[0] == n) return true;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0) return false;
    }
    std::array<std::uint16_t, kMaxBits + 1> offs{};
    for (int len = 1; len < kMaxBits; ++len) offs[len + 1] = offs[len] + h.count[len];
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0) h.symbol[offs[lengths[i]]++] = static_cast<std::uint16_t>(i);
    return true;
}

// -1 on a bad code or the end of the input.
int decode(BitReader& in, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        const int b = in.bits(1);
        if (b < 0) return -1;
        code |= b;
        const int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool codes(BitReader& in, std::vector<std::uint8_t>& out, std::size_t limit, const Huffman& lit,
           const Huffman& dist, std::string& error) {
    for (;;) {
        int sym = decode(in, lit);
        if (sym < 0) {
            error = "bad or truncated deflate code";
            return false;
        }
        if (sym < 256) {
            if (out.size() >= limit) {
                error = "inflated data larger than expected";
                return false;
            }
            out.push_back(static_cast<std::uint8_t>(sym));
            continue;
        }
        if (sym == 256) return true;
        sym -= 257;
        if (sym >= 29) {
            error = "bad deflate length code";
            return false;
        }
        const int extra = in.bits(kLengthExtra[sym]);
        const int dsym = decode(in, dist);
        if (extra < 0 || dsym < 0 || dsym >= 30) {
            error = "bad or truncated deflate distance";
            return false;
        }
        const int dextra = in.bits(kDistExtra[dsym]);
        if (dextra < 0) {
            error = "truncated deflate distance";
            return false;
        }
        const std::size_t len = kLengthBase[sym] + static_cast<std::size_t>(extra);
        const std::size_t d = kDistBase[dsym] + static_cast<std::size_t>(dextra);
        if (d > out.size()) {
            error = "deflate distance reaches before the start";
            return false;
        }
        if (out.size() + len > limit) {
            error = "inflated data larger than expected";
            return false;
        }
        const std::size_t from = out.size() - d;
        for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
    }
}

bool fixedTables(Huffman& lit, Huffman& dist) {
    std::uint8_t lengths[288];
    int i = 0;
    for (; i < 144; ++i) lengths[i] = 8;
    for (; i < 256; ++i) lengths[i] = 9;
    for (; i < 280; ++i) lengths[i] = 7;
    for (; i < 288; ++i) lengths[i] = 8;
    std::uint8_t dl[30];
    for (auto& l : dl) l = 5;
    return build(lit, lengths, 288) && build(dist, dl, 30);
}

bool dynamicTables(BitReader& in, Huffman& lit, Huffman& dist, std::string& error) {
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = in.bits(5), ndist = in.bits(5), ncode = in.bits(4);
    if (nlen < 0 || ndist < 0 || ncode < 0 || nlen + 257 > 286 || ndist + 1 > 30) {
        error = "bad deflate block header";
        return false;
    }
    std::uint8_t lengths[320] = {};
    for (int i = 0; i < ncode + 4; ++i) {
        const int b = in.bits(3);
        if (b < 0) {
            error = "truncated deflate block header";
            return false;
        }
        lengths[order[i]] = static_cast<std::uint8_t>(b);
    }
    Huffman lencode;
    if (!build(lencode, lengths, 19)) {
        error = "bad deflate code lengths";
        return false;
    }
    const int total = nlen + 257 + ndist + 1;
    for (int i = 0; i < total;) {
        int sym = decode(in, lencode);
        if (sym < 0) {
            error = "bad deflate code lengths";
            return false;
        }
        if (sym < 16) {
            lengths[i++] = static_cast<std::uint8_t>(sym);
            continue;
        }
        int repeat = 0;
        std::uint8_t value = 0;
        if (sym == 16) {
            if (i == 0) {
                error = "deflate repeat with nothing before it";
                return false;
            }
            value = lengths[i - 1];
            repeat = 3 + in.bits(2);
        } else if (sym == 17) {
            repeat = 3 + in.bits(3);
        } else {
            repeat = 11 + in.bits(7);
        }
        if (repeat < 3 || i + repeat > total) {
            error = "bad deflate code lengths";
            return false;
        }
        while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0 || !build(lit, lengths, nlen + 257) ||
        !build(dist, lengths + nlen + 257, ndist + 1)) {
        error = "bad deflate code lengths";
        return false;
    }
    return true;
}

}  // namespace

bool inflateRaw(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                std::size_t limit, std::string& error, std::size_t* consumed) {
    out.clear();
    BitReader in(data, size);
    for (;;) {
        const int last = in.bits(1);
        const int type = in.bits(2);
        if (last < 0 || type < 0) {
            error = "truncated deflate stream";
            return false;
        }
        if (type == 0) {
            in.alignToByte();
            if (in.left() < 4) {
                error = "truncated stored block";
                return false;
            }
            const std::uint8_t* p = in.at();
            const unsigned len = p[0] | p[1] << 8, nlen = p[2] | p[3] << 8;
            in.skip(4);
            if (len != (~nlen & 0xffffu) || in.left() < len || out.size() + len > limit) {
                error = "bad stored block";
                return false;
            }
            out.insert(out.end(), in.at(), in.at() + len);
            in.skip(len);
        } else if (type == 1 || type == 2) {
            Huffman lit, dist;
            if (type == 1 ? !fixedTables(lit, dist) : !dynamicTables(in, lit, dist, error)) {
                if (error.empty()) error = "bad deflate tables";
                return false;
            }
            if (!codes(in, out, limit, lit, dist, error)) return false;
        } else {
            error = "bad deflate block type";
            return false;
        }
        if (last == 1) break;
    }
    if (consumed != nullptr) *consumed = in.pos();
    return true;
}

bool inflateZlib(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t limit, std::string& error) {
    if (size < 6 || (data[0] & 0x0f) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 ||
        (data[1] & 0x20) != 0) {
        error = "not a zlib stream";
        return false;
    }
    return inflateRaw(data + 2, size - 2, out, limit, error);
}

bool inflateGzip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t limit, std::string& error) {
    if (size < 18 || data[0] != 0x1f || data[1] != 0x8b || data[2] != 8) {
        error = "not a gzip stream";
        return false;
    }
    const std::uint8_t flags = data[3];
    std::size_t pos = 10;
    auto need = [&](std::size_t n) { return pos + n <= size; };
    if (flags & 4) {  // extra field
        if (!need(2)) return error = "truncated gzip header", false;
        const std::size_t n = data[pos] | data[pos + 1] << 8;
        pos += 2 + n;
    }
    for (int field : {8, 16}) {  // name, comment: zero-terminated
        if ((flags & field) == 0) continue;
        while (pos < size && data[pos] != 0) ++pos;
        ++pos;
    }
    if (flags & 2) pos += 2;  // header crc
    if (pos >= size) {
        error = "truncated gzip header";
        return false;
    }
    return inflateRaw(data + pos, size - pos, out, limit, error);
}

}  // namespace rt
