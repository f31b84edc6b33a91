/*
 * Judges whether a sound can be played from the first bytes of its file. `soundProblem` reads the
 * start and hands it to `soundProblemIn`, which picks the WAV, MPEG or Ogg check by the leading
 * bytes. A check either settles the matter or, when the bytes run out before the file does, sets
 * `need` to the length it must see and returns an empty string. The loop then reads that much from
 * the start again, so the checks keep no state between passes.
 */
#include "runtime/resources/SoundCheck.h"

#include <cstring>

namespace rt {

namespace {

// A look at the start of most sounds reaches their first data; a long tag or a chunk of notes
// before it is read past up to this much, and past that the sound is not one a game ships.
constexpr std::size_t kFirstLook = 4096;
constexpr std::size_t kMostRead = 16u << 20;

std::uint32_t le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: p[3] << 24 on a plain int would overflow for bytes
    // from 0x80 up.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// False also when the bytes end before the tag does, so callers can ask without checking the
// length first.
bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag, std::size_t n) {
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// RIFF chunks from byte 12: a format every host decodes, then a data chunk with one whole
// sample frame in the file.
std::string wavProblem(const std::vector<std::uint8_t>& b, bool whole, std::size_t& need) {
    std::size_t pos = 12;
    std::uint16_t blockAlign = 0;
    while (true) {
        if (pos + 8 > b.size()) {
            // A format that passed the checks below has a blockAlign of at least 1, so 0 here
            // means no format chunk was met.
            if (whole) return blockAlign == 0 ? "a WAV without a format" : "a WAV without sound";
            need = pos + 8;
            return {};
        }
        const std::uint32_t size = le32(b.data() + pos + 4);
        const std::size_t body = pos + 8;
        if (tagAt(b, pos, "fmt ", 4)) {
            if (size < 16) return "a WAV whose format chunk is too short";
            // The fields read below lie in the first 16 bytes of the body, so a longer format
            // chunk need not be all there.
            if (body + 16 > b.size()) {
                if (whole) return "a WAV cut short in its format";
                need = body + 16;
                return {};
            }
            const std::uint16_t format = le16(b.data() + body);
            const std::uint16_t channels = le16(b.data() + body + 2);
            const std::uint32_t rate = le32(b.data() + body + 4);
            const std::uint16_t bits = le16(b.data() + body + 14);
            blockAlign = le16(b.data() + body + 12);
            if (format != 1 && format != 3 && format != 0xFFFE)
                return "a WAV in a compressed format (" + std::to_string(format) +
                       ") not every host decodes";
            // Block align is the bytes of one sample frame: 2 channels of 16 bits give 2 * (16 /
            // 8) = 4.
            if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000 ||
                (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
                blockAlign != channels * (bits / 8))
                return "a WAV whose format is damaged";
        } else if (tagAt(b, pos, "data", 4)) {
            if (blockAlign == 0) return "a WAV whose sound comes before its format";
            if (size < blockAlign) return "a WAV without sound";
            if (body + blockAlign > b.size()) {
                if (whole) return "a WAV cut short before its sound";
                need = body + blockAlign;
                return {};
            }
            return {};
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a body at 44 of
        // size 5 puts the next chunk at 50.
        pos = body + size + (size & 1u);
    }
}

// The length of the MPEG audio frame whose header is at p, or 0 when it is not a valid one.
std::size_t mpegFrameLength(const std::uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Reserved values and the free bitrate (index 0) give no length. Refusing index 15 and rate
    // index 3 also keeps the lookups below inside their tables.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // 2, II and III
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
    const long bitrate = kBitrates[table][bitrateIndex] * 1000L;
    // MPEG 2 halves the base rates and 2.5 quarters them: 44100 becomes 22050 or 11025.
    const long rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3) return static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    // This is samples per frame over 8 bits: 576 / 8 for layer III of MPEG 2 and 2.5, 1152 / 8 for
    // the rest.
    const long perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<std::size_t>(perFrame * bitrate / rate + padding);
}

std::string mpegProblem(const std::vector<std::uint8_t>& b, bool whole, std::size_t& need) {
    std::size_t pos = 0;
    if (tagAt(b, 0, "ID3", 3)) {
        if (b.size() < 10) return whole ? "an MP3 cut short in its tag" : (need = 10, "");
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return "an MP3 whose tag is damaged";
        // The tag size holds seven bits a byte and leaves out the 10-byte header: bytes 0, 0, 2, 1
        // mean 257, so the sound starts at 267.
        pos = 10 + (static_cast<std::size_t>(b[6]) << 21 | static_cast<std::size_t>(b[7]) << 14 |
                    static_cast<std::size_t>(b[8]) << 7 | b[9]);
        if (b[5] & 0x10) pos += 10;  // a footer
    }
    // Some encoders pad the tag with zeros past its stated end.
    while (pos < b.size() && b[pos] == 0 && pos < kMostRead) ++pos;
    if (pos + 4 > b.size()) {
        if (whole) return pos > 0 ? "an MP3 with a tag and no sound" : "an MP3 without sound";
        need = pos + 4;
        return {};
    }
    const std::size_t length = mpegFrameLength(b.data() + pos);
    if (length == 0) return "not a WAV, MP3 or Ogg sound";
    if (pos + length > b.size()) {
        if (whole) return "an MP3 cut short in its first frame";
        need = pos + length;
    }
    return {};
}

std::string oggProblem(const std::vector<std::uint8_t>& b, bool whole, std::size_t& need) {
    if (b.size() < 27) return whole ? "an Ogg file cut short" : (need = 27, "");
    const std::size_t segments = b[26];
    if (b.size() < 27 + segments)
        return whole ? "an Ogg file cut short" : (need = 27 + segments, "");
    // The segment table gives the page's body size as a sum: one segment of 30 bytes ends the page
    // at 27 + 1 + 30 = 58.
    std::size_t pageEnd = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) pageEnd += b[27 + i];
    const std::size_t packet = 27 + segments;
    if (b.size() < packet + 5) return whole ? "an Ogg file cut short" : (need = packet + 5, "");
    if (!tagAt(b, packet, "\x01vorbis", 7) && !tagAt(b, packet, "OpusHead", 8) &&
        !tagAt(b, packet,
               "\x7f"
               "FLAC",
               5))
        return "an Ogg file of a kind not every host decodes";
    if (b.size() < pageEnd + 4) {
        if (whole) return "an Ogg file without sound";
        need = pageEnd + 4;
        return {};
    }
    if (!tagAt(b, pageEnd, "OggS", 4)) return "an Ogg file damaged after its first page";
    return {};
}

}  // namespace

