/* The platform part of jni.h for the NDK-like build: what the NDK's own jni.h defines for a
   64-bit Android ABI, so the library built here depends on nothing of the desktop JDK but the
   portable jni.h. */
#ifndef ORVANTIDE_NDK_LIKE_JNI_MD_H
#define ORVANTIDE_NDK_LIKE_JNI_MD_H

#include <stdint.h>

#define JNIEXPORT __attribute__((visibility("default")))
#define JNIIMPORT __attribute__((visibility("default")))
#define JNICALL

typedef int32_t jint;
typedef int64_t jlong;
typedef int8_t jbyte;

#endif
