#include "FuzzInput.h"
#include "runtime/base/Geometry.h"
#include "runtime/resources/Plist.h"

// The property-list reader, and the string forms ("{x, y}", "{{x, y}, {w, h}}") atlases use.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::text(data, size);
    rt::PlistValue root;
    std::string error;
    if (!rt::parsePlist(input, root, error) && error.empty())
        fuzz::fail("a refused list gave no reason");
    rt::Vec2 point;
    rt::Size extent;
    rt::Rect rect;
    rt::parsePointString(input, point);
    rt::parseSizeString(input, extent);
    rt::parseRectString(input, rect);
    std::vector<std::uint8_t> bytes;
    rt::decodeBase64(input, bytes);
    return 0;
}
