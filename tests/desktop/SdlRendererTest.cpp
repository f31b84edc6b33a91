#include "SdlRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/services/StderrLog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ORV_GL_DRIVER_LEAKS_BEGIN() __lsan_disable()
#define ORV_GL_DRIVER_LEAKS_END() __lsan_enable()
#else
#define ORV_GL_DRIVER_LEAKS_BEGIN()
#define ORV_GL_DRIVER_LEAKS_END()
#endif

namespace {

using desktop::SdlRenderer;

constexpr int kW = 320, kH = 480;

// A blurred disc as particles use: opaque at the centre, fading to nothing at the rim.
rt::Texture puffTexture() {
    rt::Texture t;
    t.id = 9001;
    t.path = "<test puff>";
    t.image.width = t.image.height = 32;
    t.image.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            std::uint8_t* p = t.image.pixel(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(a * a * 255);
        }
    return t;
}

rt::RenderQuad square(float x, float y, float side, rt::Color4B color, const rt::Texture* tex,
                      rt::BlendMode blend, bool soft) {
    rt::RenderQuad q;
    q.texture = tex;
    const float h = side / 2;
    q.pos[0] = {x - h, y - h};
    q.pos[1] = {x + h, y - h};
    q.pos[2] = {x + h, y + h};
    q.pos[3] = {x - h, y + h};
    q.uv[0] = {0, 1};
    q.uv[1] = {1, 1};
    q.uv[2] = {1, 0};
    q.uv[3] = {0, 0};
    q.color = color;
    q.blend = blend;
    q.soft = soft;
    return q;
}

// A small burning car: a backdrop, dark puffs rising in a column, glowing ones added over them,
// and a solid marker drawn after all of them.
rt::RenderList burning(const rt::Texture* puff, bool soft) {
    rt::RenderList list;
    list.clearColor = {10, 20, 30, 255};
    list.add(square(160, 240, 480, {90, 120, 160, 255}, nullptr, rt::BlendMode::Normal, false));
    for (int i = 0; i < 240; ++i) {
        const float t = static_cast<float>(i) / 240;
        const auto grey = static_cast<std::uint8_t>(20 + 140 * t);
        list.add(square(150 + 20 * std::sin(i * 0.7f), 60 + 300 * t, 60 + 50 * t,
                        {grey, grey, grey, 255}, puff, rt::BlendMode::Normal, soft));
    }
    for (int i = 0; i < 120; ++i) {
        list.add(square(150 + 15 * std::cos(i * 1.3f), 60 + i, 70, {255, 110, 20, 40}, puff,
                        rt::BlendMode::Additive, soft));
    }
    list.add(square(40, 440, 20, {255, 0, 0, 255}, nullptr, rt::BlendMode::Normal, false));
    return list;
}

class SdlRendererTest : public ::testing::Test {
protected:
    // Mesa's GL driver keeps what it allocates until the process ends and the leak checker
    // counts that; nothing of ours is held past TearDown.
    void SetUp() override {
        ORV_GL_DRIVER_LEAKS_BEGIN();
        // The offscreen driver draws with the same GL renderer as a window, with no display.
        if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        m_window = SDL_CreateWindow("t", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
        if (m_window != nullptr) m_sdl = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (m_sdl == nullptr) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    }
    void TearDown() override {
        if (m_sdl != nullptr) SDL_DestroyRenderer(m_sdl);
        if (m_window != nullptr) SDL_DestroyWindow(m_window);
        SDL_Quit();
        ORV_GL_DRIVER_LEAKS_END();
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    rt::StderrLog m_log;
};

TEST_F(SdlRendererTest, PuffsDrawnSmallerLookLikePuffsDrawnInFull) {
    const rt::Texture puff = puffTexture();
    SdlRenderer renderer(m_sdl, m_log);
    rt::Image full, reduced;
    renderer.draw(burning(&puff, false), {kW, kH}, kH);
    ASSERT_TRUE(renderer.readPixels(full));
    renderer.draw(burning(&puff, true), {kW, kH}, kH);
    ASSERT_TRUE(renderer.readPixels(reduced));
    EXPECT_GT(renderer.largestSoftDivisor(), 1);

    ASSERT_EQ(full.rgba.size(), reduced.rgba.size());
    // Over the column of puffs only, so the untouched backdrop cannot water the figures down.
    double sum = 0;
    int worst = 0, n = 0;
    for (int y = kH - 420; y < kH - 20; ++y)
        for (int x = 90; x < 220; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(full.pixel(x, y)[c]) - int(reduced.pixel(x, y)[c]));
                sum += d;
                worst = std::max(worst, d);
                ++n;
            }
    // The picture is the same but for a softer blur at the puffs' edges: no darkened or
    // doubled colour (a wrong blend), no shifted or flipped column (a wrong mapping).
    EXPECT_LT(sum / n, 2.5);
    EXPECT_LT(worst, 48);
    // What comes after the puffs is drawn over them, at full resolution.
    const std::uint8_t* marker = reduced.pixel(40, kH - 440);
    EXPECT_EQ(marker[0], 255);
    EXPECT_EQ(marker[1], 0);
    EXPECT_EQ(marker[2], 0);
    // The column is really there (the comparison above is not between two empty frames).
    const std::uint8_t* column = reduced.pixel(150, kH - 200);
    const std::uint8_t* backdrop = reduced.pixel(300, kH - 200);
    EXPECT_NE(column[2], backdrop[2]);
}

// A pop-up's shade: a see-through black solid over opaque solids (the white texture drawn both
// without blending and blended, in one frame).
TEST_F(SdlRendererTest, ASeeThroughSolidDimsWhatIsUnderIt) {
    rt::RenderList list;
    list.clearColor = {0, 0, 0, 255};
    list.add(square(160, 240, 480, {200, 200, 200, 255}, nullptr, rt::BlendMode::Normal, false));
    list.add(square(80, 240, 100, {255, 255, 255, 255}, nullptr, rt::BlendMode::Normal, false));
    rt::RenderQuad shade =
        square(160, 240, 480, {0, 0, 0, 128}, nullptr, rt::BlendMode::Normal, false);
    // An untextured sprite's coordinates are its rectangle's, in pixels: far outside 0..1.
    for (rt::Vec2& uv : shade.uv) uv = {uv.x * kW, uv.y * kH};
    list.add(shade);
    SdlRenderer renderer(m_sdl, m_log);
    renderer.draw(list, {kW, kH}, kH);
    rt::Image out;
    ASSERT_TRUE(renderer.readPixels(out));
    for (const auto& [x, under] : {std::pair{300, 200}, std::pair{80, 255}}) {
        SCOPED_TRACE(x);
        const std::uint8_t* p = out.pixel(x, kH / 2);
        EXPECT_NEAR(p[0], under / 2, 3);
        EXPECT_NEAR(p[2], under / 2, 3);
    }
}

// Four colours in the quarters of a picture: red, green / blue, yellow.
rt::Texture quartersTexture() {
    rt::Texture t;
    t.id = 9002;
    t.path = "<test quarters>";
    t.image.width = t.image.height = 8;
    t.image.rgba.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool right = x >= 4, bottom = y >= 4;
            std::uint8_t* p = t.image.pixel(x, y);
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom && !right ? 255 : 0;
            p[3] = 255;
        }
    return t;
}

TEST_F(SdlRendererTest, TheOverlayIsDrawnInWindowPixelsWithItsPicturesTheRightWayUp) {
    const rt::Texture quarters = quartersTexture();
    SdlRenderer renderer(m_sdl, m_log);
    rt::RenderList black;
    black.clearColor = {0, 0, 0, 255};
    renderer.draw(black, {kW, kH}, kH);
    std::vector<hosts::OverlayQuad> quads;
    hosts::OverlayQuad whole;
    whole.x = 40;
    whole.y = 40;
    whole.w = whole.h = 80;
    whole.color = {255, 255, 255, 255};
    whole.texture = &quarters;
    quads.push_back(whole);
    hosts::OverlayQuad corner = whole;  // only the yellow quarter, stretched
    corner.x = 160;
    corner.u0 = corner.v0 = 0.5f;
    quads.push_back(corner);
    quads.push_back(hosts::OverlayQuad::solid(40, 160, 80, 80, {255, 255, 255, 128}));
    renderer.drawOverlay(quads);
    rt::Image out;
    ASSERT_TRUE(renderer.readPixels(out));
    const struct {
        int x, y;
        std::uint8_t r, g, b;
    } samples[] = {{60, 60, 255, 0, 0},     {100, 60, 0, 255, 0},   {60, 100, 0, 0, 255},
                   {100, 100, 255, 255, 0}, {180, 60, 255, 255, 0}, {220, 100, 255, 255, 0},
                   {30, 30, 0, 0, 0},       {125, 125, 0, 0, 0}};
    for (const auto& c : samples) {
        const std::uint8_t* p = out.pixel(c.x, c.y);
        EXPECT_NEAR(p[0], c.r, 8) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.g, 8) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], c.b, 8) << c.x << "," << c.y;
    }
    // Half-transparent white over black.
    EXPECT_NEAR(out.pixel(80, 200)[0], 128, 8);
}

