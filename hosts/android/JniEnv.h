#pragma once

#include <jni.h>

#include <string>

namespace android {

// The VM stored when the library is loaded; every call into Java goes through it.
void setVm(JavaVM* vm);
JavaVM* vm();

// The calling thread's environment, attaching the thread to the VM (as a daemon) when it is not
// attached yet. Null only when no VM is known.
JNIEnv* currentEnv();

// A Java string from UTF-8. Goes through UTF-16 because NewStringUTF expects the VM's modified
// UTF-8: characters outside the basic plane and embedded NULs would be garbled or refused.
// Malformed bytes become U+FFFD.
jstring newJavaString(JNIEnv* env, const std::string& utf8);

// UTF-8 from a Java string (read as UTF-16, so characters outside the basic plane survive);
// unpaired surrogates become U+FFFD.
std::string fromJavaString(JNIEnv* env, jstring text);

// The pending exception's toString(), and the exception cleared; empty when none was pending.
std::string takePendingException(JNIEnv* env);

}  // namespace android
