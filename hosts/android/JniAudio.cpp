/*
 * Turns audio requests into static calls on one Java class, looked up by name and signature on
 * every call, so no JNI reference outlives the call that made it. Everything except preload goes
 * through callVoid, which chooses the argument list from the signature text; preload has its own
 * path because it passes an array. The state kept here is the next effect handle, the two on/off
 * choices and whether the missing-method warning has been given.
 */
#include "JniAudio.h"

#include "JniEnv.h"

namespace android {

// One helper for every shape of call the audio class has: (), (int), (boolean), (String, boolean)
// and (int, String, boolean); `text` null means the method takes no string.
void JniAudio::callVoid(const char* method, const char* signature, const std::string* text,
                        bool flag, int number) {
    JNIEnv* env = currentEnv();
    if (env == nullptr) return;
    jclass cls = env->FindClass(kClass);
    jmethodID id = cls ? env->GetStaticMethodID(cls, method, signature) : nullptr;
    // A failed class or method lookup leaves a Java exception pending, and most JNI calls are
    // forbidden until it is cleared.
    if (id == nullptr) {
        takePendingException(env);
        if (cls != nullptr) env->DeleteLocalRef(cls);
        // The flag is shared by all methods: after the first warning, other missing ones are
        // dropped silently, though each call still tries its lookup.
        if (!m_warned)
            m_log.warning(std::string("no ") + kClass + "." + method + signature +
                          ": sound is off");
        m_warned = true;
        return;
    }
    // Compared as text to pick the call's shape. The variadic JNI call cannot check its arguments,
    // and the last branch takes whatever is left as (int, String, boolean), so a new shape needs
    // its own branch.
    const std::string sig = signature;
    jstring jtext = text ? newJavaString(env, *text) : nullptr;
    if (sig == "()V")
        env->CallStaticVoidMethod(cls, id);
    else if (sig == "(I)V")
        env->CallStaticVoidMethod(cls, id, static_cast<jint>(number));
    else if (sig == "(Z)V")
        env->CallStaticVoidMethod(cls, id, static_cast<jboolean>(flag));
    else if (sig == "(Ljava/lang/String;Z)V")
        env->CallStaticVoidMethod(cls, id, jtext, static_cast<jboolean>(flag));
    else
        env->CallStaticVoidMethod(cls, id, static_cast<jint>(number), jtext,
                                  static_cast<jboolean>(flag));
    // A Java exception does not unwind C++; it stays pending until taken here, before the next
    // request uses JNI.
    const std::string thrown = takePendingException(env);
    if (!thrown.empty()) m_log.error(std::string(kClass) + "." + method + " threw " + thrown);
    if (jtext != nullptr) env->DeleteLocalRef(jtext);
    env->DeleteLocalRef(cls);
}

void JniAudio::preload(const std::vector<std::string>& files) {
    JNIEnv* env = currentEnv();
    if (env == nullptr) return;
    jclass cls = env->FindClass(kClass);
    // Each step runs only if the one before it succeeded, so the single null test on the array
    // covers every failure.
    jmethodID id = cls ? env->GetStaticMethodID(cls, "preload", "([Ljava/lang/String;)V") : nullptr;
    jclass stringClass = id ? env->FindClass("java/lang/String") : nullptr;
    jobjectArray array =
        stringClass ? env->NewObjectArray(static_cast<jsize>(files.size()), stringClass, nullptr)
                    : nullptr;
    if (array == nullptr) {
        takePendingException(env);
        m_log.warning(std::string("no ") + kClass +
                      ".preload([Ljava/lang/String;)V: each sound "
                      "loads when first played");
    } else {
        bool filled = true;
        for (std::size_t i = 0; i < files.size() && filled; ++i) {
            jstring name = newJavaString(env, files[i]);
            // One name that cannot be converted ends the filling, and the Java method is then not
            // called at all, rather than given an array with null slots.
            if (name == nullptr) {
                filled = false;
                break;
            }
            env->SetObjectArrayElement(array, static_cast<jsize>(i), name);
            // The array keeps the string alive; dropping the local reference here stops them
            // piling up with the number of files.
            env->DeleteLocalRef(name);
        }
        if (filled) env->CallStaticVoidMethod(cls, id, array);
        const std::string thrown = takePendingException(env);
        if (!thrown.empty()) m_log.error(std::string(kClass) + ".preload threw " + thrown);
        env->DeleteLocalRef(array);
    }
    if (stringClass != nullptr) env->DeleteLocalRef(stringClass);
    if (cls != nullptr) env->DeleteLocalRef(cls);
}

void JniAudio::stopMusic() {
    callVoid("stopMusic", "()V", nullptr, false, 0);
}

void JniAudio::playMusic(const std::string& file, bool loop) {
    callVoid("playMusic", "(Ljava/lang/String;Z)V", &file, loop, 0);
}
void JniAudio::pauseMusic() {
    callVoid("pauseMusic", "()V", nullptr, false, 0);
}
void JniAudio::resumeMusic() {
    callVoid("resumeMusic", "()V", nullptr, false, 0);
}

rt::EffectHandle JniAudio::playEffect(const std::string& file, bool loop) {
    // The number is chosen before the call and sent along as the effect's id: the first effect
    // gets 1, the next 2, and stopEffect later passes the same number back.
    const rt::EffectHandle handle = m_nextHandle++;
    callVoid("playEffect", "(ILjava/lang/String;Z)V", &file, loop, static_cast<int>(handle));
    return handle;
}

void JniAudio::stopEffect(rt::EffectHandle handle) {
    callVoid("stopEffect", "(I)V", nullptr, false, static_cast<int>(handle));
}
void JniAudio::stopAllEffects() {
    callVoid("stopAllEffects", "()V", nullptr, false, 0);
}
void JniAudio::pauseAllEffects() {
    callVoid("pauseAllEffects", "()V", nullptr, false, 0);
}
void JniAudio::resumeAllEffects() {
    callVoid("resumeAllEffects", "()V", nullptr, false, 0);
}

void JniAudio::setMusicOn(bool on) {
    // Both choices start as true, so a first setMusicOn(true) sends nothing, while
    // setMusicOn(false) does.
    if (on == m_musicOn) return;
    m_musicOn = on;
    callVoid("setMusicOn", "(Z)V", nullptr, on, 0);
}
void JniAudio::setSoundsOn(bool on) {
    if (on == m_soundsOn) return;
    m_soundsOn = on;
    callVoid("setSoundsOn", "(Z)V", nullptr, on, 0);
}

}  // namespace android
