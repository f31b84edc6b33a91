/*
 * Turns the fuzzer's bytes into a property list, the list into atlas frames, and checks the
 * numbers in those frames. Bytes that are no list end the run quietly, but a refused atlas must
 * come with a reason.
 */
#include <cmath>

#include "FuzzInput.h"
#include "runtime/resources/AtlasData.h"
#include "runtime/resources/Plist.h"

// A sprite atlas's list: frames in any of the formats, then the numbers every frame ends up with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::PlistValue root;
    std::string error;
    if (!rt::parsePlist(fuzz::text(data, size), root, error)) return 0;
    rt::AtlasData atlas;
    if (!rt::parseAtlas(root, atlas, error)) {
        if (error.empty()) fuzz::fail("a refused atlas gave no reason");
        return 0;
    }
    for (const rt::AtlasFrameData& f : atlas.frames) {
        const float numbers[] = {f.rect.origin.x,    f.rect.origin.y,    f.rect.size.width,
                                 f.rect.size.height, f.offset.x,         f.offset.y,
                                 f.sourceSize.width, f.sourceSize.height};
        for (const float n : numbers)
            if (!std::isfinite(n))
                fuzz::fail("an accepted atlas frame holds a number that is not finite");
        // Zero sizes pass. NaN would pass too, since NaN < 0 is false, so the finite check above
        // has to come first.
        if (f.rect.size.width < 0 || f.rect.size.height < 0)
            fuzz::fail("an accepted frame has a negative size");
    }
    return 0;
}
