#include "runtime/resources/Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace rt {

namespace {

constexpr int kMaxBits = 15;
// Index bits of the first-level tables: most codes are shorter, so one look-up decodes them; the
// rest go through a second-level table hanging off the entry of their first bits.
constexpr int kLitRootBits = 10;
constexpr int kDistRootBits = 8;
constexpr int kLenCodeRootBits = 7;  // code-length codes are at most 7 bits: never a second level
// Room for the worst case of each table: every first-level entry linking to a full second level.
constexpr std::size_t kLitTableSize =
    (1u << kLitRootBits) * (1 + (1u << (kMaxBits - kLitRootBits)));
constexpr std::size_t kDistTableSize =
    (1u << kDistRootBits) * (1 + (1u << (kMaxBits - kDistRootBits)));

// A table entry: bits to drop (0-4), kind (5-7), extra bits or second-level index bits (8-15),
// value (16-31): the literal, the length or distance base, or the second level's offset.
enum Kind : std::uint32_t { kBad = 0, kLiteral = 1, kLength = 2, kEnd = 3, kLink = 4, kDist = 5 };

constexpr std::uint32_t entry(std::uint32_t kind, std::uint32_t extra, std::uint32_t value,
                              std::uint32_t bits) {
    return bits | kind << 5 | extra << 8 | value << 16;
}
constexpr std::uint32_t entryBits(std::uint32_t e) {
    return e & 31u;
}
constexpr std::uint32_t entryKind(std::uint32_t e) {
    return e >> 5 & 7u;
}
constexpr std::uint32_t entryExtra(std::uint32_t e) {
    return e >> 8 & 0xffu;
}
constexpr std::uint32_t entryValue(std::uint32_t e) {
    return e >> 16;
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

// What a symbol decodes to, before its code length is known.
std::uint32_t literalLengthSymbol(int sym) {
    if (sym < 256) return entry(kLiteral, 0, static_cast<std::uint32_t>(sym), 0);
    if (sym == 256) return entry(kEnd, 0, 0, 0);
    if (sym - 257 < 29) return entry(kLength, kLengthExtra[sym - 257], kLengthBase[sym - 257], 0);
    return entry(kBad, 0, 0, 0);  // 286 and 287 have codes but no meaning
}
std::uint32_t distanceSymbol(int sym) {
    return sym < 30 ? entry(kDist, kDistExtra[sym], kDistBase[sym], 0) : entry(kBad, 0, 0, 0);
}
std::uint32_t plainSymbol(int sym) {
    return entry(kLiteral, 0, static_cast<std::uint32_t>(sym), 0);
}

// Reads the stream 64 bits at a time where it can. Past the end it reads zeros and counts them,
// so that a truncated stream is found by the bits it consumed rather than by a check per read.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size)
        : m_start(data), m_p(data), m_end(data + size) {}

    // At least 56 bits in the buffer afterwards: a length, a distance and their extra bits.
    void refill() {
        if (m_end - m_p >= 8) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(m_p[i]) << (8 * i);
            m_buffer |= word << m_count;
            m_p += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            if (m_p < m_end)
                m_buffer |= static_cast<std::uint64_t>(*m_p++) << m_count;
            else
                ++m_padding;
            m_count += 8;
        }
    }
    std::uint64_t peek() const { return m_buffer; }
    void drop(unsigned n) {
        m_buffer >>= n;
        m_count -= n;
    }
    // n <= 32 bits; refills itself.
    std::uint32_t take(unsigned n) {
        if (m_count < n) refill();
        const std::uint32_t v =
            static_cast<std::uint32_t>(m_buffer & ((std::uint64_t{1} << n) - 1));
        drop(n);
        return v;
    }
    // Whether the bits consumed reach past the real end of the input.
    bool overrun() const { return m_padding != 0 && 8 * m_padding > m_count; }
    bool nearEnd() const { return m_end - m_p < 8; }
    // Gives back the whole bytes held in the buffer, for a stored block read byte by byte.
    bool alignToByte() {
        drop(m_count & 7u);
        const std::size_t held = m_count >> 3;
        if (held < m_padding) return false;
        m_p -= held - m_padding;
        m_buffer = 0;
        m_count = 0;
        m_padding = 0;
        return true;
    }
    std::size_t consumed() const {
        const std::size_t bits =
            8 * static_cast<std::size_t>(m_p - m_start) + 8 * m_padding - m_count;
        return (bits + 7) / 8;
    }
    const std::uint8_t* at() const { return m_p; }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }
    void skip(std::size_t n) { m_p += n; }

