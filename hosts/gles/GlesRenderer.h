#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/base/Geometry.h"
#include "runtime/render/RenderList.h"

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
class GlesRenderer {
public:
    GlesRenderer();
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

private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    unsigned textureFor(const rt::Texture* texture);
    void flush(unsigned texture, rt::BlendMode blend);
    void build();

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
};

}  // namespace gles
