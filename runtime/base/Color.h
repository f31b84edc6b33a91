#pragma once

#include <cstdint>

namespace rt {

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

// Components 0..1, as particle descriptions write them.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

}  // namespace rt