private:
    const std::uint8_t* m_start;
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
    std::size_t m_padding = 0;  // zero bytes read past the end
};

// A decoding table from code lengths, canonical codes as deflate defines them. False when the
// lengths over-subscribe the code space; an incomplete code is allowed (a single distance code
// is common), its unused codes decoding as bad.
bool buildTable(std::uint32_t* table, int rootBits, const std::uint8_t* lengths, int n,
                std::uint32_t (*symbolEntry)(int)) {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    const std::size_t rootSize = std::size_t{1} << rootBits;
    std::fill(table, table + rootSize, entry(kBad, 0, 0, 0));
    if (count[0] == n) return true;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= count[len];
        if (left < 0) return false;
    }
    // The first code of each length, then each symbol's code, bit-reversed as the stream holds it.
    std::array<std::uint32_t, kMaxBits + 1> next{};
    std::uint32_t code = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        next[len] = code;
        code = (code + count[len]) << 1;
    }
    std::uint16_t reversed[320];
    std::array<std::uint8_t, 1u << kLitRootBits> longest{};  // per first bits, of longer codes
    for (int i = 0; i < n; ++i) {
        const int len = lengths[i];
        if (len == 0) continue;
        std::uint32_t c = next[len]++, r = 0;
        for (int b = 0; b < len; ++b, c >>= 1) r = r << 1 | (c & 1u);
        reversed[i] = static_cast<std::uint16_t>(r);
        if (len > rootBits) {
            std::uint8_t& l = longest[r & (rootSize - 1)];
            l = std::max<std::uint8_t>(l, static_cast<std::uint8_t>(len));
        }
    }
    std::size_t used = rootSize;
    for (std::size_t prefix = 0; prefix < rootSize; ++prefix) {
        if (longest[prefix] == 0) continue;
        const std::uint32_t subBits = longest[prefix] - static_cast<std::uint32_t>(rootBits);
        table[prefix] = entry(kLink, subBits, static_cast<std::uint32_t>(used),
                              static_cast<std::uint32_t>(rootBits));
        std::fill(table + used, table + used + (std::size_t{1} << subBits), entry(kBad, 0, 0, 0));
        used += std::size_t{1} << subBits;
    }
    for (int i = 0; i < n; ++i) {
        const int len = lengths[i];
        if (len == 0) continue;
        const std::uint32_t r = reversed[i];
        if (len <= rootBits) {
            const std::uint32_t e = symbolEntry(i) | static_cast<std::uint32_t>(len);
            for (std::size_t at = r; at < rootSize; at += std::size_t{1} << len) table[at] = e;
            continue;
        }
        const std::uint32_t link = table[r & (rootSize - 1)];
        const std::size_t base = entryValue(link);
        const std::size_t subSize = std::size_t{1} << entryExtra(link);
        const int subLen = len - rootBits;
        const std::uint32_t e = symbolEntry(i) | static_cast<std::uint32_t>(subLen);
        for (std::size_t at = r >> rootBits; at < subSize; at += std::size_t{1} << subLen)
            table[base + at] = e;
    }
    return true;
}

// The entry for the next code in the stream, its bits dropped; the buffer holds enough bits.
inline std::uint32_t decodeEntry(BitReader& in, const std::uint32_t* table, int rootBits) {
    std::uint32_t e = table[in.peek() & ((std::uint64_t{1} << rootBits) - 1)];
    if (entryKind(e) == kLink) {
        in.drop(static_cast<unsigned>(rootBits));
        e = table[entryValue(e) + (in.peek() & ((std::uint64_t{1} << entryExtra(e)) - 1))];
    }
    in.drop(entryBits(e));
    return e;
}

