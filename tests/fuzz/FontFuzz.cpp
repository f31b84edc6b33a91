#include "FuzzInput.h"
#include "runtime/resources/BitmapFontData.h"

// A bitmap font's text description, then a line of text laid out with it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::BitmapFontData font;
    std::string error;
    if (!rt::parseBitmapFont(fuzz::text(data, size), font, error)) {
        if (error.empty()) fuzz::fail("a refused font gave no reason");
        return 0;
    }
    std::vector<rt::GlyphQuad> quads;
    rt::Size extent;
    rt::layoutText(font, "10:59 \xc3\xa9\n0", quads, extent);
    return 0;
}
