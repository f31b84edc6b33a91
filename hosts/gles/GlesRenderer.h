#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/base/Geometry.h"
#include "runtime/render/FillPolicy.h"
#include "runtime/render/RenderList.h"
#include "runtime/services/Log.h"

namespace gles {

// Where the design area sits in the view, in pixels (origin top-left).
struct ViewArea {
    int x = 0, y = 0, w = 0, h = 0;
};

// A quad in view pixels (origin top-left), drawn over the game: the host's own stand-ins and
// dialogs. A solid colour, or the part (u0, v0)-(u1, v1) of a texture tinted by the colour.
struct ViewQuad {
    float x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;
    const rt::Texture* texture = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Draws a render list with OpenGL ES 2 (WebGL 1 in the browser, GLES on Android, Mesa's
// surfaceless EGL in checks): quads batched while texture and blend mode stay the same, textures
// uploaded once with premultiplied alpha and kept by id until forget(), normal blending as
// ONE / ONE_MINUS_SRC_ALPHA and additive as ONE / ONE. Needs a current context; every call must
// come from the thread that owns it.
//
// Fill is what a phone's GPU runs short of, and soft quads (particles) are where it goes: a run
// of them is drawn into a framebuffer object a divisor smaller across (rt::nextRun, the rule
// the desktop renderer follows too), premultiplied, and copied over the frame in one stretched
// quad. The offscreen picture is an RGBA8 texture of any size with linear filtering, clamping
// and no mipmaps, which WebGL 1 allows; the copy is a quad, not a blit, which it lacks. Where no
// framebuffer can be made, soft runs are drawn at full resolution, said once in the log.
class GlesRenderer {
public:
    // `log` (may be null) hears the one line about falling back to full resolution.
    explicit GlesRenderer(rt::Log* log = nullptr);
    ~GlesRenderer();
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // False when the shaders would not build (the reason is in error()).
    bool ok() const { return m_program != 0; }
    const char* error() const { return m_error; }

    // Clears the view to black, then draws the list stretched over the top `areaHeight` pixels
    // of a `viewWidth` x `viewHeight` view (the rest is the host's strip).
    void draw(const rt::RenderList& list, rt::Size design, int viewWidth, int viewHeight,
              int areaHeight) {
        draw(list, design, viewWidth, viewHeight, {0, 0, viewWidth, areaHeight}, {0, 0, 0, 255});
    }
    // Fills the view above the bottom `stripHeight` pixels with `bands` and the strip with black,
    // then draws the list stretched over `area`.
    void draw(const rt::RenderList& list, rt::Size design, int viewWidth, int viewHeight,
              ViewArea area, rt::Color4B bands, int stripHeight = 0);
    // Quads over everything, in view pixels, with normal blending.
    void drawOverlay(const std::vector<ViewQuad>& quads, int viewWidth, int viewHeight);
    void forget(std::uint64_t textureId);
    // After a lost context every GL name is gone: the program, the buffers and every texture are
    // made again in the context now current, the textures from the pixels as they are drawn.
    void contextRestored();

    std::size_t uploadedTextures() const { return m_textures.size(); }
    // The largest divisor a soft run of the last frame was drawn with (1: every one drawn
    // directly); for tests and benchmarks.
    int largestSoftDivisor() const { return m_largestSoftDivisor; }

private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    unsigned textureFor(const rt::Texture* texture);
    void flush(unsigned texture, rt::BlendMode blend);
    void build();
    void drawQuads(const rt::RenderQuad* begin, const rt::RenderQuad* end);
    void drawSoftRun(const rt::RenderQuad* begin, const rt::RenderRun& run, rt::OutputMapping m,
                     ViewArea area, int glY);
    // The offscreen picture of soft runs, made or resized to width x height; false when the
    // context cannot make one (then soft runs are drawn directly from here on).
    bool softTarget(int width, int height);
    void dropSoftTarget();

    unsigned m_program = 0;
    unsigned m_buffer = 0;
    unsigned m_indexBuffer = 0;
    unsigned m_white = 0;
    int m_posLoc = -1, m_uvLoc = -1, m_colorLoc = -1, m_scaleLoc = -1, m_texLoc = -1;
    const char* m_error = "";
    std::unordered_map<std::uint64_t, unsigned> m_textures;
    std::vector<Vertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<std::uint8_t> m_scratch;
    rt::Log* m_log = nullptr;
    unsigned m_softTexture = 0, m_softFramebuffer = 0;
    int m_softW = 0, m_softH = 0;
    bool m_softUnavailable = false;
    // Drawing into the offscreen picture: additive quads keep its alpha there (see drawSoftRun).
    bool m_offscreen = false;
    rt::Vec2 m_designScale;  // design units to clip space, for the frame's own quads
    int m_largestSoftDivisor = 1;
};

}  // namespace gles
