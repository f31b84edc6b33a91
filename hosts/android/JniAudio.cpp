/*
 * Turns sound requests into static Java calls through one helper, which looks up the class and
 * method, picks the call by its signature, logs what Java throws and releases its references. The
 * public methods supply only a name, a signature and the arguments that signature uses, with
 * placeholders for the rest.
 */
#include "JniAudio.h"

#include "JniEnv.h"

namespace android {

// One helper for every shape of call the audio class has: (), (int), (String, boolean) and
// (int, String, boolean); `text` null means the method takes no string.
void JniAudio::callVoid(const char* method, const char* signature, const std::string* text,
                        bool flag, int number) {
    JNIEnv* env = currentEnv();
    if (env == nullptr) return;
    jclass cls = env->FindClass(kClass);
    jmethodID id = cls ? env->GetStaticMethodID(cls, method, signature) : nullptr;
    // A failed lookup leaves a Java exception pending, which has to be cleared before the next JNI
    // call.
    if (id == nullptr) {
        takePendingException(env);
        if (cls != nullptr) env->DeleteLocalRef(cls);
        if (!m_warned)
            m_log.warning(std::string("no ") + kClass + "." + method + signature +
                          ": sound is off");
        m_warned = true;
        return;
    }
    // The variadic JNI call does not check its arguments, so each branch must pass exactly the
    // types its signature names, in that order. A method with a new signature needs a branch of
    // its own, or it falls into the last one.
    const std::string sig = signature;
    jstring jtext = text ? newJavaString(env, *text) : nullptr;
    if (sig == "()V")
        env->CallStaticVoidMethod(cls, id);
    else if (sig == "(I)V")
        env->CallStaticVoidMethod(cls, id, static_cast<jint>(number));
    else if (sig == "(Ljava/lang/String;Z)V")
        env->CallStaticVoidMethod(cls, id, jtext, static_cast<jboolean>(flag));
    else
        env->CallStaticVoidMethod(cls, id, static_cast<jint>(number), jtext,
                                  static_cast<jboolean>(flag));
    const std::string thrown = takePendingException(env);
    if (!thrown.empty()) m_log.error(std::string(kClass) + "." + method + " threw " + thrown);
    if (jtext != nullptr) env->DeleteLocalRef(jtext);
    env->DeleteLocalRef(cls);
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
    // Java receives the number chosen here, so stopEffect can name the same sound later: the first
    // effect gets 1, the next 2. The handle is returned even when the call itself was dropped.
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

}  // namespace android
