#include "JniEnv.h"

#include <cstdint>
#include <vector>

namespace android {

namespace {
JavaVM* g_vm = nullptr;

// Decodes one UTF-8 sequence starting at s[i]; advances i. Rejects overlong forms, surrogates
// and values past U+10FFFF.
std::uint32_t decodeOne(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}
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
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_4, const_cast<char*>("orvantide-game"), nullptr};
    if (g_vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    std::vector<jchar> units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t cp = decodeOne(utf8, i);
        if (cp >= 0x10000) {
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
            cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    env->ReleaseStringChars(text, chars);
    return out;
}

std::string takePendingException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown == nullptr) return {};
    env->ExceptionClear();
    std::string text = "a Java exception";
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toString =
        objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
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
