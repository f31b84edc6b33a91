#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/base/Geometry.h"

namespace rt {

struct BitmapGlyph {
    std::uint32_t id = 0;
    Rect source;  // in its page, pixels, y from the page's top
    float xOffset = 0;
    float yOffset = 0;  // from the line's top, downwards
    float xAdvance = 0;
    int page = 0;
};

// One glyph placed by layoutText.
struct GlyphQuad {
    Rect rect;    // in the label's space: origin bottom-left, y up
    Rect source;  // in the page, pixels, y from the top
    int page = 0;
    std::uint32_t codepoint = 0;
};

struct BitmapFontData {
    std::string face;
    float size = 0;
    float lineHeight = 0;
    float base = 0;
    int scaleW = 0;
    int scaleH = 0;
    std::vector<std::string> pages;  // page file names, relative to the .fnt's folder, by id
    std::unordered_map<std::uint32_t, BitmapGlyph> glyphs;
    std::unordered_map<std::uint64_t, float> kernings;  // (first << 32 | second) -> amount

    const BitmapGlyph* glyph(std::uint32_t codepoint) const;
    float kerning(std::uint32_t first, std::uint32_t second) const;
};

// Parses the text form of a bitmap font description.
bool parseBitmapFont(const std::string& text, BitmapFontData& out, std::string& error);

// Lays a UTF-8 string out left to right from x = 0. Each line is lineHeight tall; the first line's
// top is the top of the content ("\n" starts a new line below). Characters the font lacks are
// skipped. contentSize is the widest line's width by the lines' total height.
void layoutText(const BitmapFontData& font, const std::string& utf8, std::vector<GlyphQuad>& out,
                Size& contentSize);

}  // namespace rt
