#pragma once

#include <functional>
#include <string>

namespace hosts {

// A tiny built-in 5 x 7 pixel font for the host's own labels (the advertisement placeholders), so
// the host can always write. Upper case
// letters, digits and a little punctuation; lower case prints as upper case, anything else as a
// blank.
class PixelFont {
public:
    static constexpr int kGlyphW = 5;
    static constexpr int kGlyphH = 7;
    static constexpr int kAdvance = 6;  // glyph plus one column of space

    // Width and height in pixels of `text` drawn with square pixels of `scale`.
    static int textWidth(const std::string& text, int scale);
    static int textHeight(int scale) { return kGlyphH * scale; }

    // Calls `pixel(x, y, size)` for every lit pixel of `text`, top-left at (x, y), y down.
    static void layout(const std::string& text, int x, int y, int scale,
                       const std::function<void(int x, int y, int size)>& pixel);

    // The seven rows of a glyph, each a string of five '#' or '.'; null for an unknown character.
    static const char* const* glyph(char c);
};

}  // namespace hosts
