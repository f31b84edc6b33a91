#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/render/Image.h"

namespace reference {

// Decodes a PNG with libpng (its colour conversions for every kind, the placement of a trimmed
// picture as the game reads it): what our own reader must match on the pictures we ship.
bool decodePngLibpng(const std::uint8_t* data, std::size_t size, rt::Image& out,
                     std::string& error);

}  // namespace reference
