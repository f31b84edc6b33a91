#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/render/Image.h"

namespace rt {

// Our own PNG reader, for platforms without libpng (the browser build), with the same contract
// as decodePng: any colour type, bit depths 1 to 16, interlaced or not, to 8-bit straight RGBA.
// Gamma and colour-profile chunks are ignored, and 16-bit samples keep their high byte (libpng
// gamma-encodes them): the pictures the game ships are 8-bit.
bool decodePngBuiltIn(const std::uint8_t* data, std::size_t size, Image& out, std::string& error);

}  // namespace rt
