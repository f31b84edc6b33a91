#pragma once

#include <cstdint>
#include <string>

#include "runtime/render/Image.h"

namespace rt {

// A decoded picture shared by every sprite that shows it. The resource cache owns textures for
// the life of the process, so nodes and render quads keep plain pointers to them.
struct Texture {
    std::uint64_t id = 0;  // unique per process; hosts key their GPU copies on it
    std::string path;      // asset path it was loaded from (or a synthetic name)
    Image image;
    bool placeholder = false;  // true when the file was missing or corrupt

    int width() const { return image.width; }
    int height() const { return image.height; }
};

}  // namespace rt
