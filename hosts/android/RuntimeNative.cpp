// The native methods of com.quellmoor.runtime.RuntimeNative and the library's load hook.
#include <jni.h>

#include <memory>
#include <string>

#include "AndroidHost.h"
#include "JniEnv.h"

namespace {

// Empty until init has run, and nothing in this code resets it afterwards. Each call that uses the
// host tests it first, so a surface, touch or lifecycle call that arrives before init is dropped
// instead of dereferencing null.
std::unique_ptr<android::AndroidHost> g_host;

// The four touch entry points differ only in the phase they pass. The pointer id and the
// coordinates go through unchanged.
void touch(rt::TouchPhase phase, jint id, jfloat x, jfloat y) {
    if (g_host) g_host->touch(phase, id, x, y);
}

}  // namespace

extern "C" {

// The VM calls this while the library loads. The JavaVM pointer is good for the whole process and
// can be kept, while a JNIEnv belongs to one thread. The returned version must be one the VM
// supports, or loading the library fails.
JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    android::setVm(vm);
    return JNI_VERSION_1_4;
}

// A second init in one process is ignored: there is only ever one game.
JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_init(JNIEnv* env, jclass,
                                                                     jstring assetRoot,
                                                                     jstring storeFile) {
    if (g_host) return;
    // Both strings are converted during this call because a jstring argument is a local reference
    // that ends when the native method returns.
    g_host = std::make_unique<android::AndroidHost>(android::fromJavaString(env, assetRoot),
                                                    android::fromJavaString(env, storeFile));
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_surfaceCreated(JNIEnv*, jclass) {
    if (g_host) g_host->surfaceCreated();
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_surfaceChanged(JNIEnv*, jclass,
                                                                               jint w, jint h) {
    if (g_host) g_host->surfaceChanged(w, h);
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_insetsChanged(JNIEnv*, jclass,
                                                                              jint left, jint top,
                                                                              jint right,
                                                                              jint bottom) {
    if (g_host) g_host->insetsChanged(left, top, right, bottom);
}

// The frame time is passed on as it came, in nanoseconds. Without a host there is nothing to draw
// and the answer is 0.
JNIEXPORT jint JNICALL Java_com_quellmoor_runtime_RuntimeNative_drawFrame(JNIEnv*, jclass,
                                                                          jlong frameTimeNanos) {
    return g_host ? g_host->drawFrame(frameTimeNanos) : 0;
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_touchDown(JNIEnv*, jclass, jint id,
                                                                          jfloat x, jfloat y) {
    touch(rt::TouchPhase::Began, id, x, y);
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_touchMove(JNIEnv*, jclass, jint id,
                                                                          jfloat x, jfloat y) {
    touch(rt::TouchPhase::Moved, id, x, y);
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_touchUp(JNIEnv*, jclass, jint id,
                                                                        jfloat x, jfloat y) {
    touch(rt::TouchPhase::Ended, id, x, y);
}

// Cancelled is kept apart from Ended so that the host can tell a gesture the system took away from
// a finger that was lifted.
JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_touchCancel(JNIEnv*, jclass,
                                                                            jint id, jfloat x,
                                                                            jfloat y) {
    touch(rt::TouchPhase::Cancelled, id, x, y);
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_backKey(JNIEnv*, jclass) {
    if (g_host) g_host->backKey();
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_pause(JNIEnv*, jclass) {
    if (g_host) g_host->pause();
}

JNIEXPORT void JNICALL Java_com_quellmoor_runtime_RuntimeNative_resume(JNIEnv*, jclass) {
    if (g_host) g_host->resume();
}

// The level is passed on unchanged. The result is a 64-bit jlong, and it is 0 when there is no
// host yet.
JNIEXPORT jlong JNICALL Java_com_quellmoor_runtime_RuntimeNative_trimMemory(JNIEnv*, jclass,
                                                                            jint level) {
    return g_host ? g_host->trimMemory(level) : 0;
}

}  // extern "C"
