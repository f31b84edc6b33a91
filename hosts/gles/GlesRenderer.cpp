/*
 * Draws lists of textured quads through OpenGL ES 2 in batches, with texels and vertex colours
 * premultiplied. draw clears the view, then walks the list run by run: a run goes either straight
 * to the frame through drawQuads, or into a smaller offscreen picture that drawSoftRun stretches
 * over the frame. These paths and drawOverlay collect corners in m_vertices, which flush sends
 * with one texture, one blend mode and whatever u_scale is set at that moment. drawOverlay relies
 * on an earlier draw in the same context, since only draw switches on the vertex arrays. After a
 * lost context, contextRestored builds the GL objects again and textures upload on their next use.
 */
#include "GlesRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/render/FillPolicy.h"
#include "runtime/render/KeptPart.h"
#include "runtime/render/Texture.h"

namespace gles {

namespace {

// Design units scale to clip space in the vertex shader; colours arrive premultiplied.
const char* kVertex =
    "attribute vec2 a_pos;\n"
    "attribute vec2 a_uv;\n"
    "attribute vec4 a_color;\n"
    "uniform vec4 u_scale;\n"
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_uv = a_uv;\n"
    "  v_color = a_color;\n"
    "  gl_Position = vec4(a_pos * u_scale.xy + u_scale.zw, 0.0, 1.0);\n"
    "}\n";
// Texel and vertex colour are both premultiplied, so their plain product is premultiplied too,
// with the two alphas multiplied. The blend functions in flush depend on that.
const char* kFragment =
    "precision mediump float;\n"
    "uniform sampler2D u_tex;\n"
    "varying vec2 v_uv;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }\n";

// A batch is at most this many quads, so its indices fit in 16 bits.
constexpr std::size_t kMaxQuads = 16383;

// Returns 0 when the source does not compile, having deleted the shader; build takes 0 as failure,
// because GL never gives a real shader that name.
unsigned compile(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Scales a colour channel by alpha, rounding to the nearest step: 200 at alpha 128 gives (25600 +
// 127) / 255 = 100. Alpha 255 returns the channel unchanged and alpha 0 gives 0, so the result
// never exceeds the alpha.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127) / 255);
}

}  // namespace

// The GL context has to be current already, because build creates the GL objects right here.
GlesRenderer::GlesRenderer(rt::Log* log) : m_log(log) {
    build();
}

// Deletes by GL name, so the context that owns these objects must still be current.
GlesRenderer::~GlesRenderer() {
    dropSoftTarget();
    for (auto& [id, t] : m_textures) glDeleteTextures(1, &t);
    if (m_white != 0) glDeleteTextures(1, &m_white);
    if (m_buffer != 0) glDeleteBuffers(1, &m_buffer);
    if (m_indexBuffer != 0) glDeleteBuffers(1, &m_indexBuffer);
    if (m_program != 0) glDeleteProgram(m_program);
}

// Creates the objects that last as long as the context: program, buffers, index pattern and white
// texture. On failure it leaves m_program at 0 with the reason in m_error, and creates none of the
// buffers or textures.
void GlesRenderer::build() {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs == 0 || fs == 0) {
        m_error = "the shaders did not compile";
        return;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Once linked, the program no longer needs its shaders; GL keeps attached ones until the
    // program itself is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(p);
        m_error = "the shaders did not link";
        return;
    }
    m_program = p;
    m_posLoc = glGetAttribLocation(p, "a_pos");
    m_uvLoc = glGetAttribLocation(p, "a_uv");
    m_colorLoc = glGetAttribLocation(p, "a_color");
    m_scaleLoc = glGetUniformLocation(p, "u_scale");
    m_texLoc = glGetUniformLocation(p, "u_tex");
    glGenBuffers(1, &m_buffer);
    glGenBuffers(1, &m_indexBuffer);
    // Indices never change: two triangles a quad, for the largest batch.
    m_indices.resize(kMaxQuads * 6);
    for (std::size_t q = 0; q < kMaxQuads; ++q) {
        // Quad q owns corners 4q to 4q + 3: quad 2 gives 8, 9, 10 and 8, 10, 11. The last quad,
        // 16382, ends at index 65531, still within 16 bits.
        const auto b = static_cast<std::uint16_t>(q * 4);
        const std::uint16_t idx[6] = {
            b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
            b, static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)};
        std::copy(idx, idx + 6, m_indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m_indices.size() * sizeof(std::uint16_t)),
                 m_indices.data(), GL_STATIC_DRAW);
    // One opaque white texel lets untextured quads use the same shader: multiplying by it leaves
    // the vertex colour as it is.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_vertices.reserve(4096);
}

