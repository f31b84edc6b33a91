/*
 * PNG encoding and decoding are checked from both ends: pictures survive a round trip, and files
 * that are damaged or claim too much are refused with a reason and no pixels. Files of many colour
 * types come from makePng, which drives libpng directly; the other tests mostly encode a gradient
 * picture and then cut or patch its bytes. Patches to the header rely on the fixed PNG layout,
 * where the IHDR chunk follows the 8-byte signature, and several tests recompute its checksum so
 * that the decoder gets as far as the claim being tested. Each test builds its own data, and one
 * also writes a temporary file.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "runtime/render/PngWriter.h"
#include "runtime/resources/PngCodec.h"

namespace {

// Writes a PNG of any colour type with libpng itself, so the decoder meets files it did not make.
struct PngSpec {
    int width;
    int height;
    // One of libpng's PNG_COLOR_TYPE_ values; it decides how rows is read and whether a palette is
    // needed.
    int colorType;
    // Bits for each channel, or for each palette index in a palette picture.
    int bitDepth;
    std::vector<std::uint8_t> rows;  // packed exactly as the PNG stores them, row after row
    // Left empty for pictures without a palette; makePng then writes no palette chunk.
    std::vector<png_color> palette;
    // Alpha by palette index. It may be shorter than the palette, in which case the remaining
    // entries are opaque.
    std::vector<png_byte> paletteAlpha;
};

// libpng calls this many times while writing, with successive pieces of the file. The io pointer
// is the vector that makePng registered, so the pieces are appended to it in order.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but passing null would select libpng's default flush, which treats the
// io pointer as a FILE.
void noFlush(png_structp) {}

// Writes the file into a vector in the order libpng demands: header fields, palette and
// transparency, then the rows, then the end chunk. On a libpng error it records a test failure and
// returns no bytes.
std::vector<std::uint8_t> makePng(const PngSpec& spec) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. It
    // has to be set before the calls below, which would otherwise have nowhere to return to.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(),
                     static_cast<int>(spec.paletteAlpha.size()), nullptr);
    }
    // Writes out everything set so far, so the palette and its alpha must already be in place.
    png_write_info(png, info);
    // The row length follows from the data instead of the format: 12 bytes for two 16-bit RGB
    // pixels, 1 byte for two 1-bit pixels. The height must not be zero, and rows must hold whole
    // rows, because libpng reads a full row from each pointer.
    const std::size_t stride = spec.rows.size() / static_cast<std::size_t>(spec.height);
    for (int y = 0; y < spec.height; ++y) {
        png_write_row(png, spec.rows.data() + stride * static_cast<std::size_t>(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Copies the four channels into a vector, which gtest can compare and print whole. The coordinates
// must lie inside the picture.
std::vector<std::uint8_t> rgbaOf(const rt::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A picture two pixels wide and one high, with what both pixels must decode to.
struct ColorTypeCase {
    const char* name;
    PngSpec spec;
    // Expected RGBA of pixel (0,0) and of pixel (1,0).
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
};

// Whatever the file stores, the decoder must deliver four 8-bit channels, with colours not
// multiplied by alpha: grey 100 with alpha 0x40 stays 100.
TEST(PngCodec, DecodesEveryColourTypeToStraightRgba) {
    // Samples narrower than a byte are packed from the top bit down. 0x40 is 01000000, so the
    // 1-bit pixels are 0 and 1, widened to 0 and 255; 0x10 holds the 4-bit indices 1 and 0. In the
    // transparent palette case, index 1 comes first and takes alpha 0 but keeps its colour 200,
    // 100, 50.
    const std::vector<ColorTypeCase> cases = {
        {"grey 1-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}, {}, {}},
         {0, 0, 0, 255},
         {255, 255, 255, 255}},
        {"grey 8-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x80}, {}, {}},
         {0, 0, 0, 255},
         {128, 128, 128, 255}},
        {"grey + alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 255, 100, 0x40}, {}, {}},
         {200, 200, 200, 255},
         {100, 100, 100, 0x40}},
        {"rgb 8-bit",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 10, 250}, {}, {}},
         {255, 0, 0, 255},
         {0, 10, 250, 255}},
        {"rgb 16-bit",
         {2, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, {}, {}},
         {255, 0, 0, 255},
         {0, 255, 0, 255}},
        {"rgba 8-bit",
         {2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 50, 60, 70, 255}, {}, {}},
         {1, 2, 3, 4},
         {50, 60, 70, 255}},
        {"palette with transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{10, 20, 30}, {200, 100, 50}}, {255, 0}},
         {200, 100, 50, 0},
         {10, 20, 30, 255}},
        {"palette 4-bit",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {{9, 8, 7}, {1, 2, 3}}, {}},
         {1, 2, 3, 255},
         {9, 8, 7, 255}},
    };
    for (const ColorTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = makePng(c.spec);
        rt::Image image;
        std::string error;
        ASSERT_TRUE(rt::decodePng(file.data(), file.size(), image, error)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        // Two pixels of four bytes. This stops the test before rgbaOf could read past a shorter
        // buffer.
        ASSERT_EQ(image.rgba.size(), 8u);
        EXPECT_EQ(rgbaOf(image, 0, 0), c.first);
        EXPECT_EQ(rgbaOf(image, 1, 0), c.second);
    }
}

// Makes a repeatable picture in which each channel follows its own formula, so swapped channels,
// rows or columns change the result. Alpha varies too, which catches an encoder that drops it.
rt::Image gradient(int w, int h) {
    rt::Image image;
    image.width = w;
    image.height = h;
    // Widening the first factor makes the whole product be computed as size_t rather than int.
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            // The casts keep the low 8 bits, so large pictures wrap round: x = 16 gives 272,
            // stored as 16.
            p[0] = static_cast<std::uint8_t>(x * 17);
            p[1] = static_cast<std::uint8_t>(y * 31);
            p[2] = static_cast<std::uint8_t>((x * y) & 255);
            p[3] = static_cast<std::uint8_t>(255 - x * 3);
        }
    }
    return image;
}

// Encoding the same picture twice must give identical bytes, and decoding them must give back
// every pixel, including colours under partial alpha.
TEST(PngCodec, EncodesLosslesslyAndDeterministically) {
    rt::Image image = gradient(13, 7);
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(rt::encodePng(image, a));
    ASSERT_TRUE(rt::encodePng(image, b));
    EXPECT_EQ(a, b);
    rt::Image back;
    std::string error;
    ASSERT_TRUE(rt::decodePng(a.data(), a.size(), back, error)) << error;
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 7);
    EXPECT_EQ(back.rgba, image.rgba);

    // The size calls for 4 x 4 x 4 = 64 bytes but the buffer is empty; the encoder has to notice
    // this before it reads any rows.
    rt::Image inconsistent;
    inconsistent.width = 4;
    inconsistent.height = 4;  // no pixels behind the size
    EXPECT_FALSE(rt::encodePng(inconsistent, a));
    // A picture with no pixels at all is refused as well.
    EXPECT_FALSE(rt::encodePng(rt::Image{}, a));
}

TEST(PngCodec, WritesAFileThatDecodesBack) {
    // Named after the process: other builds' suites may run this test at the same time.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("orvantide_png_writer_test_" + std::to_string(::getpid()) + ".png");
    rt::Image image = gradient(5, 3);
    ASSERT_TRUE(rt::writePngFile(image, path.string()));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Removed before the checks, so a failed decode leaves no file behind; the bytes are already
    // in memory.
    std::filesystem::remove(path);
    rt::Image back;
    std::string error;
    ASSERT_TRUE(rt::decodePng(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.rgba, image.rgba);
    // The folder does not exist, so the file cannot be opened, and the writer has to report that
    // by returning false.
    EXPECT_FALSE(rt::writePngFile(image, "/nonexistent-folder/x.png"));
}

TEST(PngCodec, RejectsEveryTruncationWithAReason) {
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(rt::encodePng(gradient(9, 9), file));
    // Tries each length from nothing up to 13 bytes short of the end, where the chunk before IEND
    // lacks just the last byte of its checksum.
    for (std::size_t length = 0; length < file.size(); ++length) {
        // The final IEND chunk carries no pixels; libpng may accept a file cut inside it.
        if (length >= file.size() - 12) break;
        rt::Image image;
        std::string error;
        EXPECT_FALSE(rt::decodePng(file.data(), length, image, error)) << "cut at " << length;
        EXPECT_FALSE(error.empty()) << "cut at " << length;
        // Rows decoded before the cut must not be handed out as a partial picture.
        EXPECT_TRUE(image.rgba.empty());
    }
}

// Takes the bytes by value, so the caller's good file stays intact for the next case. An index
// past the end returns the copy unchanged.
std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> bytes, std::size_t index,
                                   std::uint8_t value) {
    if (index < bytes.size()) bytes[index] = value;
    return bytes;
}

TEST(PngCodec, RejectsCorruptFiles) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(rt::encodePng(gradient(9, 9), good));
    // Keeps the fixed offsets used below within the file. The 12 bytes of IEND and a 4-byte
    // checksum end the file, so an index 20 from the end still falls in the data of the chunk
    // before them.
    ASSERT_GT(good.size(), 60u);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"null", {}});
    cases.push_back({"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}});
    // Inside the compressed pixels.
    cases.push_back({"damaged pixel data", withByte(good, good.size() - 20, 0x5A)});
    // Width in the header (bytes 16..19) set to 2^30, with the chunk's CRC left wrong as well.
    cases.push_back({"absurd width", withByte(good, 16, 0x40)});
    // A formula instead of a random source makes the bytes the same on each run.
    std::vector<std::uint8_t> noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 7919u >> 3);
    // With the true 8-byte signature in front, the file passes for a PNG at first, and the noise
    // is then read as chunks.
    std::copy(good.begin(), good.begin() + 8, noise.begin());
    cases.push_back({"signature then noise", noise});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Image image;
        std::string error;
        // The empty case passes a null pointer with length zero, which the decoder must refuse
        // without reading.
        EXPECT_FALSE(rt::decodePng(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(),
                                   image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.empty());
    }
}

// A header that claims a huge picture over a few bytes of pixel data, its checksum made right so
// that only the claim itself gives it away.
TEST(PngCodec, RefusesAHeaderItsDataCannotFillBeforeAllocating) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(rt::encodePng(gradient(9, 9), bytes));
    // Deflate expands data at most about 1032 times, so a file below 1024 bytes can yield roughly
    // 1 MB, while even 2048 x 2048 pixels at four bytes need 16 MB.
    ASSERT_LT(bytes.size(), 1024u);
    // Both sizes are within the limit of 4096 a side, so that limit cannot be what refuses them.
    for (const std::uint32_t side : {4096u, 2048u}) {
        SCOPED_TRACE(side);
        for (int i = 0; i < 4; ++i) {
            // PNG stores numbers with the highest byte first: 4096 is written as 00 00 10 00.
            bytes[16 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));  // width
            bytes[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));  // height
        }
        // A chunk's checksum covers its type and data but not its length, so it starts at 12,
        // after the 8-byte signature and the 4-byte length. The 17 bytes end at 29, where the
        // checksum is stored.
        const uLong crc = ::crc32(0, bytes.data() + 12, 17);  // "IHDR" and its 13 bytes
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        rt::Image image;
        std::string error;
        EXPECT_FALSE(rt::decodePng(bytes.data(), bytes.size(), image, error));
        EXPECT_NE(error.find("cannot come from"), std::string::npos) << error;
        EXPECT_TRUE(image.empty());
    }
}

// A picture is at most 4096 pixels a side, whatever its file: a real one just past the limit and
// a header claiming 8192 x 8192 are refused alike, with the limit in the reason.
TEST(PngCodec, RefusesPicturesPastTheSideLimit) {
    struct Case {
        int width, height;
        bool ok;
    };
    // Exactly 4096 is accepted in either direction and 4097 is refused. The limit belongs to the
    // decoder alone, since the encoder has to write all four pictures.
    for (const Case& c :
         {Case{4096, 1, true}, Case{1, 4096, true}, Case{4097, 1, false}, Case{1, 4097, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(rt::encodePng(gradient(c.width, c.height), bytes));
        rt::Image image;
        std::string error;
        EXPECT_EQ(rt::decodePng(bytes.data(), bytes.size(), image, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("at most 4096 pixels a side"), std::string::npos) << error;
            EXPECT_TRUE(image.empty());
        }
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(rt::encodePng(gradient(9, 9), bytes));
    // Width and height both become 8192, stored as 00 00 20 00, over the pixel data of a 9 x 9
    // picture.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<std::uint8_t>(8192u >> (24 - 8 * i));
        bytes[20 + i] = static_cast<std::uint8_t>(8192u >> (24 - 8 * i));
    }
    const uLong crc = ::crc32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    rt::Image image;
    std::string error;
    EXPECT_FALSE(rt::decodePng(bytes.data(), bytes.size(), image, error));
    // This file also holds far too little data for its claim, but the reason must name the size
    // limit rather than the missing data.
    EXPECT_NE(error.find("PNG too large (8192 x 8192)"), std::string::npos) << error;
}

// A header of a kind the format does not define is refused naming what it claims.
TEST(PngCodec, NamesTheKindItDoesNotRead) {
    // Each pair is bit depth, then colour type. Palette pictures (type 3) stop at 8 bits, grey
    // (type 0) has no 3-bit form, and types 1 and 7 do not exist.
    for (const auto& [depth, colour] : {std::pair<int, int>{16, 3}, {3, 0}, {8, 1}, {8, 7}}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(rt::encodePng(gradient(2, 2), bytes));
        // Depth and colour type are single bytes that follow the two 4-byte sizes at 16 and 20.
        bytes[24] = static_cast<std::uint8_t>(depth);
        bytes[25] = static_cast<std::uint8_t>(colour);
        const uLong crc = ::crc32(0, bytes.data() + 12, 17);
        // Without a matching checksum, the decoder could refuse the header as damaged before
        // looking at its kind.
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        rt::Image image;
        std::string error;
        EXPECT_FALSE(rt::decodePng(bytes.data(), bytes.size(), image, error));
        EXPECT_NE(error.find("colour type " + std::to_string(colour) + " at " +
                             std::to_string(depth) + " bits"),
                  std::string::npos)
            << error;
    }
}

// A 61-byte file whose second chunk claims almost 2 GB: refused from the claim alone, naming the
// chunk, whatever kind it is (a text chunk once had another library allocate all of it).
TEST(PngCodec, RefusesAChunkThatClaimsMoreThanTheFileHolds) {
    std::vector<std::uint8_t> header;
    ASSERT_TRUE(rt::encodePng(gradient(1, 1), header));
    // 8 bytes of signature, then 4 of length, 4 of type, 13 of data and 4 of checksum.
    header.resize(33);  // the signature and the IHDR chunk, whole
    // Text, compressed text, a colour profile, pixel data and a type PNG does not define, so the
    // length check cannot depend on recognising the chunk.
    for (const char* type : {"tEXt", "zTXt", "iCCP", "IDAT", "abCd"}) {
        SCOPED_TRACE(type);
        std::vector<std::uint8_t> bytes = header;
        // 0x7F000014 is 2130706452, just under the format's limit of 2^31 - 1, so the length is a
        // legal one and only the size of the file contradicts it.
        for (const std::uint8_t b : {0x7F, 0x00, 0x00, 0x14}) bytes.push_back(b);
        // The type brings the file to 41 bytes, and 20 filler bytes then stand in for the claimed
        // data.
        bytes.insert(bytes.end(), type, type + 4);
        while (bytes.size() < 61) bytes.push_back('x');
        rt::Image image;
        std::string error;
        EXPECT_FALSE(rt::decodePng(bytes.data(), bytes.size(), image, error));
        EXPECT_NE(error.find(std::string(type) + " chunk claims 2130706452 bytes, more than the "
                                                 "file holds"),
                  std::string::npos)
            << error;
        EXPECT_TRUE(image.empty());
    }
}

}  // namespace
