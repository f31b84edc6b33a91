#pragma once

#include <cstdint>

#include "runtime/base/Geometry.h"
#include "runtime/scene/Sprite.h"

namespace rt {
class Label;
class ParticleSystem;
class ProgressTimer;
}  // namespace rt

namespace orv {

class GameLayer;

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

// Where a screen keeps the node a row builds: a member of the screen (`&CardScene::printButton`,
// so a table is static data shared by every instance), or, for a row built on the fly, a pointer
// the caller owns. The member's type says what the row's node is held as; it must match the row's
// kind (a sprite member for a sprite or a box).
struct MemberRef {
    constexpr MemberRef() = default;
    constexpr MemberRef(rt::Sprite** p) : pointer(p) {}
    template <class L>
    constexpr MemberRef(rt::Sprite* L::*m) : sprite(static_cast<rt::Sprite * GameLayer::*>(m)) {}
    template <class L>
    constexpr MemberRef(rt::ProgressTimer* L::*m)
        : timer(static_cast<rt::ProgressTimer * GameLayer::*>(m)) {}
    template <class L>
    constexpr MemberRef(rt::Label* L::*m) : label(static_cast<rt::Label * GameLayer::*>(m)) {}
    template <class L>
    constexpr MemberRef(rt::ParticleSystem* L::*m)
        : particles(static_cast<rt::ParticleSystem * GameLayer::*>(m)) {}

    bool empty() const {
        return pointer == nullptr && sprite == nullptr && timer == nullptr && label == nullptr &&
               particles == nullptr;
    }

    rt::Sprite** pointer = nullptr;
    rt::Sprite* GameLayer::*sprite = nullptr;
    rt::ProgressTimer* GameLayer::*timer = nullptr;
    rt::Label* GameLayer::*label = nullptr;
    rt::ParticleSystem* GameLayer::*particles = nullptr;
};

// The parent of a row: the layer (the default), a node that already exists, or the node another
// row of the same table keeps in its member (read when this row is built, so it must name a row
// above it: one that has not been built yet is an error, logged, and the row goes on the layer).
struct ParentRef {
    constexpr ParentRef() = default;
    constexpr ParentRef(rt::Node* n) : node(n) {}
    constexpr ParentRef(rt::Sprite** p) : member(p) {}
    template <class L>
    constexpr ParentRef(rt::Sprite* L::*m) : member(m) {}

    bool named() const { return node != nullptr || !member.empty(); }

    rt::Node* node = nullptr;
    MemberRef member;
};

// What a row builds.
enum class NodeKind : std::uint8_t {
    Sprite,         // `image`, or the atlas frame `frame`; with neither, a box
    Box,            // a picture-less sprite whose `size` is its hit area
    ProgressTimer,  // reveals `image` along `barRate` from `midpoint`, starting at `percentage`
    Label,          // `text` in the bitmap font `font`
    Particles,      // the particle file `image`, or the runtime's `preset` when it has none
};

enum class ParticlePreset : std::uint8_t { None, Fire, Smoke };

// A looping motion a row's node starts with, the kit's motions (kit/Motions.h) as data. Sway and
// bob move about the node's own position.
struct StartMotion {
    enum class Kind : std::uint8_t { None, Pulse, Bump, Blink, Sway, Bob, Rock, Spin };
    Kind kind = Kind::None;
    float a = 0;
    float b = 0;
    float c = 0;
};

// The motions by name, with the kit's defaults: `.motion = motion::pulse()`.
namespace motion {
constexpr StartMotion pulse(float to = 0.9f, float back = 1.0f, float seconds = 0.5f) {
    return {StartMotion::Kind::Pulse, to, back, seconds};
}
constexpr StartMotion bump(float wait = 2.0f, float peak = 1.2f, float seconds = 0.2f) {
    return {StartMotion::Kind::Bump, wait, peak, seconds};
}
constexpr StartMotion blink(float goneFor = 3.0f, float backFor = 0.5f, float fade = 0.1f) {
    return {StartMotion::Kind::Blink, goneFor, backFor, fade};
}
constexpr StartMotion sway(float reach = 10, float seconds = 0.3f) {
    return {StartMotion::Kind::Sway, reach, seconds, 0};
}
constexpr StartMotion bob(float reach = 10, float seconds = 1.0f) {
    return {StartMotion::Kind::Bob, reach, seconds, 0};
}
constexpr StartMotion rock(float degrees = 3, float seconds = 0.3f) {
    return {StartMotion::Kind::Rock, degrees, seconds, 0};
}
constexpr StartMotion spin(float seconds, float degrees = -360) {
    return {StartMotion::Kind::Spin, seconds, degrees, 0};
}
}  // namespace motion

// One node of a screen, written as a row of its node table:
//   {.member = &MainScene::thief, .image = "main/3.png", .at = {419, 508}, .z = 1, .scale = 0.3f}
// A screen's table is static data (`static const NodeRow kNodes[] = {...}; addNodes(kNodes);`),
// so its init() reads as the table and then the timeline.
struct NodeRow {
    // The anchor the kind's node is made with: a sprite's middle, a particle system's origin.
    static constexpr rt::Vec2 kOwnAnchor{-1, -1};

    MemberRef member{};  // where the screen keeps the node; empty when it needs none
    NodeKind kind = NodeKind::Sprite;
    const char* image = nullptr;
    // A sprite from a frame of `atlas` (loaded first when given) in place of a picture.
    const char* frame = nullptr;
    const char* atlas = nullptr;
    rt::Size size{};
    ParentRef parent{};
    At at{};
    int z = 0;
    bool visible = true;
    float scale = 1;
    float scaleY = 0;  // when not 0, the vertical scale over `scale`
    rt::Vec2 anchor = kOwnAnchor;
    std::uint8_t opacity = 255;
    bool flipX = false;
    int tag = -1;  // the runtime's "no tag"
    float rotation = 0;
    StartMotion motion{};
    // Progress timers.
    rt::Vec2 midpoint{0.5f, 0.5f};
    rt::Vec2 barRate{1, 1};
    float percentage = 0;
    // Labels.
    const char* font = nullptr;
    const char* text = "";
    // Particle systems: the emission rate when not 0, the runtime's preset, additive blending
    // when not left to the file, and whether the system waits for resetSystem() to emit.
    ParticlePreset preset = ParticlePreset::None;
    float emissionRate = 0;
    std::int8_t additive = -1;  // -1: as the file says
    bool stopped = false;
    // What no column says (a particle preset's settings): run on the node once it is built.
    void (*setup)(rt::Node& node) = nullptr;
};

}  // namespace orv