// The old names died with the lost context, so they are only forgotten here. Deleting them could
// hit objects of the new context that were given the same numbers. Textures are not uploaded now
// but by textureFor, when a quad next needs them.
void GlesRenderer::contextRestored() {
    m_textures.clear();
    m_program = m_buffer = m_indexBuffer = m_white = 0;
    m_softTexture = m_softFramebuffer = 0;
    m_softW = m_softH = 0;
    m_error = "";
    build();
}

// An id that was never uploaded is ignored. The entry goes together with the GL texture, so that
// textureFor cannot hand out a deleted name.
void GlesRenderer::forget(std::uint64_t textureId) {
    auto found = m_textures.find(textureId);
    if (found == m_textures.end()) return;
    glDeleteTextures(1, &found->second);
    m_textures.erase(found);
}

// Looks the picture up by id and uploads it on first use. A null texture or one without pixels
// gets the white texel, so its quad shows as flat colour. A known id is returned without looking
// at the pixels again, so changed pixels show only after forget. An upload changes the bound
// texture, which does not disturb a batch in progress because flush binds its own.
unsigned GlesRenderer::textureFor(const rt::Texture* texture) {
    if (texture == nullptr || texture->image.rgba.empty()) return m_white;
    auto found = m_textures.find(texture->id);
    if (found != m_textures.end()) return found->second;
    const rt::Image& image = texture->image;
    // Premultiplied once here, so bilinear filtering never bleeds the colour of clear texels.
    m_scratch.resize(image.rgba.size());
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const std::uint8_t a = image.rgba[i + 3];
        m_scratch[i] = premultiply(image.rgba[i], a);
        m_scratch[i + 1] = premultiply(image.rgba[i + 1], a);
        m_scratch[i + 2] = premultiply(image.rgba[i + 2], a);
        m_scratch[i + 3] = a;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 m_scratch.data());
    // Any size (WebGL 1 allows non-power-of-two textures without mipmaps and with clamping).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_textures.emplace(texture->id, t);
    return t;
}

// Sends the collected corners as one draw call and empties m_vertices, so the next batch starts at
// index 0. Since u_scale applies when the call is made and not when corners are added, callers
// flush before they change it.
void GlesRenderer::flush(unsigned texture, rt::BlendMode blend) {
    if (m_vertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Source colours already carry their alpha, hence the factor GL_ONE. Additive quads in the
    // offscreen picture must leave its alpha alone: the later copy dims the frame by that alpha,
    // and added light must not darken what lies beneath.
    if (blend == rt::BlendMode::Normal)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else if (m_offscreen)
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFunc(GL_ONE, GL_ONE);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                 m_vertices.data(), GL_STREAM_DRAW);
    // GL ties each attribute to the array buffer bound at this moment, so m_buffer has to be bound
    // first. Colours are passed as normalized bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(static_cast<GLuint>(m_posLoc), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(static_cast<GLuint>(m_uvLoc), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(static_cast<GLuint>(m_colorLoc), 4, GL_UNSIGNED_BYTE, GL_TRUE,
                          sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    // Four corners make six indices: 8 vertices draw 12 indices, taken from the start of the fixed
    // pattern.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    m_vertices.clear();
}

