#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/render/Image.h"
#include "runtime/render/PngWriter.h"

namespace rt {

// Decodes a PNG of any colour type and bit depth into 8-bit RGBA with straight alpha. Truncated,
// corrupt or absurdly large pictures give false and a readable reason in `error`; `out` is then
// left empty. A picture trimmed at build time also gives its place in the whole picture (see
// readPngPlacement and Image).
bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error);

#ifndef ORVANTIDE_OWN_CODECS
// The same with libpng alone. decodePng reads plain 8-bit RGB and RGBA pictures (what the asset
// pipeline writes) with our own reader, which is faster at them; this is what it must match.
bool decodePngLibpng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error);
#endif

}  // namespace rt
