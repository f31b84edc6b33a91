#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/render/Image.h"
#include "runtime/render/PngWriter.h"

namespace rt {

// Decodes a PNG of any colour type and bit depth into 8-bit RGBA with straight alpha, with our
// own reader (decodePngBuiltIn) on every build. Truncated, corrupt or too large pictures (more
// than kMaxPngSide pixels a side) give false and a readable reason in `error`; `out` is then
// left empty. A picture trimmed at build time also gives its place in the whole picture (see
// readPngPlacement and Image).
bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error);

}  // namespace rt
