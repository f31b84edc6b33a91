/*
 * Draws lists of quads into small images and checks the resulting bytes, first against colours
 * worked out by hand and then against a plain per-pixel loop that serves as the standard for the
 * faster paths. Design coordinates have y pointing up while image rows count down from the top, so
 * the expected rows are flipped throughout. Later tests keep rasterizers, and sometimes their
 * target images, from one frame to the next, and require the same bytes as a fresh rasterizer
 * drawing the whole list. Scenes come from generators with fixed seeds, so a failing frame or
 * round can be reproduced.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "runtime/render/RasterQuad.h"
#include "runtime/render/Rasterizer.h"

namespace {

using Rgba = std::array<int, 4>;

// Widens the four bytes to int, so that failures print as numbers and the tolerance checks
// subtract without wrapping. Row 0 is the top of the image.
Rgba at(const rt::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

rt::Image sized(int w, int h) {
    rt::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 7);  // garbage the clear must replace
    return image;
}

// Texels are given row by row from the top left, and w * h of them are expected. Quads keep only a
// pointer to the texture, so the result must outlive any list that shows it.
rt::Texture textureOf(int w, int h, const std::vector<Rgba>& texels) {
    rt::Texture t;
    // The same id for each texture made here; randomTexture overwrites it, and the
    // replaced-texture test depends on two textures sharing it.
    t.id = 1;
    t.image.width = w;
    t.image.height = h;
    for (const Rgba& c : texels) {
        for (int v : c) t.image.rgba.push_back(static_cast<std::uint8_t>(v));
    }
    return t;
}

// An axis-aligned picture quad: corners bottom-left, bottom-right, top-right, top-left, with the
// whole texture on it.
rt::RenderQuad box(float x, float y, float w, float h, const rt::Texture* texture = nullptr) {
    rt::RenderQuad q;
    q.texture = texture;
    q.pos[0] = {x, y};
    q.pos[1] = {x + w, y};
    q.pos[2] = {x + w, y + h};
    q.pos[3] = {x, y + h};
    // v runs downwards through the image, so the bottom corners get v = 1 and the top ones v = 0.
    // This is what shows a picture upright although y points up.
    q.uv[0] = {0, 1};
    q.uv[1] = {1, 1};
    q.uv[2] = {1, 0};
    q.uv[3] = {0, 0};
    return q;
}

TEST(Rasterizer, ASolidQuadCoversExactlyItsPixelsWithYFlipped) {
    rt::RenderList list;
    list.clearColor = {10, 20, 30, 255};
    rt::RenderQuad q =
        box(100, 200, 200, 300);  // design 640 x 960 onto 64 x 96: pixels 10..29, rows 46..75
    // The scale is 0.1 both ways. In x, 100 to 300 becomes 10 to 30; in y, 200 to 500 is 20 to 50
    // from the bottom, which is rows 96 - 50 = 46 up to, but not including, 96 - 20 = 76.
    q.color = {255, 0, 0, 255};
    list.add(q);
    rt::Image target = sized(64, 96);
    rt::Rasterizer().draw(list, target, {640, 960});
    int covered = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 46 && y < 76;
            Rgba expected = inside ? Rgba{255, 0, 0, 255} : Rgba{10, 20, 30, 255};
            ASSERT_EQ(at(target, x, y), expected) << x << "," << y;
            covered += inside;
        }
    }
    EXPECT_EQ(covered, 20 * 30);
}

// Only the corner positions change between cases while the texture coordinates stay with their
// corners. In the case turned 90 degrees, the picture's bottom-left corner is sent to (-10, 10),
// the screen's top left, so blue is expected there.
TEST(Rasterizer, TurnedAndFlippedPicturesPutTheirCornersWhereExpected) {
    // Texels: top-left red, top-right green, bottom-left blue, bottom-right white.
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    rt::Texture texture = textureOf(2, 2, {red, green, blue, white});
    struct Case {
        const char* name;
        // Where the picture's corners BL, BR, TR, TL go, as offsets from the centre (design units,
        // y up).
        rt::Vec2 corners[4];
        // Colours at the screen's top-left, top-right, bottom-left, bottom-right corners.
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"upright", {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, red, green, blue, white},
        {"turned 90 clockwise",
         {{-10, 10}, {-10, -10}, {10, -10}, {10, 10}},
         blue,
         red,
         white,
         green},
        {"turned 180", {{10, 10}, {-10, 10}, {-10, -10}, {10, -10}}, white, blue, green, red},
        {"flipped across", {{10, -10}, {-10, -10}, {-10, 10}, {10, 10}}, green, red, white, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position and size given here do not matter, as all four corners are replaced on the
        // next line; box supplies the texture and its coordinates.
        rt::RenderQuad q = box(0, 0, 1, 1, &texture);
        for (int i = 0; i < 4; ++i) q.pos[i] = rt::Vec2(50, 50) + c.corners[i];
        rt::RenderList list;
        list.add(q);
        rt::Image target = sized(100, 100);
        rt::Rasterizer().draw(list, target, {100, 100});
        // The quad covers pixels 40..59 both ways; its outer corner pixels sample one texel only.
        EXPECT_EQ(at(target, 40, 40), c.topLeft);
        EXPECT_EQ(at(target, 59, 40), c.topRight);
        EXPECT_EQ(at(target, 40, 59), c.bottomLeft);
        EXPECT_EQ(at(target, 59, 59), c.bottomRight);
        // One pixel outside the quad on each side still shows the clear colour, so the edges
        // neither spread nor round outwards.
        EXPECT_EQ(at(target, 39, 40), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(at(target, 60, 59), (Rgba{0, 0, 0, 255}));
    }
}

TEST(Rasterizer, SamplesBilinearlyBetweenTexelCentres) {
    rt::Texture texture = textureOf(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}});
    // Sample position is (x + 0.5) / width * 2 - 0.5 in texels. At width 4 that gives -0.25, 0.25,
    // 0.75 and 1.25; the outer two clamp to 0 and 1, and the inner two give 255 / 4 = 64 and 255 *
    // 3 / 4 = 191.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {3, {0, 128, 255}},      // the middle pixel sits halfway between the texel centres
        {4, {0, 64, 191, 255}},  // quarter steps, clamped at both edges
    };
    for (const auto& [width, expected] : cases) {
        rt::RenderList list;
        list.add(box(0, 0, static_cast<float>(width), 1, &texture));
        rt::Image target = sized(width, 1);
        rt::Rasterizer().draw(list, target, {static_cast<float>(width), 1});
        for (int x = 0; x < width; ++x) {
            EXPECT_NEAR(at(target, x, 0)[0], expected[static_cast<std::size_t>(x)], 1)
                << width << " wide, pixel " << x;
        }
    }
}

TEST(Rasterizer, BlendsNormallyOrAdditivelyWithColourAndOpacity) {
    rt::Texture grey = textureOf(1, 1, {{200, 200, 200, 255}});
    rt::Texture halfClear = textureOf(1, 1, {{255, 255, 255, 128}});
    struct Case {
        const char* name;
        const rt::Texture* texture;
        rt::Color4B color;
        rt::BlendMode blend;
        Rgba expected;  // over a clear colour of (100, 50, 0)
    };
    // Normal blending of the first case's red: 200 * 128 / 255 + 100 * 127 / 255 = 150. The
    // additive case keeps all of the background: 100 + 100 = 200. Texel alpha and opacity
    // multiply, 128 * 128 / 255 = 64, so the fourth case's red is 64 + 75 = 139. In the last case
    // 100 + 200 is held at 255. Alpha stays 255 throughout.
    const Case cases[] = {
        {"solid, half opacity, normal",
         nullptr,
         {200, 100, 50, 128},
         rt::BlendMode::Normal,
         {150, 75, 25, 255}},
        {"solid, half opacity, additive",
         nullptr,
         {200, 100, 50, 128},
         rt::BlendMode::Additive,
         {200, 100, 25, 255}},
        {"colour multiplies texels",
         &grey,
         {255, 128, 0, 255},
         rt::BlendMode::Normal,
         {200, 100, 0, 255}},
        {"texel alpha times opacity",
         &halfClear,
         {255, 255, 255, 128},
         rt::BlendMode::Normal,
         {139, 101, 64, 255}},
        {"additive saturates",
         &grey,
         {255, 255, 255, 255},
         rt::BlendMode::Additive,
         {255, 250, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::RenderList list;
        list.clearColor = {100, 50, 0, 255};
        rt::RenderQuad q = box(0, 0, 4, 4, c.texture);
        q.color = c.color;
        q.blend = c.blend;
        list.add(q);
        rt::Image target = sized(4, 4);
        rt::Rasterizer().draw(list, target, {4, 4});
        // The quad covers the whole 4 x 4 target with one flat colour, so any pixel would serve.
        Rgba got = at(target, 2, 1);
        // A tolerance of 1 leaves the rounding open; the exact bytes are pinned by the comparisons
        // with the per-pixel loop further down.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1) << "channel " << i;
    }
}

TEST(Rasterizer, SkipsWhatCannotShowAndClipsAtTheEdges) {
    // A texture with no pixels at all. Its quad must be skipped, since there is nothing to sample.
    rt::Texture empty;
    rt::RenderList list;
    rt::RenderQuad invisible = box(0, 0, 10, 10);
    invisible.color.a = 0;
    list.add(invisible);
    rt::RenderQuad collapsed = box(2, 2, 0, 5);  // scale 0 along x
    list.add(collapsed);
    list.add(box(0, 0, 10, 10, &empty));
    // Spans x from -100 to 900 and y from 5 to 1005 on a 10 x 10 design, so all but its lower edge
    // lies off the target. The rows below that edge must stay black, which also shows that the
    // skipped quads left no mark.
    rt::RenderQuad overhang = box(-100, 5, 1000, 1000);  // covers rows 0..4 only
    overhang.color = {0, 0, 255, 255};
    list.add(overhang);
    rt::Image target = sized(10, 10);
    rt::Rasterizer().draw(list, target, {10, 10});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(at(target, x, y), (y < 5 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 255}))
                << x << "," << y;
        }
    }
}

// Quads of any finite size, turned or not, textured or solid, reach no conversion to int that
// overflows (a star burst of particles sized 1e9 once did), and the fast paths agree with the
// per-pixel loop on them.
TEST(Rasterizer, QuadsOfAnyFiniteSizeDrawWithoutOverflow) {
    const rt::Texture texture =
        textureOf(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {255, 255, 255, 0}});
    rt::RenderList list;
    for (const float side : {1e6f, 1e9f, 1e12f, 1e20f, 1e30f, 3e38f}) {
        for (const float degrees : {0.0f, 0.001f, 30.0f, 89.999f}) {
            for (const rt::Texture* t : {&texture, static_cast<const rt::Texture*>(nullptr)}) {
                const float c = std::cos(degrees * 3.14159265f / 180),
                            sn = std::sin(degrees * 3.14159265f / 180);
                rt::RenderQuad q = box(0, 0, 1, 1, t);
                // Corners are placed half a side from the centre, which keeps even the largest
                // quad finite: 1.5e38 turned by some angle reaches at most about 2.1e38, below the
                // float limit of about 3.4e38.
                const float half = side / 2;
                const float corners[4][2] = {
                    {-half, -half}, {half, -half}, {half, half}, {-half, half}};
                for (int k = 0; k < 4; ++k) {
                    // Turns each corner about the centre of the design, (320, 480), so that quads
                    // of every size lie over the frame.
                    q.pos[k] = {320 + corners[k][0] * c - corners[k][1] * sn,
                                480 + corners[k][0] * sn + corners[k][1] * c};
                }
                q.color = {200, 100, 50, 100};
                // The two small angles blend normally and the two large ones additively, so both
                // modes meet each size.
                q.blend = degrees > 1 ? rt::BlendMode::Additive : rt::BlendMode::Normal;
                list.add(q);
            }
        }
    }
    rt::Image fast = sized(64, 96), slow = sized(64, 96);
    rt::Rasterizer().draw(list, fast, {640, 960});
    rt::raster::drawPerPixel(list, slow, {640, 960});
    EXPECT_TRUE(fast.rgba == slow.rgba);
    // The million-unit square covers the whole frame, whatever else drew over it.
    EXPECT_NE(at(fast, 32, 48), (Rgba{0, 0, 0, 255}));
}

TEST(Rasterizer, TheSameListAlwaysGivesTheSameBytes) {
    std::vector<Rgba> texels;
    // With 256 texels the red value counts straight through 0 to 255, and the other channels step
    // by odd factors, so each of them also takes every value once, alpha included.
    for (int i = 0; i < 16 * 16; ++i)
        texels.push_back({i % 256, (i * 7) % 256, (i * 13) % 256, (i * 29) % 256});
    rt::Texture texture = textureOf(16, 16, texels);
    rt::RenderList list;
    list.clearColor = {3, 4, 5, 255};
    for (int i = 0; i < 200; ++i) {
        // Every fifth quad is solid, so textured and untextured drawing alternate within one list.
        rt::RenderQuad q = box(0, 0, 1, 1, i % 5 == 0 ? nullptr : &texture);
        const float angle = static_cast<float>(i) * 0.37f;
        const float cx = static_cast<float>((i * 53) % 640),
                    cy = static_cast<float>((i * 97) % 960);
        const float hw = 20.0f + static_cast<float>(i % 40),
                    hh = 15.0f + static_cast<float>(i % 25);
        const rt::Vec2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (int k = 0; k < 4; ++k) {
            q.pos[k] = {cx + local[k].x * std::cos(angle) - local[k].y * std::sin(angle),
                        cy + local[k].x * std::sin(angle) + local[k].y * std::cos(angle)};
        }
        // At most i = 199, so red stays at 56 or more and the alpha runs from 60 to 249. No quad
        // is invisible and none has full opacity.
        q.color = {static_cast<std::uint8_t>(255 - i), 200, static_cast<std::uint8_t>(i),
                   static_cast<std::uint8_t>(60 + i % 190)};
        q.blend = i % 3 == 0 ? rt::BlendMode::Additive : rt::BlendMode::Normal;
        list.add(q);
    }
    rt::Image first = sized(640, 960), second = sized(640, 960);
    rt::Rasterizer rasterizer;
    // Drawn twice with one rasterizer: the second pass starts from a finished picture and
    // warmed-up state, the first from filler bytes, and neither may show in the result.
    rasterizer.draw(list, first, {640, 960});
    rasterizer.draw(list, first, {640, 960});  // drawing twice into the same target changes nothing
    rt::Rasterizer().draw(list, second, {640, 960});
    EXPECT_EQ(first.rgba, second.rgba);
    // Counts pixels whose red or green differs from the clear colour. Two blank images would also
    // be equal, so this guards the comparison above against passing for nothing.
    int changed = 0;
    for (std::size_t i = 0; i < first.rgba.size(); i += 4)
        changed += first.rgba[i] != 3 || first.rgba[i + 1] != 4;
    EXPECT_GT(changed, 50000);  // the quads really drew
}

// Small deterministic generator, so that the lists below are the same on every run.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_state(seed) {}
    // Discards the low 8 bits, which repeat soonest in a generator that wraps at 32 bits, and
    // returns the upper 24.
    std::uint32_t next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative value would
    // turn into a huge unsigned one.
    int upTo(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    // Picks one of 65536 evenly spaced values. The division is by 65535, so hi itself can come up
    // as well as lo.
    float between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(next() % 65536u) / 65535.0f;
    }

private:
    // Each draw advances this, so adding or removing a single call changes everything drawn later
    // in the same test.
    std::uint32_t m_state;
};

// Unless opaque is set, about a quarter of the texels are fully clear, a quarter fully opaque, and
// the rest take any alpha. Clear texels still get random colours, so filtering or blending that
// lets them leak in differently shows up as a byte mismatch.
rt::Texture randomTexture(Lcg& rng, int w, int h, bool opaque, std::uint64_t id) {
    std::vector<Rgba> texels;
    for (int i = 0; i < w * h; ++i) {
        int a = 255;
        if (!opaque) {
            const int kind = rng.upTo(4);  // clear, opaque or in between, as in real pictures
            a = kind == 0 ? 0 : kind == 1 ? 255 : rng.upTo(256);
        }
        texels.push_back({rng.upTo(256), rng.upTo(256), rng.upTo(256), a});
    }
    rt::Texture t = textureOf(w, h, texels);
    t.id = id;
    return t;
}

TEST(Rasterizer, FastPathsGiveTheSameBytesAsThePerPixelLoop) {
    Lcg rng(12345);
    std::vector<rt::Texture> textures;
    // The sizes are chosen to differ in kind: a large opaque picture, one with odd sides, a single
    // texel with no neighbour to filter with, and a strip only three rows high.
    textures.push_back(randomTexture(rng, 64, 48, true, 1));
    textures.push_back(randomTexture(rng, 37, 29, false, 2));
    textures.push_back(randomTexture(rng, 1, 1, false, 3));
    textures.push_back(randomTexture(rng, 200, 3, true, 4));
    struct Target {
        int w, h;
        rt::Size design;
    };
    // Design units onto pixels one to one, shrunk, and stretched unevenly.
    const Target targets[] = {
        {160, 240, {160, 240}}, {80, 120, {160, 240}}, {173, 211, {160, 240}}};
    // Lives through all 24 rounds, while the other rasterizer is made anew each time, so state
    // left by an earlier list or target size would show as a difference between the two.
    rt::Rasterizer reused;
    for (int round = 0; round < 24; ++round) {
        rt::RenderList list;
        list.clearColor = {static_cast<std::uint8_t>(rng.upTo(256)), 40, 90,
                           static_cast<std::uint8_t>(rng.upTo(256))};
        for (int i = 0; i < 40; ++i) {
            const rt::Texture* texture =
                rng.upTo(6) == 0 ? nullptr : &textures[static_cast<std::size_t>(rng.upTo(4))];
            const float w = texture ? static_cast<float>(texture->width()) : rng.between(1, 90);
            const float h = texture ? static_cast<float>(texture->height()) : rng.between(1, 90);
            // Whole design units, half units, anywhere, some partly or wholly off screen.
            const int placement = rng.upTo(3);
            // Corners fall between -40 and 179 across and -40 and 259 up, on a design of 160 x
            // 240, so some quads cross an edge and some miss the target altogether.
            float x = static_cast<float>(rng.upTo(220) - 40),
                  y = static_cast<float>(rng.upTo(300) - 40);
            if (placement == 1) x += 0.5f;
            if (placement == 2) {
                x += rng.between(0, 1);
                y += rng.between(0, 1);
            }
            rt::RenderQuad q = box(x, y, w, h, texture);
            const int shape = rng.upTo(5);  // own size, scaled, turned, mirrored, an atlas frame
            const float scale = shape == 1 ? rng.between(0.3f, 2.5f) : 1.0f;
            const float angle = shape == 2 ? rng.between(-3.2f, 3.2f) : 0.0f;
            const float c = std::cos(angle), sn = std::sin(angle);
            for (int k = 0; k < 4; ++k) {
                // Offsets are taken from the quad's own bottom-left corner, so scaling and turning
                // leave that corner in place. With scale 1 and angle 0 the corners come back as
                // they were, apart from float rounding.
                const float lx = (q.pos[k].x - x) * scale, ly = (q.pos[k].y - y) * scale;
                q.pos[k] = {x + lx * c - ly * sn, y + lx * sn + ly * c};
            }
            // Exchanging the left and right texture coordinates mirrors the picture while its
            // outline stays the same.
            if (shape == 3) std::swap(q.uv[0], q.uv[1]), std::swap(q.uv[2], q.uv[3]);
            if (shape == 4 && texture) {
                // The frame stays inside the texture: u0 is at most 0.5 and the width is 0.25 or
                // 0.5, so u1 is at most 1, and v1 is at most 0.75.
                const float u0 = rng.between(0, 0.5f), v0 = rng.between(0, 0.5f);
                const float u1 = u0 + 0.5f * static_cast<float>(rng.upTo(2) + 1) / 2,
                            v1 = v0 + 0.25f;
                q.uv[0] = {u0, v1};
                q.uv[1] = {u1, v1};
                q.uv[2] = {u1, v0};
                q.uv[3] = {u0, v0};
            }
            const int tinting = rng.upTo(3);  // untinted, faded, coloured
            // Starts at 1, so a faded quad is never wholly invisible. The coloured case below may
            // draw an alpha of 0 and so also covers quads that show nothing.
            if (tinting == 1) q.color.a = static_cast<std::uint8_t>(1 + rng.upTo(255));
            if (tinting == 2) {
                q.color = {static_cast<std::uint8_t>(rng.upTo(256)),
                           static_cast<std::uint8_t>(rng.upTo(256)),
                           static_cast<std::uint8_t>(rng.upTo(256)),
                           static_cast<std::uint8_t>(rng.upTo(256))};
            }
            q.blend = rng.upTo(4) == 0 ? rt::BlendMode::Additive : rt::BlendMode::Normal;
            list.add(q);
        }
        // Cycles through the three targets, giving each of them 8 of the 24 rounds and making the
        // reused rasterizer change target size every round.
        const Target& t = targets[round % 3];
        SCOPED_TRACE(round);
        rt::Image expected = sized(t.w, t.h), got = sized(t.w, t.h), again = sized(t.w, t.h);
        rt::raster::drawPerPixel(list, expected, t.design);
        rt::Rasterizer().draw(list, got, t.design);
        reused.draw(list, again, t.design);  // with its texture copies made in earlier rounds
        // Exact equality, with no tolerance: a faster path may be chosen only where it gives the
        // per-pixel loop's bytes.
        ASSERT_EQ(got.rgba, expected.rgba);
        ASSERT_EQ(again.rgba, expected.rgba);
    }
}

// Particle puffs: small soft pictures blown up many times, tinted, faded, mirrored, half off the
// edges, over a picture and over each other, both blends.
TEST(Rasterizer, MagnifiedPuffsGiveTheSameBytesAsThePerPixelLoop) {
    Lcg rng(4242);
    std::vector<Rgba> dot;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Distance from the middle of the picture in units of its radius, measured at the
            // texel's centre. The four middle texels are at 0.0884 and get alpha 232; the corner
            // ones are at 1.33 and are clear.
            const float dx = (x + 0.5f - 8) / 8, dy = (y + 0.5f - 8) / 8;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The colour is white even where alpha is 0, so filtering across the rim changes only
            // the alpha and does not darken the edge.
            dot.push_back({255, 255, 255, d >= 1 ? 0 : static_cast<int>((1 - d) * 255)});
        }
    }
    std::vector<rt::Texture> textures;
    textures.push_back(textureOf(16, 16, dot));
    textures.push_back(randomTexture(rng, 7, 5, false, 2));
    textures.push_back(randomTexture(rng, 120, 90, true, 3));
    rt::RenderList list;
    list.clearColor = {20, 30, 40, 255};
    list.add(box(0, 0, 200, 150, &textures[2]));  // stretched: filtered everywhere
    for (int i = 0; i < 150; ++i) {
        const rt::Texture* texture = &textures[i % 3 == 0 ? 1 : 0];
        // At 160 units a 16-texel dot is magnified ten times, so long runs of pixels fall between
        // the same pair of texels; at 4 units it is shrunk instead.
        const float side = rng.between(4, 160);
        rt::RenderQuad q = box(rng.between(-60, 190), rng.between(-60, 140), side,
                               side * rng.between(0.5f, 1.5f), texture);
        // Mirrors every seventh puff across and, on the next line, turns every eleventh upside
        // down; numbers 0 and 77 get both.
        if (i % 7 == 0) std::swap(q.uv[0], q.uv[1]), std::swap(q.uv[2], q.uv[3]);
        if (i % 11 == 0) std::swap(q.uv[0], q.uv[3]), std::swap(q.uv[1], q.uv[2]);
        if (i % 4 != 0) {
            q.color = {static_cast<std::uint8_t>(rng.upTo(256)),
                       static_cast<std::uint8_t>(rng.upTo(256)),
                       static_cast<std::uint8_t>(rng.upTo(256)),
                       static_cast<std::uint8_t>(1 + rng.upTo(255))};
        }
        q.blend = i % 2 == 0 ? rt::BlendMode::Additive : rt::BlendMode::Normal;
        // This is the only test here that sets the flag. Both draws receive the same list, and the
        // bytes must still agree with it set.
        q.soft = true;
        list.add(q);
    }
    rt::Image expected = sized(211, 163), got = sized(211, 163);
    // The design is stretched unevenly, by 211 / 200 across and 163 / 150 up, so the steps between
    // samples differ in the two directions.
    rt::raster::drawPerPixel(list, expected, {200, 150});
    rt::Rasterizer().draw(list, got, {200, 150});
    ASSERT_EQ(got.rgba, expected.rgba);
}

TEST(Rasterizer, APictureShownTexelForPixelOnWholePixelsIsCopiedUnfiltered) {
    // Whatever the sizes, float rounding must not leave a sample a hair off its texel centre and
    // blend in a neighbour: every pixel shows exactly one texel, opaque or not.
    struct Case {
        int tw, th;
        float x, y, w, h;  // in design units
        int target;        // square target side in pixels; the design is 64 x 64 scaled to it
        int px, py;        // the pixel showing texel (0, 0)
    };
    // py counts from the top: target height minus the quad's top edge in pixels. For the first
    // case that is 64 - (10 + 16) = 38. In the last one each unit is two pixels, so the top edge
    // is at (6 + 16.5) * 2 = 45 and py is 128 - 45 = 83, with px = 4 * 2 = 8.
    const Case cases[] = {
        {32, 16, 5, 10, 32, 16, 64, 5, 38},        // powers of two: exact anyway
        {37, 29, 3, 7, 37, 29, 64, 3, 28},         // sizes whose steps do not divide evenly
        {64, 64, 0, 0, 64, 64, 64, 0, 0},          // a full-screen background
        {51, 33, 4, 6, 25.5f, 16.5f, 128, 8, 83},  // design scaled two to one onto the target
    };
    Lcg rng(7);
    for (const Case& c : cases) {
        for (bool opaque : {true, false}) {
            SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th) +
                         (opaque ? " opaque" : " translucent"));
            rt::Texture picture = randomTexture(rng, c.tw, c.th, opaque, 9);
            rt::RenderList list;
            list.clearColor = {0, 0, 0, 255};
            list.add(box(c.x, c.y, c.w, c.h, &picture));
            rt::Image target = sized(c.target, c.target), reference = sized(c.target, c.target);
            rt::Rasterizer().draw(list, target, {64, 64});
            rt::raster::drawPerPixel(list, reference, {64, 64});
            // Equality alone would also hold if both ways blurred the picture alike, so the loop
            // below checks each pixel against its texel.
            ASSERT_EQ(target.rgba, reference.rgba);
            for (int y = 0; y < c.th; ++y) {
                for (int x = 0; x < c.tw; ++x) {
                    const std::uint8_t* texel = picture.image.pixel(x, y);
                    // The background is black, so only the texel's share remains. Adding 127
                    // before dividing by 255 rounds to nearest: 200 at alpha 128 gives (25600 +
                    // 127) / 255 = 100.
                    const int a = texel[3];
                    // Straight alpha over opaque black.
                    const Rgba want{(texel[0] * a + 127) / 255, (texel[1] * a + 127) / 255,
                                    (texel[2] * a + 127) / 255, 255};
                    ASSERT_EQ(at(target, c.px + x, c.py + y), want) << x << "," << y;
                }
            }
            // The full-screen case has no pixel to its left or right, so both neighbour checks run
            // only where such a pixel exists. Elsewhere they show that the picture does not spill
            // over its edges.
            if (c.px > 0) {
                EXPECT_EQ(at(target, c.px - 1, c.py), (Rgba{0, 0, 0, 255}));
            }
            if (c.px + c.tw < c.target) {
                EXPECT_EQ(at(target, c.px + c.tw, c.py + c.th - 1), (Rgba{0, 0, 0, 255}));
            }
        }
    }
}

TEST(Rasterizer, ARasterizerKeptBetweenFramesSeesAReplacedTexture) {
    rt::Texture first = textureOf(1, 1, {{255, 0, 0, 255}});
    rt::Rasterizer raster;
    rt::Image target = sized(2, 2);
    {
        rt::RenderList list;
        list.add(box(0, 0, 2, 2, &first));
        raster.draw(list, target, {2, 2});
        EXPECT_EQ(at(target, 1, 1), (Rgba{255, 0, 0, 255}));
    }
    // Another texture under the same id (a test's, or one reloaded) must not reuse the old copy.
    rt::Texture second = textureOf(2, 1, {{0, 0, 255, 128}, {0, 0, 255, 128}});
    rt::RenderList list;
    list.add(box(0, 0, 2, 2, &second));
    raster.draw(list, target, {2, 2});
    EXPECT_EQ(at(target, 1, 1), (Rgba{0, 0, 128, 255}));
}

}  // namespace

namespace {

// Frames of a moving scene: a background, pictures that move, turn, fade and change texture, and
// puffs whose number changes (so everything after them shifts in the list).
TEST(Rasterizer, DrawingOnlyWhatChangedGivesTheBytesOfAWholeFrame) {
    Lcg rng(777);
    std::vector<rt::Texture> textures;
    textures.push_back(randomTexture(rng, 160, 240, true, 11));
    textures.push_back(randomTexture(rng, 23, 31, false, 12));
    textures.push_back(randomTexture(rng, 9, 9, false, 13));
    // Makes a quad at the texture's own size in design units. It points into the textures vector,
    // which must not grow from here on, or the quads would be left pointing at freed memory.
    auto picture = [&](float x, float y, int texture) {
        const rt::Texture* t = &textures[static_cast<std::size_t>(texture)];
        return box(x, y, static_cast<float>(t->width()), static_cast<float>(t->height()), t);
    };
    rt::RenderList list;
    list.add(picture(0, 0, 0));
    for (int i = 0; i < 12; ++i) list.add(picture(rng.between(-10, 150), rng.between(-10, 230), 1));
    std::vector<rt::RenderQuad> puffs;
    // Carried through all frames together with kept. drawChanges builds on what the previous call
    // left in that image, so nothing else may write to it; its filler bytes must vanish in the
    // first frame.
    rt::Rasterizer changes;
    rt::Image kept = sized(173, 211);  // stretched: sample positions are never whole texels
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        // A copy, because the list is emptied and rebuilt below. It always holds 13 quads: the
        // background at 0 and the pictures at 1 to 12.
        std::vector<rt::RenderQuad> quads(list.quads().begin(), list.quads().end());
        const int kind = frame % 6;
        if (kind == 1) {  // one picture moves by a fraction of a pixel
            // Index 0 is never picked, so the background stays put and the changed area remains a
            // small part of the frame.
            rt::RenderQuad& q = quads[1 + static_cast<std::size_t>(rng.upTo(12))];
            const float dx = rng.between(-3, 3);
            for (rt::Vec2& p : q.pos) p.x += dx;
        } else if (kind == 2) {  // two far apart fade or change colour
            // Quad 1 is drawn before the puffs and quad 12 after them, so the changes fall on both
            // sides of the part of the list that grows and shrinks.
            quads[1].color.a = static_cast<std::uint8_t>(rng.upTo(256));
            quads[12].color = {static_cast<std::uint8_t>(rng.upTo(256)), 255, 0, 255};
        } else if (kind == 3) {  // puffs are born and die, additive over the rest
            // No more can die than are alive. The oldest go first, which shifts the remaining
            // puffs down as well as the quads after them.
            const int born = rng.upTo(5), died = std::min<int>(rng.upTo(4), puffs.size());
            puffs.erase(puffs.begin(), puffs.begin() + died);
            for (int i = 0; i < born; ++i) {
                rt::RenderQuad q = picture(rng.between(0, 150), rng.between(0, 230), 2);
                q.blend = rt::BlendMode::Additive;
                puffs.push_back(q);
            }
        } else if (kind == 4) {  // a picture turns and takes another texture
            rt::RenderQuad& q = quads[2 + static_cast<std::size_t>(rng.upTo(10))];
            q.texture = &textures[2];
            // Swapping the bottom-right and top-left corners keeps the outline but exchanges the
            // picture's two axes, so the area is unchanged while nearly every sample in it moves.
            std::swap(q.pos[1], q.pos[3]);
        } else if (kind == 5 && frame % 12 == 5) {
            list.clearColor = {static_cast<std::uint8_t>(rng.upTo(256)), 0, 0, 255};
        }  // kind 0: the same frame again
        // Saved and put back by hand, so the frame does not depend on what clear() does to the
        // colour.
        const rt::Color4B clearColor = list.clearColor;
        list.clear();
        list.clearColor = clearColor;
        // The puffs go between the seventh and eighth quads. When their number changes, the last
        // six quads move to other places in the list without having changed themselves.
        for (std::size_t i = 0; i < 7; ++i) list.add(quads[i]);
        for (const rt::RenderQuad& q : puffs) list.add(q);
        for (std::size_t i = 7; i < 13; ++i) list.add(quads[i]);
        changes.drawChanges(list, kept, {160, 240});
        // A new image and a new rasterizer each frame, so the expected picture owes nothing to
        // earlier frames.
        rt::Image whole = sized(173, 211);
        rt::Rasterizer().draw(list, whole, {160, 240});
        ASSERT_EQ(kept.rgba, whole.rgba);
        // Keep the puffs out of the quads carried to the next frame.
        list.clear();
        list.clearColor = clearColor;
        // Puts back only the 13 lasting quads, with this frame's edits, so the index ranges above
        // stay valid next time; the puffs live on in their own vector.
        for (const rt::RenderQuad& q : quads) list.add(q);
    }
}

}  // namespace

namespace {

// Frames of a busy screen at a size worth sharing out: a stretched background, puffs that drift,
// grow, fade and die (additive and not), pictures that turn, a solid bar; drawn whole and drawing
// only the changes, on one thread and on several.
TEST(Rasterizer, AnyNumberOfThreadsGivesTheBytesOfOne) {
    Lcg rng(99);
    std::vector<rt::Texture> textures;
    textures.push_back(randomTexture(rng, 90, 130, true, 21));
    textures.push_back(randomTexture(rng, 16, 16, false, 22));
    textures.push_back(randomTexture(rng, 33, 20, false, 23));
    struct Puff {
        float x, y, side, drift;
        rt::Color4B color;
        bool additive;
    };
    std::vector<Puff> puffs;
    // One thread, then two larger counts; 3 does not divide the 450 rows into equal powers of two.
    // Entry k in each of the four vectors below belongs to counts[k].
    const int counts[] = {1, 3, 8};
    // Held by pointer, so growing the vectors does not move a rasterizer that has already been set
    // up.
    std::vector<std::unique_ptr<rt::Rasterizer>> whole, changes;
    std::vector<rt::Image> wholeImages, changeImages;
    for (int n : counts) {
        whole.push_back(std::make_unique<rt::Rasterizer>());
        whole.back()->setThreads(n);
        changes.push_back(std::make_unique<rt::Rasterizer>());
        changes.back()->setThreads(n);
        wholeImages.push_back(sized(300, 450));
        changeImages.push_back(sized(300, 450));
    }
    // Never told a thread count, it draws every frame whole and supplies the expected bytes.
    rt::Rasterizer reference;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        for (int i = 0; i < 40; ++i) {
            puffs.push_back({rng.between(0, 200),
                             rng.between(0, 300),
                             rng.between(5, 60),
                             rng.between(-2, 2),
                             {static_cast<std::uint8_t>(rng.upTo(256)), 180,
                              static_cast<std::uint8_t>(rng.upTo(256)),
                              static_cast<std::uint8_t>(1 + rng.upTo(255))},
                             rng.upTo(2) == 0});
        }
        // Happens in frames 3, 7 and 11, when 160, 270 and 380 puffs exist, so there are always 50
        // to remove. The oldest leave, and everything after them shifts in the list.
        if (frame % 4 == 3) puffs.erase(puffs.begin(), puffs.begin() + 50);
        rt::RenderList list;
        list.add(box(0, 0, 200, 300, &textures[0]));
        for (Puff& p : puffs) {
            // The puffs are changed in place, so drift, rise and growth add up from frame to
            // frame. x and y are the lower left corner, which makes a puff grow up and to the
            // right.
            p.x += p.drift;
            p.y += 1.5f;
            p.side *= 1.03f;
            rt::RenderQuad q = box(p.x, p.y, p.side, p.side, &textures[1]);
            q.color = p.color;
            q.blend = p.additive ? rt::BlendMode::Additive : rt::BlendMode::Normal;
            list.add(q);
        }
        for (int i = 0; i < 6; ++i) {
            const float angle = 0.3f * static_cast<float>(frame + i);
            const float cx = 30.0f * static_cast<float>(i + 1), cy = 150, c = std::cos(angle),
                        sn = std::sin(angle);
            rt::RenderQuad q = box(0, 0, 1, 1, &textures[2]);
            // Half-sizes of 33 and 20 show the 33 x 20 texture at twice its size, turned by a
            // further 0.3 radians each frame.
            const rt::Vec2 local[4] = {{-33, -20}, {33, -20}, {33, 20}, {-33, 20}};
            for (int k = 0; k < 4; ++k)
                q.pos[k] = {cx + local[k].x * c - local[k].y * sn,
                            cy + local[k].x * sn + local[k].y * c};
            list.add(q);
        }
        // At 1.5 pixels per unit the first bar runs from 8.25 to 26.625 pixels above the bottom.
        // Its edges cut through pixels, so the choice of which rows belong to it is tested as
        // well.
        rt::RenderQuad bar = box(10, 5.5f + static_cast<float>(frame), 180, 12.25f);
        bar.color = {250, 40, 40, 200};
        list.add(bar);

        rt::Image expected = sized(300, 450);
        reference.draw(list, expected, {200, 300});
        for (std::size_t k = 0; k < whole.size(); ++k) {
            SCOPED_TRACE(counts[k]);
            whole[k]->draw(list, wholeImages[k], {200, 300});
            // Uses its own rasterizer and its own image, kept since the first frame; sharing
            // either with the whole-frame draw would hide an area wrongly left undrawn.
            changes[k]->drawChanges(list, changeImages[k], {200, 300});
            ASSERT_EQ(wholeImages[k].rgba, expected.rgba);
            ASSERT_EQ(changeImages[k].rgba, expected.rgba);
        }
    }
}

}  // namespace
