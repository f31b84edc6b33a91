#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// A point given as fractions of the window: (fx x W, fy x H), resolved when the row is built.
struct Frac {
    float fx = 0;
    float fy = 0;
};
constexpr Frac frac(float fx, float fy) {
    return {fx, fy};
}

// Where a row goes: design units, or window fractions through frac().
struct At {
    constexpr At() = default;
    constexpr At(float x, float y) : units{x, y} {}
    constexpr At(rt::Vec2 p) : units(p) {}
    constexpr At(Frac f) : fraction(f), relative(true) {}

    rt::Vec2 resolve(rt::Size window) const {
        return relative ? rt::Vec2{fraction.fx * window.width, fraction.fy * window.height} : units;
    }

    rt::Vec2 units;
    Frac fraction;
    bool relative = false;
};

// The parent of a row: the layer (the default), a node that already exists, or the node another
// row of the same table stores into its member (read when this row is built, so it may name a
// row above it).
struct ParentRef {
    constexpr ParentRef() = default;
    constexpr ParentRef(rt::Node* n) : node(n) {}
    constexpr ParentRef(rt::Sprite** m) : member(m) {}

    rt::Node* resolve(rt::Node* layer) const {
        if (member != nullptr && *member != nullptr) return *member;
        return node != nullptr ? node : layer;
    }

    rt::Node* node = nullptr;
    rt::Sprite** member = nullptr;
};

// One node of a screen, written as a row of its node table:
//   {.member = &thief, .image = "main/3.png", .at = {419, 508}, .z = 1, .scale = 0.3f}
// A row without an image is a picture-less box whose `size` is its hit area.
struct NodeRow {
    rt::Sprite** member = nullptr;  // where the screen keeps the node; null when it needs none
    const char* image = nullptr;
    rt::Size size{};
    ParentRef parent{};
    At at{};
    int z = 0;
    bool visible = true;
    float scale = 1;
    rt::Vec2 anchor{0.5f, 0.5f};
    std::uint8_t opacity = 255;
    bool flipX = false;
    int tag = -1;  // the runtime's "no tag"
    float rotation = 0;
};

}  // namespace orv
