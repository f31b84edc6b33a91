// Drives the JNI host bridge directly, so tests in the JVM can make thousands of host calls in
// one native frame (where leaked local references would pile up) and from a thread the VM did
// not start.
#include <jni.h>
#include <jvmti.h>

#include <string>
#include <thread>

#include "JniEnv.h"
#include "JniHostMethods.h"
#include "runtime/services/StderrLog.h"

namespace {

int callMany(int count, const std::string& cls, const std::string& method, const std::string& arg) {
    rt::StderrLog log;
    android::JniHostMethods host(log);
    int made = 0;
    for (int i = 0; i < count; ++i)
        if (host.callStaticVoid(cls, method, "(Ljava/lang/String;)V", arg)) ++made;
    JNIEnv* env = android::currentEnv();
    // A call must never leave an exception behind for the caller to trip over.
    if (env != nullptr && env->ExceptionCheck()) return -1;
    return made;
}

jint JNICALL countJniLocals(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong,
                            jlong, jlong, jlong*, jlong*, jint, void* data) {
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) ++*static_cast<long*>(data);
    // Roots are all we count; do not walk into the objects.
    return 0;
}

// The VM's count of live JNI local references, over every thread: the tool interface reports
// each one as a heap root while it follows references from the roots.
long liveLocalRefs() {
    jvmtiEnv* ti = nullptr;
    if (android::vm()->GetEnv(reinterpret_cast<void**>(&ti), JVMTI_VERSION_1_2) != JNI_OK)
        return -1;
    jvmtiCapabilities caps{};
    caps.can_tag_objects = 1;
    if (ti->AddCapabilities(&caps) != JVMTI_ERROR_NONE) return -1;
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = countJniLocals;
    long count = 0;
    if (ti->FollowReferences(0, nullptr, nullptr, &callbacks, &count) != JVMTI_ERROR_NONE)
        count = -1;
    ti->DisposeEnvironment();
    return count;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    android::setVm(vm);
    return JNI_VERSION_1_4;
}

JNIEXPORT jint JNICALL Java_com_quellmoor_runtime_BridgeProbe_callHost(JNIEnv* env, jclass,
                                                                       jint count, jstring cls,
                                                                       jstring method,
                                                                       jstring arg) {
    return callMany(count, android::fromJavaString(env, cls), android::fromJavaString(env, method),
                    android::fromJavaString(env, arg));
}

JNIEXPORT jlong JNICALL Java_com_quellmoor_runtime_BridgeProbe_localRefGrowth(
    JNIEnv* env, jclass, jint count, jstring cls, jstring method, jstring arg) {
    const std::string c = android::fromJavaString(env, cls),
                      m = android::fromJavaString(env, method),
                      a = android::fromJavaString(env, arg);
    const long before = liveLocalRefs();
    callMany(count, c, m, a);
    const long after = liveLocalRefs();
    return before < 0 || after < 0 ? -1000000 : after - before;
}

JNIEXPORT jint JNICALL Java_com_quellmoor_runtime_BridgeProbe_callHostFromNativeThread(
    JNIEnv* env, jclass, jint count, jstring cls, jstring method, jstring arg) {
    const std::string c = android::fromJavaString(env, cls),
                      m = android::fromJavaString(env, method),
                      a = android::fromJavaString(env, arg);
    int made = 0;
    std::thread worker([&] {
        made = callMany(count, c, m, a);
        android::vm()->DetachCurrentThread();
    });
    worker.join();
    return made;
}

}  // extern "C"
