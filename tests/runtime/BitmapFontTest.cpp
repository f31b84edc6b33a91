/*
 * Parses the text form of a bitmap font from strings, then checks the glyph data and the layout
 * built on it. parseBitmapFont fills a BitmapFontData with pages, glyphs and kerning pairs;
 * layoutText turns UTF-8 text into a quad for each glyph it finds, plus the size of the whole
 * block. In the layout y points up, while a glyph's yoffset counts down from the top of its line.
 * The last tests cover an empty font, oversized numbers and malformed files.
 */
#include <gtest/gtest.h>

#include "runtime/resources/BitmapFontData.h"

namespace {

// Holds A (65), V (86) and é (233). Lines end in \r\n, fields are padded with runs of spaces and
// one page name has spaces inside its quotes, so cutting at each space would not do.
const char* kFont =
    "info face=\"Round Hand\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
    "aa=1 "
    "padding=0,0,0,0 spacing=1,1\r\n"
    "common lineHeight=40 base=31 scaleW=256 scaleH=128 pages=2 packed=0\r\n"
    "page id=0 file=\"font page 0.png\"\r\n"
    "page id=1 file=\"font_1.png\"\r\n"
    "chars count=3\r\n"
    "char id=65   x=10  y=20  width=18 height=24 xoffset=1  yoffset=6  xadvance=20 page=0 "
    "chnl=15\r\n"
    "char id=86   x=30  y=20  width=16 height=24 xoffset=-2 yoffset=6  xadvance=17 page=1 "
    "chnl=15\r\n"
    "char id=233  x=50  y=0   width=14 height=30 xoffset=0  yoffset=0  xadvance=15 page=0 "
    "chnl=15\r\n"
    "kernings count=1\r\n"
    "kerning first=65 second=86 amount=-3\r\n";

TEST(BitmapFont, ParsesTheTextForm) {
    rt::BitmapFontData font;
    std::string error;
    ASSERT_TRUE(rt::parseBitmapFont(kFont, font, error)) << error;
    EXPECT_EQ(font.face, "Round Hand");
    EXPECT_FLOAT_EQ(font.lineHeight, 40);
    EXPECT_FLOAT_EQ(font.base, 31);
    EXPECT_EQ(font.scaleW, 256);
    ASSERT_EQ(font.pages.size(), 2u);
    EXPECT_EQ(font.pages[0], "font page 0.png");
    EXPECT_EQ(font.pages[1], "font_1.png");
    ASSERT_EQ(font.glyphs.size(), 3u);
    const rt::BitmapGlyph* v = font.glyph('V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->source, rt::Rect(30, 20, 16, 24));
    EXPECT_FLOAT_EQ(v->xOffset, -2);
    EXPECT_FLOAT_EQ(v->xAdvance, 17);
    EXPECT_EQ(v->page, 1);
    // Kerning pairs are ordered: A then V is listed with -3, so V then A gives 0.
    EXPECT_FLOAT_EQ(font.kerning('A', 'V'), -3);
    EXPECT_FLOAT_EQ(font.kerning('V', 'A'), 0);
}

TEST(BitmapFont, LaysGlyphsOutWithOffsetsAndKerning) {
    rt::BitmapFontData font;
    std::string error;
    ASSERT_TRUE(rt::parseBitmapFont(kFont, font, error)) << error;
    std::vector<rt::GlyphQuad> quads;
    rt::Size size;
    // The bytes C3 A9 are é in UTF-8: (0x03 << 6) + 0x29 = 233.
    rt::layoutText(font, "AV\xC3\xA9", quads, size);
    ASSERT_EQ(quads.size(), 3u);
    // A: pen 0, box from x 1, top 40 - 6 = 34, 24 tall.
    EXPECT_EQ(quads[0].rect, rt::Rect(1, 10, 18, 24));
    EXPECT_EQ(quads[0].source, rt::Rect(10, 20, 18, 24));
    EXPECT_EQ(quads[0].page, 0);
    // V: pen 20 - 3 (kerning) = 17, xoffset -2.
    EXPECT_EQ(quads[1].rect, rt::Rect(15, 10, 16, 24));
    EXPECT_EQ(quads[1].page, 1);
    // é: pen 17 + 17 = 34, no offset, its top at the line's top.
    EXPECT_EQ(quads[2].rect, rt::Rect(34, 10, 14, 30));
    EXPECT_EQ(quads[2].codepoint, 233u);
    // The width is where the pen ends, 34 + 15 = 49, and not the right edge of the last box, 34 +
    // 14 = 48.
    EXPECT_EQ(size, rt::Size(49, 40));

    rt::layoutText(font, "AZV", quads, size);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].rect.origin.x, 15);  // Z is skipped; A and V still pair up