// The output, grown as needed up to the limit; written past its size only within its slack.
class Output {
public:
    Output(std::vector<std::uint8_t>& out, std::size_t limit, std::size_t inputSize)
        : m_out(out), m_limit(limit) {
        const std::size_t start = std::max({out.capacity(), inputSize * 4, std::size_t{1} << 16});
        out.resize(std::min(limit, start));
        m_data = out.data();
    }
    // Room for `n` more bytes; false when the limit does not allow them.
    bool room(std::size_t n) {
        if (m_out.size() - m_pos >= n) return true;
        if (m_limit - m_pos < n) return false;
        m_out.resize(std::min(m_limit, std::max(m_out.size() * 2, m_pos + n)));
        m_data = m_out.data();
        return true;
    }
    std::uint8_t* data() { return m_data; }
    std::size_t& pos() { return m_pos; }
    std::size_t size() const { return m_out.size(); }
    void finish() { m_out.resize(m_pos); }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_limit;
    std::uint8_t* m_data;
    std::size_t m_pos = 0;
};

bool codes(BitReader& in, Output& out, const std::uint32_t* lit, const std::uint32_t* dist,
           std::string& error) {
    for (;;) {
        in.refill();
        const std::uint32_t e = decodeEntry(in, lit, kLitRootBits);
        const std::uint32_t kind = entryKind(e);
        if (kind == kLiteral) {
            if (!out.room(1)) {
                error = "inflated data larger than expected";
                return false;
            }
            out.data()[out.pos()++] = static_cast<std::uint8_t>(entryValue(e));
            if (in.nearEnd() && in.overrun()) break;
            continue;
        }
        if (kind == kEnd) break;
        if (kind != kLength) {
            error = "bad or truncated deflate code";
            return false;
        }
        const std::uint64_t bits = in.peek();
        const std::size_t len =
            entryValue(e) + static_cast<std::size_t>(bits & ((1u << entryExtra(e)) - 1));
        in.drop(entryExtra(e));
        const std::uint32_t d = decodeEntry(in, dist, kDistRootBits);
        if (entryKind(d) != kDist) {
            error = "bad or truncated deflate distance";
            return false;
        }
        const std::size_t distance =
            entryValue(d) + static_cast<std::size_t>(in.peek() & ((1u << entryExtra(d)) - 1));
        in.drop(entryExtra(d));
        if (in.nearEnd() && in.overrun()) break;
        std::size_t& pos = out.pos();
        if (distance > pos) {
            error = "deflate distance reaches before the start";
            return false;
        }
        if (!out.room(len)) {
            error = "inflated data larger than expected";
            return false;
        }
        std::uint8_t* to = out.data() + pos;
        const std::uint8_t* from = to - distance;
        if (distance >= 8 && out.size() - pos >= len + 8) {
            // Eight bytes at a time, each read from bytes already written; the last write may
            // spill into the slack past the match, which later bytes overwrite.
            for (std::size_t i = 0; i < len; i += 8) std::memcpy(to + i, from + i, 8);
        } else if (distance == 1) {
            std::memset(to, *from, len);
        } else if (out.size() - pos >= len + 16) {
            // A short repeat (a pixel repeated, four bytes back): the first bytes one by one,
            // then eight at a time from a whole number of periods back, at least eight bytes.
            const std::size_t step = distance * ((8 + distance - 1) / distance);
            const std::size_t head = std::min(len, step);
            for (std::size_t i = 0; i < head; ++i) to[i] = from[i];
            for (std::size_t i = step; i < len; i += 8) std::memcpy(to + i, to + i - step, 8);
        } else {
            for (std::size_t i = 0; i < len; ++i) to[i] = from[i];
        }
        pos += len;
    }
    if (in.overrun()) {
        error = "bad or truncated deflate code";
        return false;
    }
    return true;
}

