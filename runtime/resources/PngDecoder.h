#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/render/Image.h"

namespace rt {

// The largest side of a picture read: the smallest texture limit phones and WebGL 1 guarantee in
// practice. A larger one is refused before its pixels are allocated.
constexpr std::uint32_t kMaxPngSide = 4096;

// Our own PNG reader, the one every build reads pictures with (decodePng). Any colour type, bit
// depths 1 to 16, interlaced or not, to 8-bit straight RGBA. Gamma and colour-profile chunks are
// ignored, and 16-bit samples keep their high byte (libpng gamma-encodes them): the pictures the
// game ships are 8-bit.
bool decodePngBuiltIn(const std::uint8_t* data, std::size_t size, Image& out, std::string& error);

// The size a PNG's header claims, read without decoding anything (false when it has no header
// where one must be): what a loader checks against its budget before decoding.
bool readPngSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                 std::uint32_t& height);

// Where a picture trimmed at build time sits in the whole one, read into `image` (whose width and
// height are known): the whole size from the text chunk "sourceSize" ("{w,h}") and the offset of
// the kept pixels from the whole picture's top left from the oFFs chunk (0, 0 without one). A
// picture without that text is whole: an oFFs chunk alone is some art tool's page position. False,
// with the reason, when the text is malformed or the kept pixels do not fit in the whole picture.
bool readPngPlacement(const std::uint8_t* data, std::size_t size, Image& image, std::string& error);

}  // namespace rt
