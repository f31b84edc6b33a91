/*
 * Forwards each log line to the platform's logger, picked at compile time: logcat in an Android
 * build, the shared stderr log elsewhere.
 */
#include "AndroidLog.h"

#ifdef __ANDROID__
#include <android/log.h>
#else
#include "runtime/services/StderrLog.h"
#endif

namespace android {

void AndroidLog::write(rt::LogLevel level, const std::string& text) {
#ifdef __ANDROID__
    // Info is the starting value, so a level that matches no case still goes out with a defined
    // priority.
    int priority = ANDROID_LOG_INFO;
    switch (level) {
        case rt::LogLevel::Debug:
            priority = ANDROID_LOG_DEBUG;
            break;
        case rt::LogLevel::Info:
            priority = ANDROID_LOG_INFO;
            break;
        case rt::LogLevel::Warning:
            priority = ANDROID_LOG_WARN;
            break;
        case rt::LogLevel::Error:
            priority = ANDROID_LOG_ERROR;
            break;
    }
    __android_log_write(priority, "orvantide", text.c_str());
#else
    rt::StderrLog().write(level, text);
#endif
}

}  // namespace android
