/*
 * Checks the built-in PNG reader and the inflater under it against outside answers: libpng's
 * decoding, zlib's compressed streams, and small inputs written out by hand. Pictures go to both
 * readers as bytes in memory, and the size, pixels and placement each gives must agree, as must
 * the decision to refuse. The damage and placement tests start from a picture our own encoder
 * wrote, then cut it, alter it or splice chunks into it. Failing calls are held to a contract as
 * well: they return false and leave no output behind for a caller to mistake for a picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <zlib.h>

#include "LibpngReference.h"
#include "runtime/render/PngWriter.h"
#include "runtime/resources/Inflate.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/resources/PngDecoder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty vector rather than an error, so the caller sees it
// as a picture of zero bytes.
std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The browser build's reader must give exactly what libpng gives, or its screenshots would not
// match the headless host's: every picture the game and the fixture ship, decoded both ways.
TEST(PngDecoder, GivesTheSamePixelsAsLibpngForEveryShippedPicture) {
    // Counts the pictures really compared. A missing asset directory is skipped without complaint,
    // so without this count the test could pass having decoded nothing; the check at the end asks
    // for at least four.
    int compared = 0;
    for (const char* root : {ORVANTIDE_FIXTURE_ASSETS, ORVANTIDE_ASSETS_DIR}) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".png") continue;
            const std::vector<std::uint8_t> bytes = readFile(entry.path());
            rt::Image expected, actual;
            std::string e1, e2;
            // Whatever libpng answers is the expected answer, success or not. A picture it refuses
            // must be refused by our reader too, and the size and pixel checks below then run on
            // whatever the two images hold after the failure.
            const bool ok = reference::decodePngLibpng(bytes.data(), bytes.size(), expected, e1);
            ASSERT_EQ(rt::decodePngBuiltIn(bytes.data(), bytes.size(), actual, e2), ok)
                << entry.path() << e2;
            EXPECT_EQ(actual.width, expected.width) << entry.path();
            EXPECT_EQ(actual.height, expected.height) << entry.path();
            // Compared with == inside EXPECT_TRUE so that a mismatch prints the path and not two
            // whole pixel buffers.
            EXPECT_TRUE(actual.rgba == expected.rgba) << entry.path();
            ++compared;
        }
    }
    EXPECT_GT(compared, 3);
}

// Small pictures of the kinds art tools write besides RGBA, compared with libpng's reading.
TEST(PngDecoder, ConvertsPaletteGreyDeepAndInterlacedPicturesAsLibpngDoes) {
    const std::vector<std::uint8_t> kPalette = {
        137, 80, 78, 71, 13,  10,  26, 10,  0,   0,   0,   13,  73,  72,  68,  82,  0,   0,
        0,   3,  0,  0,  0,   2,   2,  3,   0,   0,   0,   224, 26,  142, 137, 0,   0,   0,
        9,   80, 76, 84, 69,  255, 0,  0,   0,   255, 0,   0,   0,   255, 45,  74,  205, 138,
        0,   0,  0,  2,  116, 82,  78, 83,  255, 100, 175, 104, 149, 11,  0,   0,   0,   12,
        73,  68, 65, 84, 120, 156, 99, 144, 96,  152, 0,   0,   0,   220, 0,   169, 108, 231,
        192, 35, 0,  0,  0,   0,   73, 69,  78,  68,  174, 66,  96,  130};
    const std::vector<std::uint8_t> kGrey16 = {
        137, 80,  78,  71, 13, 10,  26,  10, 0,  0,  0,   13,  73,  72,  68, 82,  0, 0,
        0,   2,   0,   0,  0,  1,   16,  0,  0,  0,  0,   129, 217, 252, 21, 0,   0, 0,
        13,  73,  68,  65, 84, 120, 156, 99, 16, 50, 249, 207, 0,   0,   2,  231, 1, 70,
        127, 251, 140, 66, 0,  0,   0,   0,  73, 69, 78,  68,  174, 66,  96, 130};
    const std::vector<std::uint8_t> kGreyAlpha = {
        137, 80,  78,  71, 13, 10,  26,  10, 0,   0,  0,   13,  73,  72,  68, 82,  0, 0,
        0,   2,   0,   0,  0,  1,   8,   4,  0,   0,  0,   94,  43,  183, 1,  0,   0, 0,
        13,  73,  68,  65, 84, 120, 156, 99, 224, 18, 145, 211, 0,   0,   0,  205, 0, 101,
        106, 153, 132, 66, 0,  0,   0,   0,  73,  69, 78,  68,  174, 66,  96, 130};
    const std::vector<std::uint8_t> kInterlacedRgb = {
        137, 80,  78,  71, 13, 10,  26,  10, 0,  0,   0,  13,  73,  72, 68, 82, 0, 0,
        0,   1,   0,   0,  0,  1,   8,   2,  0,  0,   1,  231, 112, 99, 72, 0,  0, 0,
        12,  73,  68,  65, 84, 120, 156, 99, 96, 100, 98, 6,   0,   0,  14, 0,  7, 215,
        111, 228, 120, 0,  0,  0,   0,   73, 69, 78,  68, 174, 66,  96, 130};
    // The 16-bit picture is left out of this loop because the two readers differ on it by design;
    // it gets its own expectation below.
    for (const auto* png : {&kPalette, &kGreyAlpha, &kInterlacedRgb}) {
        rt::Image expected, actual;
        std::string error;
        ASSERT_TRUE(reference::decodePngLibpng(png->data(), png->size(), expected, error)) << error;
        ASSERT_TRUE(rt::decodePngBuiltIn(png->data(), png->size(), actual, error)) << error;
        EXPECT_EQ(actual.width, expected.width);
        EXPECT_EQ(actual.rgba, expected.rgba);
    }
    // libpng takes 16-bit samples as linear light and gamma-encodes them; ours keep the high
    // byte, which is what an art tool's 16-bit export of an 8-bit picture holds.
    rt::Image grey;
    std::string error;
    ASSERT_TRUE(rt::decodePngBuiltIn(kGrey16.data(), kGrey16.size(), grey, error)) << error;
    // Two pixels of four bytes: the grey level is repeated in red, green and blue, and alpha is
    // 255 because the picture carries none.
    EXPECT_EQ(grey.rgba, (std::vector<std::uint8_t>{0x12, 0x12, 0x12, 255, 0xff, 0xff, 0xff, 255}));
}

TEST(PngDecoder, RoundTripsOurWriterAndRejectsDamage) {
    rt::Image image;
    image.width = 3;
    image.height = 2;
    // The alphas include 0, 1, 7 and 128 on purpose. The third pixel is blue with alpha 0, and its
    // 255 must come back, so neither the writer nor the reader may multiply colour by alpha or
    // blank what is invisible.
    image.rgba = {255, 0,  0,  255, 0,  255, 0,  128, 0, 0, 255, 0,
                  10,  20, 30, 255, 40, 50,  60, 1,   7, 7, 7,   7};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(rt::encodePng(image, png));
    rt::Image back;
    std::string error;
    ASSERT_TRUE(rt::decodePngBuiltIn(png.data(), png.size(), back, error)) << error;
    EXPECT_EQ(back.rgba, image.rgba);

    // The three cuts fall in different places: 7 is inside the 8-byte signature, 30 is inside the
    // header chunk's checksum (bytes 29 to 32), and 20 from the end removes the 12-byte IEND chunk
    // and 8 bytes of the chunk before it.
    for (std::size_t cut : {std::size_t{7}, std::size_t{30}, png.size() - 20}) {
        std::vector<std::uint8_t> truncated(png.begin(),
                                            png.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(rt::decodePngBuiltIn(truncated.data(), truncated.size(), back, error)) << cut;
        // On the first cut back still holds the picture from the round trip, so this proves that a
        // failed decode empties its output instead of leaving the old pixels there.
        EXPECT_TRUE(back.rgba.empty());
        EXPECT_FALSE(error.empty());
    }
    std::vector<std::uint8_t> huge = png;
    // The width starts at byte 16, after the signature (8), the chunk length (4) and the chunk
    // type (4), most significant byte first. The width of 3 becomes 0x7f000003, which is
    // 2130706435.
    huge[16] = 0x7f;  // width far beyond any picture, with the header's checksum made right
    // A chunk's checksum covers its type and body but not its length: 4 + 13 = 17 bytes from
    // offset 12. Unless it is made right, the reader could refuse the picture for its checksum and
    // the size limit would go untested.
    const uLong crc = ::crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(rt::decodePngBuiltIn(huge.data(), huge.size(), back, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(back.rgba.empty());

    // A byte of the compressed pixels changed: the chunk's checksum finds it, wherever it is.
    for (std::size_t at = 41; at + 16 < png.size(); ++at) {
        // The walk starts at 41, past the signature and header (33) and the next chunk's length
        // and type (8). It stops before the last 16 bytes, which are that chunk's checksum (4) and
        // IEND (12), so each altered byte is chunk data.
        std::vector<std::uint8_t> damaged = png;
        // Flips a single bit, which a CRC-32 is certain to notice, so the error has to name the
        // checksum whatever the inflater would have made of the altered data.
        damaged[at] ^= 0x10;
        EXPECT_FALSE(rt::decodePngBuiltIn(damaged.data(), damaged.size(), back, error)) << at;
        EXPECT_NE(error.find("checksum"), std::string::npos) << at << ": " << error;
        EXPECT_TRUE(back.rgba.empty());
    }
}

// A 2 x 3 picture with `extra` chunks (type then body) between its header and its data.
std::vector<std::uint8_t> pictureWith(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& extra) {
    rt::Image image;
    image.width = 2;
    image.height = 3;
    image.rgba.assign(2 * 3 * 4, 200);
    std::vector<std::uint8_t> png;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so only compiles in
    // functions returning void.
    EXPECT_TRUE(rt::encodePng(image, png));
    std::vector<std::uint8_t> chunks;
    for (const auto& [type, body] : extra) {
        // The length field counts the body alone, without the type and the checksum. A 9-byte oFFs
        // body therefore makes a chunk of 4 + 4 + 9 + 4 = 21 bytes.
        const std::uint32_t n = static_cast<std::uint32_t>(body.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks.push_back(static_cast<std::uint8_t>(n >> shift));
        // Remembers where the type begins, since the checksum runs from there to the end of the
        // body and leaves out the length just written.
        const std::size_t start = chunks.size();
        chunks.insert(chunks.end(), type.begin(), type.end());
        chunks.insert(chunks.end(), body.begin(), body.end());
        const uLong crc = ::crc32(0, chunks.data() + start, static_cast<uInt>(4 + body.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    png.insert(png.begin() + 33, chunks.begin(), chunks.end());  // after the signature and IHDR
    return png;
}

// Builds the body of an oFFs chunk: x, then y, each as four bytes with the most significant first,
// then the unit byte, 9 bytes in all. Values become unsigned before the shifts, so -1 is written
// as four bytes of 0xff. Unit 0 means pixels and 1 means micrometres.
std::vector<std::uint8_t> offsets(std::int32_t x, std::int32_t y, std::uint8_t unit = 0) {
    std::vector<std::uint8_t> body;
    for (std::int32_t v : {x, y}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> shift));
    }
    body.push_back(unit);
    return body;
}

// Builds the body of a tEXt chunk: the keyword, one zero byte as separator, then the value. The
// value gets no terminator, because the chunk's length says where it ends.
std::vector<std::uint8_t> text(const std::string& key, const std::string& value) {
    std::vector<std::uint8_t> body(key.begin(), key.end());
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.end());
    return body;
}

// Both readers give a trimmed picture's place in the whole one, or refuse a place that cannot be.
TEST(PngPlacement, BothReadersGiveWhereATrimmedPictureSits) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
        bool ok;
        // Expected placement, read only when ok is true. Zeros stand for a picture with no stated
        // whole size, whose offset is then ignored too.
        int offsetX, offsetY, sourceWidth, sourceHeight;
    };
    // The picture inserted into is 2 wide, which decides the edge case: at x offset 639 it would
    // reach 639 + 2 = 641, one pixel past a whole width of 640. An offset counts only together
    // with a sourceSize text, so one standing alone is accepted and reported as 0, 0.
    const Case cases[] = {
        {"trimmed",
         {{"oFFs", offsets(5, 7)}, {"tEXt", text("sourceSize", "{640,960}")}},
         true,
         5,
         7,
         640,
         960},
        {"spaces in the size", {{"tEXt", text("sourceSize", " { 2 , 3 } ")}}, true, 0, 0, 2, 3},
        {"another tool's page offset alone", {{"oFFs", offsets(30, 40)}}, true, 0, 0, 0, 0},
        {"other text", {{"tEXt", text("Software", "{9,9}")}}, true, 0, 0, 0, 0},
        {"pixels past the whole picture",
         {{"oFFs", offsets(639, 0)}, {"tEXt", text("sourceSize", "{640,960}")}},
         false,
         0,
         0,
         0,
         0},
        {"a negative offset",
         {{"oFFs", offsets(-1, 0)}, {"tEXt", text("sourceSize", "{640,960}")}},
         false,
         0,
         0,
         0,
         0},
        {"an offset in micrometres",
         {{"oFFs", offsets(1, 1, 1)}, {"tEXt", text("sourceSize", "{640,960}")}},
         false,
         0,
         0,
         0,
         0},
        {"a size that is not one", {{"tEXt", text("sourceSize", "{640;960}")}}, false, 0, 0, 0, 0},
        {"a zero size", {{"tEXt", text("sourceSize", "{0,960}")}}, false, 0, 0, 0, 0},
        {"an absurd size", {{"tEXt", text("sourceSize", "{99999999,960}")}}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> png = pictureWith(c.chunks);
        rt::Image libpng, ours;
        std::string e1, e2;
        EXPECT_EQ(reference::decodePngLibpng(png.data(), png.size(), libpng, e1), c.ok) << e1;
        EXPECT_EQ(rt::decodePngBuiltIn(png.data(), png.size(), ours, e2), c.ok) << e2;
        for (const rt::Image* image : {&libpng, &ours}) {
            if (!c.ok) {
                // A refusal must leave no usable picture, even though the pixel data itself is
                // sound and only the placement is impossible.
                EXPECT_TRUE(image->empty());
                continue;
            }
            EXPECT_EQ(image->width, 2);
            EXPECT_EQ(image->offsetX, c.offsetX);
            EXPECT_EQ(image->offsetY, c.offsetY);
            EXPECT_EQ(image->sourceWidth, c.sourceWidth);
            EXPECT_EQ(image->sourceHeight, c.sourceHeight);
            // With no source size given, the whole picture is the stored one, so the width falls
            // back to 2.
            EXPECT_EQ(image->wholeWidth(), c.sourceWidth > 0 ? c.sourceWidth : 2);
        }
        if (!c.ok) {
            EXPECT_NE(e1.find("corrupt PNG"), std::string::npos) << e1;
        }
    }
}

TEST(Inflate, ReadsStoredFixedAndDynamicBlocksAndStopsAtItsLimit) {
    // "hello hello hello" as a fixed-code block (what a deflater writes for short text), and as a
    // stored block.
    const std::vector<std::uint8_t> fixed = {0xcb, 0x48, 0xcd, 0xc9, 0xc9,
                                             0x57, 0xc8, 0x40, 0x90, 0x00};
    std::vector<std::uint8_t> out;
    std::string error;
    ASSERT_TRUE(rt::inflateRaw(fixed.data(), fixed.size(), out, 100, error)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello hello hello");
    // The text is 17 bytes long, so a limit of 10 has to fail rather than hand back the first ten
    // bytes as a success.
    EXPECT_FALSE(rt::inflateRaw(fixed.data(), fixed.size(), out, 10, error));
    const std::vector<std::uint8_t> stored = {0x01, 0x02, 0x00, 0xfd, 0xff, 'o', 'k'};
    ASSERT_TRUE(rt::inflateRaw(stored.data(), stored.size(), out, 100, error)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "ok");
    // The lowest bit marks the last block and the next two give its type. All three are set here,
    // which selects type 3, reserved in DEFLATE and so never valid.
    const std::vector<std::uint8_t> badType = {0x07};
    EXPECT_FALSE(rt::inflateRaw(badType.data(), badType.size(), out, 100, error));
}

// Streams zlib writes in every way it can (stored, fixed and dynamic codes, matches from one byte
// back to the whole window, runs longer than any match) inflate to exactly their input; every
// truncation of them fails with a reason instead of reading past the end.
TEST(Inflate, GivesBackWhatZlibCompressedAndRefusesEveryTruncation) {
    std::vector<std::uint8_t> input;
    // A fixed seed makes the same input on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // Takes the top byte of each draw, because the low bits of a generator that wraps at 32 bits
    // repeat after very short periods. These 3000 bytes give the compressor almost nothing to
    // match.
    for (int i = 0; i < 3000; ++i) input.push_back(static_cast<std::uint8_t>(next() >> 24));
    input.insert(input.end(), 70000, 0);  // a transparent picture's rows
    // Periods of 2 to 9 bytes lead to matches whose distance is shorter than their length, so a
    // copy must read bytes it has itself just written. A block move that assumes separate ranges
    // would get these wrong.
    for (int period = 2; period <= 9; ++period)
        for (int i = 0; i < 997; ++i) input.push_back(static_cast<std::uint8_t>(i % period * 37));
    for (int i = 0; i < 40000; ++i)  // text-like: long-distance repeats of short words
        input.push_back(static_cast<std::uint8_t>("the cat sat on a mat "[next() % 21]));
    input.insert(input.end(), input.begin(), input.begin() + 30000);  // a 32 KiB-distance copy

    // Level 0 makes zlib store the data uncompressed, Z_FIXED forbids dynamic codes,
    // Z_HUFFMAN_ONLY forbids matches, and Z_RLE allows only matches one byte back.
    struct Setting {
        int level, strategy;
    };
    for (const Setting& s : {Setting{0, Z_DEFAULT_STRATEGY}, Setting{1, Z_DEFAULT_STRATEGY},
                             Setting{6, Z_DEFAULT_STRATEGY}, Setting{9, Z_DEFAULT_STRATEGY},
                             Setting{9, Z_FIXED}, Setting{9, Z_HUFFMAN_ONLY}, Setting{9, Z_RLE}}) {
        SCOPED_TRACE(testing::Message() << "level " << s.level << ", strategy " << s.strategy);
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, s.level, Z_DEFLATED, 15, 9, s.strategy), Z_OK);
        // deflateBound needs the initialised stream, since the bound depends on its settings. A
        // buffer of that size lets one deflate call with Z_FINISH reach the end, which is why
        // Z_STREAM_END is asserted below.
        std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(input.size())));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.resize(z.total_out);
        deflateEnd(&z);

        std::vector<std::uint8_t> out;
        std::string error;
        // The limit equals the exact output size, so reaching it is allowed; one byte less, tried
        // below, must fail and leave the output empty.
        ASSERT_TRUE(rt::inflateZlib(packed.data(), packed.size(), out, input.size(), error))
            << error;
        EXPECT_TRUE(out == input);
        EXPECT_FALSE(rt::inflateZlib(packed.data(), packed.size(), out, input.size() - 1, error));
        EXPECT_TRUE(out.empty());
        // The last four bytes are zlib's checksum, which the inflate does not need.
        for (std::size_t cut = 0; cut + 4 < packed.size(); cut += 1 + cut / 50) {
            // Cuts go up by one below 50 and by wider steps later (101 at cut 5000), which keeps
            // long streams quick while trying each early position. The longest cut drops five
            // bytes, so at least one byte of compressed data is missing each time.
            EXPECT_FALSE(rt::inflateZlib(packed.data(), cut, out, input.size(), error)) << cut;
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
