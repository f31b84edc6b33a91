#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "EglTarget.h"
#include "FixtureApp.h"
#include "GlesRenderer.h"
#include "HeadlessHost.h"

std::unique_ptr<rt::Application> rt::createApplication() {
    return std::make_unique<fixture::FixtureApp>();
}

namespace {

using namespace glestest;

class GlesRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A skip in SetUp returns at once and keeps the test body from running, so m_gl is never
        // used while null. The renderer is built only after a context is current.
        if (!m_target.open(why)) GTEST_SKIP() << "no GL to test here: " << why;
        m_gl = std::make_unique<gles::GlesRenderer>();
        ASSERT_TRUE(m_gl->ok()) << m_gl->error();
    }
    rt::Image draw(const rt::RenderList& list) {
        m_gl->draw(list, {640, 960}, kW, kH, kH);
        glFinish();
        return m_target.read();
    }

    // Declared before m_gl on purpose or not, this order must stay: members are destroyed in
    // reverse, so the renderer goes while the context still exists.
    EglTarget m_target;
    std::unique_ptr<gles::GlesRenderer> m_gl;
};

// The fixture's screens (pictures scaled and turned, a solid square, a menu button) drawn both
// ways, at a few moments of their motions.
TEST_F(GlesRendererTest, DrawsTheFixtureScreensAsTheRasterizerDoes) {
    headless::HostOptions options;
    options.assetsDir = FIXTURE_ASSETS;
    headless::HeadlessHost host(options);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    // Steps 0 and 1 show the first screen at 0.37 and 0.74 seconds. The tap comes before the third
    // advance, so steps 2 and 3 compare what follows it.
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (step == 2) host.tap(320, 300);  // to the play screen
        host.advance(0.37);
        host.core().render();
        const rt::RenderList& list = host.director().renderList();
        // Both renderers get the same list from one render() call, so any difference comes from
        // the drawing and not from the animation.
        const Difference d = compare(draw(list), rasterize(list), 6);
        EXPECT_GT(d.within, 0.999) << "worst difference " << d.worst;
    }
}

// Half-transparent, tinted and additive quads over a picture: the blending both ways.
TEST_F(GlesRendererTest, BlendsOpacityTintAndAdditiveLightAsTheRasterizerDoes) {
    rt::Texture picture;
    picture.id = 424242;
    picture.image.width = 4;
    picture.image.height = 4;
    // Alpha climbs from 0 to 255 in steps of 17 while green and blue stay fixed, so the colours
    // are not premultiplied and every pixel tests a different opacity.
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t a = static_cast<std::uint8_t>(i * 17);
        picture.image.rgba.insert(picture.image.rgba.end(),
                                  {static_cast<std::uint8_t>(i * 16), 90, 200, a});
    }
    rt::RenderList list;
    list.clearColor = {30, 60, 90, 255};
    // Corners go round the rectangle from its low x, low y corner. The v coordinate runs against
    // y, with v 1 at the low edge and v 0 at the high one.
    auto quad = [&](float x, float y, float w, float h, const rt::Texture* t, rt::Color4B c,
                    rt::BlendMode b) {
        rt::RenderQuad q;
        q.texture = t;
        q.pos[0] = {x, y};
        q.pos[1] = {x + w, y};
        q.pos[2] = {x + w, y + h};
        q.pos[3] = {x, y + h};
        q.uv[0] = {0, 1};
        q.uv[1] = {1, 1};
        q.uv[2] = {1, 0};
        q.uv[3] = {0, 0};
        q.color = c;
        q.blend = b;
        list.add(q);
    };
    // The order counts, since each quad blends with what is already there. The additive picture
    // overlaps the red square from 200 to 400 on both axes, and the green one overlaps that
    // picture in turn.
    quad(40, 40, 560, 880, &picture, {255, 255, 255, 255}, rt::BlendMode::Normal);
    quad(100, 100, 300, 300, nullptr, {255, 0, 0, 128}, rt::BlendMode::Normal);
    quad(200, 200, 300, 500, &picture, {255, 200, 100, 200}, rt::BlendMode::Additive);
    quad(320, 600, 200, 200, nullptr, {0, 255, 0, 90}, rt::BlendMode::Additive);
    const Difference d = compare(draw(list), rasterize(list), 6);
    EXPECT_GT(d.within, 0.999) << "worst difference " << d.worst;
}