// Paints bands and strip first, then the list inside `area`, which is given in view pixels from
// the top left. If the program is unusable or a size is not positive, the view is still cleared
// but no quads are drawn.
void GlesRenderer::draw(const rt::RenderList& list, rt::Size design, int viewWidth, int viewHeight,
                        ViewArea area, rt::Color4B bands, int stripHeight) {
    glViewport(0, 0, viewWidth, viewHeight);
    // glClear ignores the viewport but obeys the scissor box, so a leftover scissor would keep
    // part of the view from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bands.r / 255.0f, bands.g / 255.0f, bands.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Black bands have already made the strip black, so the second clear is needed only for other
    // colours. Scissor rows count from the bottom, which puts the strip at row 0.
    if (stripHeight > 0 && !(bands.r == 0 && bands.g == 0 && bands.b == 0)) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, viewWidth, std::min(stripHeight, viewHeight));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    if (!ok() || design.width <= 0 || design.height <= 0 || area.w <= 0 || area.h <= 0) return;
    // Keeps the area inside the view: with a view 720 high and an area at y 20, the height is at
    // most 700. An area of height 650 there then has its GL origin at 720 - 20 - 650 = 50.
    area.h = std::min(area.h, viewHeight - area.y);
    // GL counts rows from the bottom.
    const int glY = viewHeight - area.y - area.h;
    glViewport(area.x, glY, area.w, area.h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x, glY, area.w, area.h);
    const rt::Color4B clear = list.clearColor;
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(m_program);
    // Maps 0 to the design size onto -1 to 1: at a width of 480, x = 240 gives 240 * 2 / 480 - 1 =
    // 0. Design y grows upwards as clip space does, so it needs no flip. The scale is kept because
    // drawSoftRun has to put it back.
    m_designScale = {2.0f / design.width, 2.0f / design.height};
    glUniform4f(m_scaleLoc, m_designScale.x, m_designScale.y, -1.0f, -1.0f);
    glUniform1i(m_texLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnableVertexAttribArray(static_cast<GLuint>(m_posLoc));
    glEnableVertexAttribArray(static_cast<GLuint>(m_uvLoc));
    glEnableVertexAttribArray(static_cast<GLuint>(m_colorLoc));
    glEnable(GL_BLEND);

    // Output pixels per design unit on each axis, plus the design height needed to count rows from
    // the top.
    const rt::OutputMapping mapping{static_cast<float>(area.w) / design.width,
                                    static_cast<float>(area.h) / design.height, design.height};
    const rt::RenderQuad* const first = list.quads().data();
    const rt::RenderQuad* const last = first + list.quads().size();
    m_largestSoftDivisor = 1;
    // Runs are drawn strictly in list order, since blending makes later quads depend on what is
    // already there.
    for (const rt::RenderQuad* at = first; at != last;) {
        const rt::RenderRun run = rt::nextRun(at, last, mapping, area.w, area.h);
        // The order of the tests matters: softTarget runs only for a reduced run, and once it has
        // failed, m_softUnavailable stops further attempts. Either way the run is still drawn, at
        // full resolution.
        if (run.divisor > 1 && !m_softUnavailable && softTarget(run.targetW, run.targetH))
            drawSoftRun(at, run, mapping, area, glY);
        else
            drawQuads(at, run.end);
        // Checked after drawing, so a run whose target has just failed is not counted as reduced.
        if (run.soft && !m_softUnavailable)
            m_largestSoftDivisor = std::max(m_largestSoftDivisor, run.divisor);
        at = run.end;
    }
    glDisable(GL_SCISSOR_TEST);
}

// Batches neighbouring quads without reordering them, under the u_scale, viewport and framebuffer
// the caller has set. It always flushes before returning, so the caller may then change any of
// these.
void GlesRenderer::drawQuads(const rt::RenderQuad* begin, const rt::RenderQuad* end) {
    unsigned batchTexture = 0;
    rt::BlendMode batchBlend = rt::BlendMode::Normal;
    rt::RenderQuad q;
    for (const rt::RenderQuad* listed = begin; listed != end; ++listed) {
        // With alpha 0 the premultiplied colour is 0 too, which changes nothing in either blend
        // mode. keptPart fills q with what is to be drawn, so from here on q is used and not the
        // listed quad.
        if (listed->color.a == 0 || !rt::keptPart(*listed, q)) continue;
        const unsigned t = textureFor(q.texture);
        // The batch ends before the quad that does not fit it. The corner limit keeps indices
        // within the fixed pattern, and the empty test skips the first quad, when there is no
        // batch yet.
        if ((t != batchTexture || q.blend != batchBlend || m_vertices.size() >= kMaxQuads * 4) &&
            !m_vertices.empty())
            flush(batchTexture, batchBlend);
        batchTexture = t;
        batchBlend = q.blend;
        const std::uint8_t a = q.color.a;
        for (int i = 0; i < 4; ++i) {
            m_vertices.push_back({q.pos[i].x, q.pos[i].y, q.uv[i].x, q.uv[i].y,
                                  premultiply(q.color.r, a), premultiply(q.color.g, a),
                                  premultiply(q.color.b, a), a});
        }
    }
    flush(batchTexture, batchBlend);
}

