#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// 8-bit RGBA, straight (not premultiplied) alpha, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // A picture trimmed to what it shows keeps only these pixels; they sit (offsetX, offsetY) from
    // the top left of the whole picture, which is sourceWidth x sourceHeight. A whole picture has
    // no source size (0) and offset 0.
    int offsetX = 0;
    int offsetY = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool trimmed() const { return sourceWidth > 0 && sourceHeight > 0; }
    int wholeWidth() const { return trimmed() ? sourceWidth : width; }
    int wholeHeight() const { return trimmed() ? sourceHeight : height; }
    std::uint8_t* pixel(int x, int y) {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    const std::uint8_t* pixel(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

}  // namespace rt
