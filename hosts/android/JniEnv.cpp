/*
 * Connects native code to the Java VM: it keeps the VM pointer, finds or creates the calling
 * thread's environment, converts strings both ways and turns a pending exception into text. The
 * stored pointer is the only shared state and must be set before an environment is asked for.
 */
#include "JniEnv.h"

#include <cstdint>
#include <vector>

#include "runtime/base/Utf8.h"

namespace android {

namespace {
JavaVM* g_vm = nullptr;

}  // namespace

void setVm(JavaVM* vm) {
    g_vm = vm;
}
JavaVM* vm() {
    return g_vm;
}

JNIEnv* currentEnv() {
    if (g_vm == nullptr) return nullptr;
    void* env = nullptr;
    const jint got = g_vm->GetEnv(&env, JNI_VERSION_1_4);
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    // Attaching helps only a detached thread; after any other result, such as an unsupported
    // version, the caller gets null.
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_4, const_cast<char*>("orvantide-game"), nullptr};
    // As a daemon, the thread does not hold up the VM's shutdown.
    if (g_vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    std::vector<jchar> units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // The decoder moves i past the bytes it read, which is why the loop has no step of its
        // own.
        const std::uint32_t cp = rt::decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 gives v = 0xF600, so the units are
            // 0xD83D and 0xDE00.
            const std::uint32_t v = cp - 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (v >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(cp));
        }
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::string fromJavaString(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    const jsize units = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars == nullptr) return {};
    std::string out;
    out.reserve(static_cast<std::size_t>(units));
    for (jsize i = 0; i < units; ++i) {
        std::uint32_t cp = chars[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            // Joins a pair again: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i keeps the low half from being read as an unpaired one.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        rt::appendUtf8(out, cp);
    }
    env->ReleaseStringChars(text, chars);
    return out;
}

std::string takePendingException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown == nullptr) return {};
    // Cleared before anything else, because the lookups and the toString call below must not run
    // with an exception pending.
    env->ExceptionClear();
    std::string text = "a Java exception";
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toString =
        objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString can throw as well; that second exception is cleared and the general text stays.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (described != nullptr) {
            if (const char* chars = env->GetStringUTFChars(described, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(described, chars);
            }
            env->DeleteLocalRef(described);
        }
    } else {
        env->ExceptionClear();
    }
    if (objectClass != nullptr) env->DeleteLocalRef(objectClass);
    env->DeleteLocalRef(thrown);
    return text;
}

}  // namespace android