// A 4 x 4 picture of distinct opaque texels, with one texel transparent where `hole` is set.
rt::Texture checks(std::uint64_t id, bool hole) {
    rt::Texture t;
    t.id = id;
    t.path = "<test checks>";
    t.image.width = t.image.height = 4;
    for (int i = 0; i < 16; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 16);
        t.image.rgba.insert(t.image.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 128, 255});
    }
    if (hole) t.image.rgba[5 * 4 + 3] = 0;
    return t;
}

// Opaque pictures and pictures shown texel for pixel take shortcuts; the pixels must be those the
// plain blended, filtered drawing gives: the texels themselves where they land on pixels, the
// background through transparency or a lowered opacity, a blend where they land between pixels.
TEST_F(SdlRendererTest, OpaqueAndTexelForPixelPicturesDrawWhatBlendingWould) {
    const rt::Texture solid = checks(9101, false), holed = checks(9102, true);
    SdlRenderer renderer(m_sdl, m_log);
    rt::RenderList list;
    list.clearColor = {200, 0, 0, 255};
    // Corners on whole pixels (design units are pixels here): texel for pixel, then flipped.
    list.add(square(22, 442, 4, {255, 255, 255, 255}, &solid, rt::BlendMode::Normal, false));
    rt::RenderQuad flipped =
        square(32, 442, 4, {255, 255, 255, 255}, &solid, rt::BlendMode::Normal, false);
    std::swap(flipped.uv[0], flipped.uv[1]);
    std::swap(flipped.uv[2], flipped.uv[3]);
    list.add(flipped);
    list.add(square(42, 442, 4, {255, 255, 255, 255}, &holed, rt::BlendMode::Normal, false));
    list.add(square(52, 442, 4, {255, 255, 255, 128}, &solid, rt::BlendMode::Normal, false));
    // Half a pixel off and twice as big: filtered as ever.
    list.add(square(70.5f, 442, 8, {255, 255, 255, 255}, &solid, rt::BlendMode::Normal, false));
    renderer.draw(list, {kW, kH}, kH);
    rt::Image out;
    ASSERT_TRUE(renderer.readPixels(out));

    auto texel = [&](int tx, int ty) { return solid.image.pixel(tx, ty); };
    // Output row 36 is the texture's top row (v = 0 at the top).
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(out.pixel(20 + x, 36 + y)[0], texel(x, y)[0]) << x << "," << y;
            EXPECT_EQ(out.pixel(30 + x, 36 + y)[0], texel(3 - x, y)[0]) << x << "," << y;
        }
    }
    EXPECT_EQ(out.pixel(41, 37)[0], 200) << "the background through the transparent texel";
    EXPECT_EQ(out.pixel(41, 37)[1], 0);
    EXPECT_EQ(out.pixel(42, 37)[0], texel(2, 1)[0]);
    EXPECT_NEAR(out.pixel(50, 36)[0], (200 + texel(0, 0)[0]) / 2, 2) << "half opacity";
    // Each pixel of the enlarged picture mixes neighbouring texels: none is a texel as it is.
    const std::uint8_t* between = out.pixel(67, 39);
    EXPECT_NE(between[0], texel(0, 1)[0]);
    EXPECT_NE(between[0], texel(1, 1)[0]);

    using M = SdlRenderer::Mapping;
    const struct {
        const char* name;
        rt::RenderQuad quad;
        M mapping;
        bool expected;
    } cases[] = {
        {"one to one", square(22, 442, 4, {}, &solid, rt::BlendMode::Normal, false), M{1, 1, kH},
         true},
        {"flipped", flipped, M{1, 1, kH}, true},
        {"half a pixel off", square(22.5f, 442, 4, {}, &solid, rt::BlendMode::Normal, false),
         M{1, 1, kH}, false},
        {"stretched by the window", square(22, 442, 4, {}, &solid, rt::BlendMode::Normal, false),
         M{0.875f, 1, kH}, false},
        {"untextured", square(22, 442, 4, {}, nullptr, rt::BlendMode::Normal, false), M{1, 1, kH},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlRenderer::texelForPixel(c.quad, c.mapping), c.expected) << c.name;
}

}  // namespace