// Zeroing names and size makes a second call harmless and forces softTarget to create a new
// picture.
void GlesRenderer::dropSoftTarget() {
    if (m_softFramebuffer != 0) glDeleteFramebuffers(1, &m_softFramebuffer);
    if (m_softTexture != 0) glDeleteTextures(1, &m_softTexture);
    m_softFramebuffer = m_softTexture = 0;
    m_softW = m_softH = 0;
}

// Makes sure the offscreen picture has exactly this size, as drawSoftRun divides by the run's
// target size to get texture coordinates. A different size replaces the picture; the same size
// reuses it, across frames as well.
bool GlesRenderer::softTarget(int width, int height) {
    if (m_softFramebuffer != 0 && m_softW == width && m_softH == height) return true;
    dropSoftTarget();
    // The frame need not be framebuffer 0, so the current binding is read and put back whatever
    // the outcome.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &m_softTexture);
    glBindTexture(GL_TEXTURE_2D, m_softTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &m_softFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_softFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_softTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The size is recorded only for a complete framebuffer, so a failed one can never match a
    // later request.
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        m_softW = width;
        m_softH = height;
        return true;
    }
    dropSoftTarget();
    m_softUnavailable = true;
    if (m_log != nullptr) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%04x", static_cast<unsigned>(status));
        m_log->info("particles are drawn at full resolution (no offscreen picture of " +
                    std::to_string(width) + " x " + std::to_string(height) +
                    ": framebuffer status " + code + ")");
    }
    return false;
}

