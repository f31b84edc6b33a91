/*
 * Draws the same render lists through the GLES renderer and the software rasterizer and requires
 * nearly identical pixels. EglTarget provides the GL context and framebuffer, the test fixture
 * opens it before building the renderer, and draw() and rasterize() each return an image with its
 * top row first for compare() to measure. The overlay has no rasterizer counterpart here, so its
 * test samples chosen pixels against known colours. Where no suitable GL context can be had, the
 * tests are skipped rather than failed.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FixtureApp.h"
#include "GlesRenderer.h"
#include "HeadlessHost.h"
#include "runtime/render/Rasterizer.h"

std::unique_ptr<rt::Application> rt::createApplication() {
    return std::make_unique<fixture::FixtureApp>();
}

namespace {

// The same numbers are passed as the logical size when drawing, so one unit of a render list
// covers one pixel.
constexpr int kW = 640, kH = 960;

// A GLES 2 context with no window (Mesa's surfaceless platform) drawing into a 640 x 960
// framebuffer object.
class EglTarget {
public:
    // Works in stages and returns false with a reason at the first that fails. Whatever was
    // created by then stays in the members for the destructor to release.
    bool open(std::string& why) {
        // This is an extension entry point, so it is looked up at run time. If it is absent,
        // m_display stays EGL_NO_DISPLAY and the next check reports it.
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getDisplay != nullptr)
            m_display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) {
            why = "no surfaceless EGL display";
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        // The default surface type is a window, which a surfaceless display has none of.
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig can succeed while matching nothing, so the count has to be tested as
        // well as the result.
        if (!eglChooseConfig(m_display, attrs, &config, 1, &count) || count == 0) {
            why = "no GLES 2 configuration";
            return false;
        }
        // Without this attribute EGL would create a version 1 context, which has no shaders.
        const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttrs);
        if (m_context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            why = "cannot make a GLES 2 context current without a surface";
            return false;
        }
        glGenTextures(1, &m_colour);
        glBindTexture(GL_TEXTURE_2D, m_colour);
        // The null pointer allocates storage without filling it, so the pixels are undefined until
        // something is drawn.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_fbo);
        // The framebuffer is left bound when open() returns. read() binds nothing itself and takes
        // its pixels from whatever is bound.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            why = "the framebuffer is incomplete";
            return false;
        }
        return true;
    }
    // Order matters: deleting GL objects needs the context current, so they go before it is
    // released and destroyed, and the display is terminated last.
    ~EglTarget() {
        if (m_display == EGL_NO_DISPLAY) return;
        if (m_context != EGL_NO_CONTEXT) {
            glDeleteFramebuffers(1, &m_fbo);
            glDeleteTextures(1, &m_colour);
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        eglTerminate(m_display);
    }
    // Rows from the top, as the rasterizer's image has them.
    rt::Image read() const {
        rt::Image image;
        image.width = kW;
        image.height = kH;
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(kW) * kH * 4);
        // GL returns the bottom row first. A row is 640 * 4 = 2560 bytes, a multiple of the
        // default pack alignment of 4, so there is no padding between rows.
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.rgba.resize(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(kW) * 4;
        // Turns the image over: output row 0 comes from GL row 959, and row 959 from GL row 0.
        for (int y = 0; y < kH; ++y)
            std::copy_n(bottomUp.data() + (kH - 1 - y) * row, row, image.rgba.data() + y * row);
        return image;
    }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_fbo = 0, m_colour = 0;
};

struct Difference {
    double within = 0;  // share of pixels whose channels all differ by at most the tolerance
    // Largest difference of a single red, green or blue value over the whole image, kept to make a
    // failure message useful.
    int worst = 0;
};

// A pixel is judged by its worst colour channel; alpha is left out. The loop is sized by the first
// image alone, so it must not be empty and the second must be at least as large.
Difference compare(const rt::Image& a, const rt::Image& b, int tolerance) {
    Difference d;
    std::size_t close = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int m = 0;
        for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.worst = std::max(d.worst, m);
        if (m <= tolerance) ++close;
    }
    // For 640 x 960 there are 614400 pixels, so the 0.999 the tests ask for lets at most 614 of
    // them exceed the tolerance.
    d.within = static_cast<double>(close) / (a.rgba.size() / 4);
    return d;
}

rt::Image rasterize(const rt::RenderList& list) {
    rt::Image image;
    image.width = kW;
    image.height = kH;
    // The rasterizer draws into an image the caller has already sized, so the buffer is allocated
    // and zeroed first.
    image.rgba.assign(static_cast<std::size_t>(kW) * kH * 4, 0);
    rt::Rasterizer rasterizer;
    rasterizer.draw(list, image, {640, 960});
    return image;
}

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