bool fixedTables(std::uint32_t* lit, std::uint32_t* dist) {
    std::uint8_t lengths[288];
    int i = 0;
    for (; i < 144; ++i) lengths[i] = 8;
    for (; i < 256; ++i) lengths[i] = 9;
    for (; i < 280; ++i) lengths[i] = 7;
    for (; i < 288; ++i) lengths[i] = 8;
    std::uint8_t dl[30];
    for (auto& l : dl) l = 5;
    return buildTable(lit, kLitRootBits, lengths, 288, literalLengthSymbol) &&
           buildTable(dist, kDistRootBits, dl, 30, distanceSymbol);
}

bool dynamicTables(BitReader& in, std::uint32_t* lit, std::uint32_t* dist, std::string& error) {
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = static_cast<int>(in.take(5)), ndist = static_cast<int>(in.take(5)),
              ncode = static_cast<int>(in.take(4));
    if (in.overrun() || nlen + 257 > 286 || ndist + 1 > 30) {
        error = "bad deflate block header";
        return false;
    }
    std::uint8_t lengths[320] = {};
    for (int i = 0; i < ncode + 4; ++i) lengths[order[i]] = static_cast<std::uint8_t>(in.take(3));
    if (in.overrun()) {
        error = "truncated deflate block header";
        return false;
    }
    std::uint32_t lencode[1u << kLenCodeRootBits];
    if (!buildTable(lencode, kLenCodeRootBits, lengths, 19, plainSymbol)) {
        error = "bad deflate code lengths";
        return false;
    }
    const int total = nlen + 257 + ndist + 1;
    for (int i = 0; i < total;) {
        in.refill();
        const std::uint32_t e = decodeEntry(in, lencode, kLenCodeRootBits);
        if (entryKind(e) != kLiteral || in.overrun()) {
            error = "bad deflate code lengths";
            return false;
        }
        const int sym = static_cast<int>(entryValue(e));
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
            repeat = 3 + static_cast<int>(in.take(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(in.take(3));
        } else {
            repeat = 11 + static_cast<int>(in.take(7));
        }
        if (in.overrun() || i + repeat > total) {
            error = "bad deflate code lengths";
            return false;
        }
        while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0 ||
        !buildTable(lit, kLitRootBits, lengths, nlen + 257, literalLengthSymbol) ||
        !buildTable(dist, kDistRootBits, lengths + nlen + 257, ndist + 1, distanceSymbol)) {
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
    Output output(out, limit, size);
    // Not zeroed: building a table writes every entry a code can reach.
    std::unique_ptr<std::uint32_t[]> lit(new std::uint32_t[kLitTableSize]);
    std::unique_ptr<std::uint32_t[]> dist(new std::uint32_t[kDistTableSize]);
    for (;;) {
        const std::uint32_t last = in.take(1);
        const std::uint32_t type = in.take(2);
        if (in.overrun()) {
            out.clear();
            error = "truncated deflate stream";
            return false;
        }
        if (type == 0) {
            if (!in.alignToByte() || in.left() < 4) {
                out.clear();
                error = "truncated stored block";
                return false;
            }
            const std::uint8_t* p = in.at();
            const unsigned len = p[0] | p[1] << 8, nlen = p[2] | p[3] << 8;
            in.skip(4);
            if (len != (~nlen & 0xffffu) || in.left() < len || !output.room(len)) {
                out.clear();
                error = "bad stored block";
                return false;
            }
            if (len != 0) std::memcpy(output.data() + output.pos(), in.at(), len);
            output.pos() += len;
            in.skip(len);
        } else if (type == 1 || type == 2) {
            if (type == 1 ? !fixedTables(lit.get(), dist.get())
                          : !dynamicTables(in, lit.get(), dist.get(), error)) {
                if (error.empty()) error = "bad deflate tables";
                out.clear();
                return false;
            }
            if (!codes(in, output, lit.get(), dist.get(), error)) {
                out.clear();
                return false;
            }
        } else {
            out.clear();
            error = "bad deflate block type";
            return false;
        }
        if (last == 1) break;
    }
    output.finish();
    if (consumed != nullptr) *consumed = in.consumed();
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
