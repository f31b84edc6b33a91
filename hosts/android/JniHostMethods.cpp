/*
 * Calls static void Java methods named at run time, with one string argument or with none. Both
 * methods look up the class, then the method, make the call, and clear any exception before
 * returning to C++. The result tells whether the method was found and called, not whether it
 * succeeded.
 */
#include "JniHostMethods.h"

#include "JniEnv.h"

namespace android {

// The signature must describe a void method taking a single String, since exactly one string is
// passed and JNI does not check it.
bool JniHostMethods::callStaticVoid(const std::string& classPath, const std::string& method,
                                    const std::string& signature, const std::string& arg) {
    JNIEnv* env = currentEnv();
    if (env == nullptr) return false;

    jclass cls = env->FindClass(classPath.c_str());
    if (cls == nullptr) {
        // A host without the class simply does not offer the call.
        takePendingException(env);
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (id == nullptr) {
        takePendingException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    jstring text = newJavaString(env, arg);
    if (text == nullptr) {
        m_log.error("host call " + method + ": the argument could not be made a Java string");
        takePendingException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    env->CallStaticVoidMethod(cls, id, text);
    const std::string thrown = takePendingException(env);
    // An exception thrown by the Java method is logged, yet the result stays true because the call
    // was made.
    if (!thrown.empty())
        m_log.error("host method " + classPath + "." + method + " threw " + thrown);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
    return true;
}

bool JniHostMethods::callStaticNoArgs(const std::string& classPath, const std::string& method) {
    JNIEnv* env = currentEnv();
    if (env == nullptr) return false;
    jclass cls = env->FindClass(classPath.c_str());
    jmethodID id = cls ? env->GetStaticMethodID(cls, method.c_str(), "()V") : nullptr;
    // Covers a missing class and a missing method alike; AndroidHost::finish uses this false to
    // warn that the activity stays open.
    if (id == nullptr) {
        takePendingException(env);
        if (cls != nullptr) env->DeleteLocalRef(cls);
        return false;
    }
    env->CallStaticVoidMethod(cls, id);
    const std::string thrown = takePendingException(env);
    if (!thrown.empty())
        m_log.error("host method " + classPath + "." + method + " threw " + thrown);
    env->DeleteLocalRef(cls);
    return true;
}

}  // namespace android