// Draws the run into the offscreen picture, then lays that over the frame as one quad. softTarget
// must have succeeded for the run's target size just before. On return the framebuffer, viewport,
// scissor and u_scale are as draw set them, ready for the next run.
void GlesRenderer::drawSoftRun(const rt::RenderQuad* begin, const rt::RenderRun& run,
                               rt::OutputMapping m, ViewArea area, int glY) {
    const int k = run.divisor;
    GLint frame = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, m_softFramebuffer);
    glViewport(0, 0, run.targetW, run.targetH);
    // The scissor box still describes the area on the frame and would cut both the clear and the
    // quads here.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Rows from the area's top, as the run's box counts them: the picture's first row (GL's
    // bottom) is the area's top, so design y runs downwards in clip space.
    const float tw = static_cast<float>(run.targetW), th = static_cast<float>(run.targetH);
    const float kf = static_cast<float>(k);
    // With design height 320, sy 2, divisor 4 and target height 160, design y 320 gives -2 + 2 - 1
    // = -1, the first row, and y 0 gives 1, the last.
    glUniform4f(m_scaleLoc, 2 * m.sx / (kf * tw), -2 * m.sy / (kf * th), -1.0f,
                2 * m.designHeight * m.sy / (kf * th) - 1);
    // Normal blending into transparent black leaves colour times alpha with the alpha of "over";
    // additive blending adds colour times alpha and keeps the alpha. Either way the picture is
    // premultiplied, and the one copy over the frame equals drawing each quad there in turn.
    m_offscreen = true;
    // flush reads m_offscreen, and drawQuads sends its last batch before it returns, so the flag
    // covers exactly this run's draw calls.
    drawQuads(begin, run.end);
    m_offscreen = false;

    // The frame must be bound again before the copy: a picture cannot be sampled while it is also
    // being drawn into.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame));
    glViewport(area.x, glY, area.w, area.h);
    glEnable(GL_SCISSOR_TEST);
    // An empty box has nothing to copy, but the state around this block is still restored.
    if (!run.empty()) {
        // The area's pixels, y down from its top, to clip space.
        glUniform4f(m_scaleLoc, 2.0f / static_cast<float>(area.w),
                    -2.0f / static_cast<float>(area.h), -1.0f, 1.0f);
        // The box is in offscreen pixels: multiplied by the divisor it gives area pixels, divided
        // by the target size texture coordinates. With divisor 4 and target width 200, x0 = 10
        // lands on pixel 40 at u = 0.05.
        const float x0 = static_cast<float>(run.x0 * k), x1 = static_cast<float>(run.x1 * k);
        const float y0 = static_cast<float>(run.y0 * k), y1 = static_cast<float>(run.y1 * k);
        const float u0 = static_cast<float>(run.x0) / tw, u1 = static_cast<float>(run.x1) / tw;
        const float v0 = static_cast<float>(run.y0) / th, v1 = static_cast<float>(run.y1) / th;
        // Corners in the order the game's quads use, so the same indices draw them.
        m_vertices.push_back({x0, y1, u0, v1, 255, 255, 255, 255});
        m_vertices.push_back({x1, y1, u1, v1, 255, 255, 255, 255});
        m_vertices.push_back({x1, y0, u1, v0, 255, 255, 255, 255});
        m_vertices.push_back({x0, y0, u0, v0, 255, 255, 255, 255});
        // The picture is already premultiplied, so Normal blending is right even for a run of
        // additive quads. Their untouched alpha of 0 leaves the frame at full strength and simply
        // adds the colour.
        flush(m_softTexture, rt::BlendMode::Normal);
    }
    // Later runs go through drawQuads, which expects the design scale.
    glUniform4f(m_scaleLoc, m_designScale.x, m_designScale.y, -1.0f, -1.0f);
}

// Draws quads given in view pixels over the finished frame, sharing the texture cache and the
// index pattern with the game's quads. Later quads cover earlier ones, and blending is always
// Normal.
void GlesRenderer::drawOverlay(const std::vector<ViewQuad>& quads, int viewWidth, int viewHeight) {
    if (!ok() || quads.empty() || viewWidth <= 0 || viewHeight <= 0) return;
    // draw leaves the viewport on its area, while the overlay may cover the whole view, bands and
    // strip included.
    glViewport(0, 0, viewWidth, viewHeight);
    glUseProgram(m_program);
    // View pixels, y down, to clip space.
    glUniform4f(m_scaleLoc, 2.0f / static_cast<float>(viewWidth),
                -2.0f / static_cast<float>(viewHeight), -1.0f, 1.0f);
    glEnable(GL_BLEND);
    unsigned batchTexture = 0;
    for (const ViewQuad& q : quads) {
        const unsigned t = textureFor(q.texture);
        // Blend mode never varies here, so only a new texture or a full batch ends the current
        // one.
        if ((t != batchTexture || m_vertices.size() >= kMaxQuads * 4) && !m_vertices.empty())
            flush(batchTexture, rt::BlendMode::Normal);
        batchTexture = t;
        const float x0 = q.x, y0 = q.y, x1 = q.x + q.w, y1 = q.y + q.h;
        const std::uint8_t a = q.color.a;
        const std::uint8_t cr = premultiply(q.color.r, a), cg = premultiply(q.color.g, a),
                           cb = premultiply(q.color.b, a);
        // Corners in the order the game's quads use, so the same indices draw them.
        m_vertices.push_back({x0, y1, q.u0, q.v1, cr, cg, cb, a});
        m_vertices.push_back({x1, y1, q.u1, q.v1, cr, cg, cb, a});
        m_vertices.push_back({x1, y0, q.u1, q.v0, cr, cg, cb, a});
        m_vertices.push_back({x0, y0, q.u0, q.v0, cr, cg, cb, a});
    }
    flush(batchTexture, rt::BlendMode::Normal);
}

}  // namespace gles