// A view so wide that its particles' offscreen picture would pass the largest texture the GL
// makes: the particles are drawn at full resolution instead, exactly as if they were not soft,
// and the log says so once, not once a frame.
TEST_F(GlesRendererTest, ParticlesFallBackToFullResolutionWhenNoOffscreenPictureCanBeMade) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    rt::Texture puff;
    puff.id = 5150;
    puff.image.width = puff.image.height = 16;
    for (int i = 0; i < 256; ++i) {
        const float dx = static_cast<float>(i % 16) - 7.5f, dy = static_cast<float>(i / 16) - 7.5f;
        const auto a = static_cast<std::uint8_t>(std::max(0.0f, 255 - 32 * std::hypot(dx, dy)));
        puff.image.rgba.insert(puff.image.rgba.end(), {255, 255, 255, a});
    }
    auto puffs = [&](bool soft) {
        rt::RenderList list;
        list.clearColor = {20, 40, 60, 255};
        for (int i = 0; i < 40; ++i) {
            rt::RenderQuad q;
            q.texture = &puff;
            const float x = 20 + 3.0f * static_cast<float>(i),
                        y = 100 + 10.0f * static_cast<float>(i);
            q.pos[0] = {x, y};
            q.pos[1] = {x + 200, y};
            q.pos[2] = {x + 200, y + 200};
            q.pos[3] = {x, y + 200};
            q.uv[0] = {0, 1};
            q.uv[1] = {1, 1};
            q.uv[2] = {1, 0};
            q.uv[3] = {0, 0};
            q.color = {static_cast<std::uint8_t>(100 + 3 * i), 120, 200, 160};
            q.blend = i % 3 == 0 ? rt::BlendMode::Additive : rt::BlendMode::Normal;
            q.soft = soft;
            list.add(q);
        }
        return list;
    };
    const gles::ViewArea tooWide{0, 0, (largest + 1) * 6, kH};
    CollectingLog log;
    gles::GlesRenderer gl(&log);
    gl.draw(puffs(false), {640, 960}, kW, kH, tooWide, {0, 0, 0, 255});
    glFinish();
    const rt::Image direct = m_target.read();
    for (int frame = 0; frame < 2; ++frame) {
        gl.draw(puffs(true), {640, 960}, kW, kH, tooWide, {0, 0, 0, 255});
        glFinish();
        EXPECT_EQ(gl.largestSoftDivisor(), 1);
        EXPECT_TRUE(m_target.read().rgba == direct.rgba) << "frame " << frame;
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("full resolution"), std::string::npos) << log.lines[0];
    // The same puffs in an ordinary view do go through the pass: the case above is the fallback.
    gles::GlesRenderer fresh(&log);
    fresh.draw(puffs(true), {640, 960}, kW, kH, kH);
    EXPECT_GT(fresh.largestSoftDivisor(), 1);
}

// The host's overlay in view pixels (y down) over the game: the picture's top at the quad's
// top, a part of it stretched over a whole quad, and half-transparent colour blended over.
TEST_F(GlesRendererTest, DrawsTheOverlayInViewPixelsWithItsPicturesTheRightWayUp) {
    // Red, green / blue, yellow in the picture's quarters.
    rt::Texture quarters;
    quarters.id = 9102;
    quarters.path = "<test quarters>";
    quarters.image.width = quarters.image.height = 8;
    quarters.image.rgba.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Red is on where both flags agree: top left is red alone, and bottom right adds green
            // to make yellow. Top right has only green, bottom left only blue.
            const bool right = x >= 4, bottom = y >= 4;
            std::uint8_t* p = quarters.image.pixel(x, y);
            p[0] = right == bottom ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = bottom && !right ? 255 : 0;
            p[3] = 255;
        }
    rt::RenderList black;
    black.clearColor = {0, 0, 0, 255};
    // Clears the target to black first, giving the overlay a known background to blend with.
    m_gl->draw(black, {640, 960}, kW, kH, kH);
    gles::ViewQuad whole;
    whole.x = whole.y = 40;
    whole.w = whole.h = 80;
    whole.color = {255, 255, 255, 255};
    whole.texture = &quarters;
    gles::ViewQuad part = whole;  // only the yellow quarter
    part.x = 160;
    // Half of 8 pixels is 4, where the right and bottom quarters begin. Position, size and colour
    // otherwise carry over from the copied quad.
    part.u0 = part.v0 = 0.5f;
    gles::ViewQuad veil;
    veil.x = 40;
    veil.y = 160;
    veil.w = veil.h = 80;
    // White at alpha 128 over black gives 255 * 128 / 255 = 128 in each channel, the grey expected
    // at (80, 200).
    veil.color = {255, 255, 255, 128};
    m_gl->drawOverlay({whole, part, veil}, kW, kH);
    glFinish();
    const rt::Image out = m_target.read();
    // Points lie well inside the quarters, away from filtered edges. (60, 60) is 20 of 80 pixels
    // into the first quad, so picture pixel 2 of 8: red, or blue if drawn upside down. (180, 60)
    // would be red if the second quad showed the whole picture, and (30, 30) checks that nothing
    // spills outside.
    const struct {
        int x, y;
        int r, g, b;
    } samples[] = {{60, 60, 255, 0, 0},     {100, 60, 0, 255, 0},    {60, 100, 0, 0, 255},
                   {100, 100, 255, 255, 0}, {180, 60, 255, 255, 0},  {220, 100, 255, 255, 0},
                   {30, 30, 0, 0, 0},       {80, 200, 128, 128, 128}};
    for (const auto& c : samples) {
        const std::uint8_t* p = out.pixel(c.x, c.y);
        EXPECT_NEAR(p[0], c.r, 8) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.g, 8) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], c.b, 8) << c.x << "," << c.y;
    }
}

}  // namespace
