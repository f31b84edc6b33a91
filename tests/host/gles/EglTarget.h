/*
 * A test opens the target first, which leaves a GL context current and a framebuffer bound, so a
 * renderer created afterwards draws there without knowing it is offscreen. The pixels are then
 * read back into an image with the same size and row order as the one the software rasterizer
 * fills from the same render list. Comparing the two gives a share of matching pixels and a worst
 * case, which tests hold against their own limits.
 */
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/render/Image.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/render/RenderList.h"
#include "runtime/services/Log.h"

// What the GL renderer's checks share: a context without a window and the comparison with the
// software rasterizer.
namespace glestest {

constexpr int kW = 640, kH = 960;

// A GLES 2 context with no window (Mesa's surfaceless platform) drawing into a 640 x 960
// framebuffer object.
class EglTarget {
public:
    // On failure `why` names the step that stopped, which the fixtures print when they skip the
    // test. Whatever was made by then stays in the members for the destructor to release.
    bool open(std::string& why) {
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Without the extension's entry point the display stays EGL_NO_DISPLAY, so the next check
        // reports both failures alike.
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
        // eglChooseConfig succeeds even when nothing matches, so the count has to be checked too.
        if (!eglChooseConfig(m_display, attrs, &config, 1, &count) || count == 0) {
            why = "no GLES 2 configuration";
            return false;
        }
        const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttrs);
        if (m_context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            why = "cannot make a GLES 2 context current without a surface";
            return false;
        }
        glGenTextures(1, &m_colour);
        glBindTexture(GL_TEXTURE_2D, m_colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_fbo);
        // Stays bound after open() returns: with no surface there is no default framebuffer to
        // draw into, and read() takes its pixels from whichever framebuffer is bound.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            why = "the framebuffer is incomplete";
            return false;
        }
        return true;
    }
    // The GL objects go while their context is still current, then the context, then the display.
    // A renderer using this context has to be destroyed earlier, hence a fixture declares its
    // target before its renderer.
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
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.rgba.resize(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(kW) * 4;
        // GL returns the bottom row first, so image row 0 comes from row 959 of the buffer and row
        // 959 from row 0.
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
    int worst = 0;
};

// Both images must have the same size and not be empty. Alpha is ignored. With a tolerance of 6,
// channel differences of 3, 7 and 2 make the pixel count as 7, so it is not close.
inline Difference compare(const rt::Image& a, const rt::Image& b, int tolerance) {
    Difference d;
    std::size_t close = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int m = 0;
        for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.worst = std::max(d.worst, m);
        if (m <= tolerance) ++close;
    }
    // Of the 614400 pixels in a 640 x 960 frame, a limit of more than 0.999 lets 614 stray.
    d.within = static_cast<double>(close) / (a.rgba.size() / 4);
    return d;
}

inline rt::Image rasterize(const rt::RenderList& list) {
    rt::Image image;
    image.width = kW;
    image.height = kH;
    image.rgba.assign(static_cast<std::size_t>(kW) * kH * 4, 0);
    rt::Rasterizer rasterizer;
    rasterizer.draw(list, image, {640, 960});
    return image;
}

// Keeps what the renderer says, for the checks of its fallbacks.
class CollectingLog : public rt::Log {
public:
    void write(rt::LogLevel, const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

}  // namespace glestest
