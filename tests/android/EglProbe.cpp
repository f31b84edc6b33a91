// A GL context for the JVM tests, as GLSurfaceView would make one on a phone: an EGL pbuffer of
// the surface's size made current on the calling (renderer) thread, through Mesa's surfaceless
// platform, so no window or display server is needed. The game library draws into whatever
// context is current; these calls make, replace (a lost context) and read it.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <jni.h>

#include <string>
#include <vector>

namespace {

EGLDisplay g_display = EGL_NO_DISPLAY;
EGLConfig g_config = nullptr;
EGLContext g_context = EGL_NO_CONTEXT;
EGLSurface g_surface = EGL_NO_SURFACE;
int g_height = 0;

void drop() {
    if (g_display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_surface != EGL_NO_SURFACE) eglDestroySurface(g_display, g_surface);
    if (g_context != EGL_NO_CONTEXT) eglDestroyContext(g_display, g_context);
    g_surface = EGL_NO_SURFACE;
    g_context = EGL_NO_CONTEXT;
}

std::string make(int width, int height) {
    const EGLint surfaceAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    g_surface = eglCreatePbufferSurface(g_display, g_config, surfaceAttrs);
    if (g_surface == EGL_NO_SURFACE) return "no pbuffer of that size";
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    g_context = eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, contextAttrs);
    if (g_context == EGL_NO_CONTEXT) return "no GLES 2 context";
    if (!eglMakeCurrent(g_display, g_surface, g_surface, g_context))
        return "cannot make it current";
    g_height = height;
    return {};
}

std::string open(int width, int height) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay != nullptr)
        g_display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, nullptr, nullptr))
        return "no surfaceless EGL display";
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_ES2_BIT,
                            EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(g_display, attrs, &g_config, 1, &count) || count == 0)
        return "no GLES 2 pbuffer configuration";
    return make(width, height);
}

jstring result(JNIEnv* env, const std::string& why) {
    return why.empty() ? nullptr : env->NewStringUTF(why.c_str());
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_quellmoor_runtime_EglSurface_open(JNIEnv* env, jclass, jint w,
                                                                     jint h) {
    return result(env, open(w, h));
}

// The old context and its surface are destroyed, so every GL name made in them is gone.
JNIEXPORT jstring JNICALL Java_com_quellmoor_runtime_EglSurface_renew(JNIEnv* env, jclass, jint w,
                                                                      jint h) {
    if (g_display == EGL_NO_DISPLAY) return result(env, "not open");
    drop();
    return result(env, make(w, h));
}

// A new size on the same context, as GLSurfaceView's surface takes on rotation.
JNIEXPORT jstring JNICALL Java_com_quellmoor_runtime_EglSurface_resize(JNIEnv* env, jclass, jint w,
                                                                       jint h) {
    if (g_context == EGL_NO_CONTEXT) return result(env, "not open");
    const EGLint surfaceAttrs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    EGLSurface next = eglCreatePbufferSurface(g_display, g_config, surfaceAttrs);
    if (next == EGL_NO_SURFACE) return result(env, "no pbuffer of that size");
    if (!eglMakeCurrent(g_display, next, next, g_context))
        return result(env, "cannot make it current");
    eglDestroySurface(g_display, g_surface);
    g_surface = next;
    g_height = h;
    return nullptr;
}

// RGBA rows from the top of the surface, as a screenshot has them.
JNIEXPORT jbyteArray JNICALL Java_com_quellmoor_runtime_EglSurface_read(JNIEnv* env, jclass, jint x,
                                                                        jint y, jint w, jint h) {
    glFinish();
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, g_height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    jbyteArray out = env->NewByteArray(static_cast<jsize>(bottomUp.size()));
    if (out == nullptr) return nullptr;
    for (int r = 0; r < h; ++r)
        env->SetByteArrayRegion(
            out, static_cast<jsize>(static_cast<std::size_t>(r) * row), static_cast<jsize>(row),
            reinterpret_cast<const jbyte*>(bottomUp.data() + (h - 1 - r) * row));
    return out;
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_EglSurface_close(JNIEnv*, jclass) {
    drop();
    if (g_display != EGL_NO_DISPLAY) eglTerminate(g_display);
    g_display = EGL_NO_DISPLAY;
}

}  // extern "C"
