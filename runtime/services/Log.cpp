/*
 * Maps a log level to the lowercase word used inside log lines; a value outside the four
 * enumerators reads as "error".
 */
#include "runtime/services/Log.h"

namespace rt {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "error";
}

}  // namespace rt
