#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/render/Image.h"

namespace rt {

// Encodes an RGBA image as an 8-bit RGBA PNG. The same image always gives the same bytes, so
// screenshots can be compared byte for byte. False for an empty or inconsistent image.
bool encodePng(const Image& image, std::vector<std::uint8_t>& out);

// Encodes and writes the file in one go; false when encoding or writing fails.
bool writePngFile(const Image& image, const std::string& path);

}  // namespace rt