std::string soundProblemIn(const std::vector<std::uint8_t>& bytes, bool whole, std::size_t& need) {
    need = 0;
    if (tagAt(bytes, 0, "RIFF", 4) || tagAt(bytes, 0, "OggS", 4) || tagAt(bytes, 0, "ID3", 3) ||
        (bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0)) {
        if (tagAt(bytes, 0, "RIFF", 4)) {
            if (bytes.size() < 12) return whole ? "a WAV cut short" : (need = 12, "");
            if (!tagAt(bytes, 8, "WAVE", 4)) return "not a WAV, MP3 or Ogg sound";
            return wavProblem(bytes, whole, need);
        }
        if (tagAt(bytes, 0, "OggS", 4)) return oggProblem(bytes, whole, need);
        return mpegProblem(bytes, whole, need);
    }
    // With fewer than four bytes a tag may only be incomplete, so more is asked for before the
    // sound is refused.
    if (!whole && bytes.size() < 4) {
        need = 4;
        return {};
    }
    return "not a WAV, MP3 or Ogg sound";
}

std::string soundProblem(const AssetSource& files, const std::string& path) {
    std::size_t want = kFirstLook;
    std::vector<std::uint8_t> bytes;
    while (true) {
        if (!files.readStart(path, want, bytes)) return "file not found or unreadable";
        // A short read means the end was reached. A file of exactly `want` bytes is not yet known
        // to be whole; if a check needs more, the next, longer read comes back short and settles
        // it.
        const bool whole = bytes.size() < want;
        std::size_t need = 0;
        std::string problem = soundProblemIn(bytes, whole, need);
        if (need == 0 || whole) return problem;
        // Bounds the memory a damaged or huge stated size can ask for.
        if (need > kMostRead) return "a sound whose first data lies too far into the file";
        want = need > want ? need : want;
        if (want == bytes.size()) ++want;  // one byte more tells whether the file goes on
    }
}

}  // namespace rt