    rt::layoutText(font, "A\nA", quads, size);
    ASSERT_EQ(quads.size(), 2u);
    // Two lines of 40 make 80. The first line is the upper one, so its A sits at 40 + 10 = 50.
    EXPECT_EQ(size, rt::Size(20, 80));
    EXPECT_FLOAT_EQ(quads[0].rect.origin.y, 50);
    EXPECT_FLOAT_EQ(quads[1].rect.origin.y, 10);

    rt::layoutText(font, "", quads, size);
    EXPECT_TRUE(quads.empty());
    // Empty text still takes the height of one line.
    EXPECT_EQ(size, rt::Size(0, 40));

    rt::layoutText(font, "\xFF\xC3", quads, size);  // malformed UTF-8 lays out nothing, quietly
    EXPECT_TRUE(quads.empty());
}

TEST(BitmapFont, AnEmptyFontLaysOutNothing) {
    rt::BitmapFontData empty;
    // Both outputs start with leftovers, to show that layoutText replaces them. With no line
    // height the size is 0 by 0.
    std::vector<rt::GlyphQuad> quads(3);
    rt::Size size(5, 5);
    rt::layoutText(empty, "Hello", quads, size);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(size, rt::Size(0, 0));
}

// 1e39 is just past the float range and 1e300 far past it; both are cut to 1e7, with the sign
// kept.
TEST(BitmapFont, HugeCoordinatesAreClampedNotOverflowed) {
    rt::BitmapFontData font;
    std::string error;
    ASSERT_TRUE(rt::parseBitmapFont(
        "common lineHeight=1e300 scaleW=8 scaleH=8 pages=1\npage id=0 file=\"a.png\"\n"
        "char id=65 x=1e300 y=-1e300 width=3 height=4 xadvance=1e39 page=0\n",
        font, error))
        << error;
    const rt::BitmapGlyph* a = font.glyph(65);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->source.origin.x, 1e7f);
    EXPECT_FLOAT_EQ(a->source.origin.y, -1e7f);
    EXPECT_FLOAT_EQ(a->xAdvance, 1e7f);
    EXPECT_FLOAT_EQ(font.lineHeight, 1e7f);
}

TEST(BitmapFont, RejectsMalformedFilesNamingTheLine) {
    const std::string common =
        "common lineHeight=40 base=31 scaleW=256 scaleH=128 pages=1\npage id=0 file=\"a.png\"\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "common"},
        {"info face=\"x\"\n", "common"},
        {"common lineHeight=abc\n", "line 1"},
        {common + "char id=65 x=1 y=2 width=3 xoffset=0 yoffset=0 xadvance=4 page=0\n", "height"},
        {common + "char id=65 x=1 y=2 width=3 height=4 xadvance=4 page=3\n", "page 3"},
        {common + "kerning first=65 second=x amount=1\n", "line 3"},
        // Numbers that would wrap or overflow once narrowed to the glyph's fields.
        {common + "char id=65 x=1 y=2 width=3 height=4 xadvance=4 page=4294967295\n",
         "page outside"},
        {common + "char id=1e300 x=1 y=2 width=3 height=4 xadvance=4 page=0\n", "whole number"},
        {common + "char id=65 x=nan y=2 width=3 height=4 xadvance=4 page=0\n",
         "'x' is not a number"},
        {"common lineHeight=40 pages=1\n", "page"},
        {"common lineHeight=40 pages=2\npage id=1 file=\"b.png\"\n", "page 0"},
        {std::string("BMF\x03\x01", 5), "binary"},
        {"<?xml version=\"1.0\"?><font/>", "XML"},
    };
    for (const auto& [text, mention] : cases) {
        SCOPED_TRACE(text);
        rt::BitmapFontData font;
        std::string error;
        EXPECT_FALSE(rt::parseBitmapFont(text, font, error));
        EXPECT_NE(error.find(mention), std::string::npos) << error;
    }
}

}  // namespace
