#include "FuzzInput.h"
#include "runtime/render/Image.h"
#include "runtime/resources/PngCodec.h"

// Pictures: whatever the header claims, the decoder refuses or returns exactly the pixels it says.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::Image image;
    std::string error;
    if (rt::decodePng(data, size, image, error)) {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            fuzz::fail("a decoded picture's pixels do not match its size");
    } else if (error.empty()) {
        fuzz::fail("a refused picture gave no reason");
    }
    return 0;
}
