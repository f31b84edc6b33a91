/*
 * Sends each log line to the browser console through emscripten_log, with a fixed prefix and the
 * level's name before the text.
 */
#include "WebLog.h"

#include <emscripten/emscripten.h>

namespace web {

void WebLog::write(rt::LogLevel level, const std::string& text) {
    int flags = EM_LOG_CONSOLE;
    if (level == rt::LogLevel::Error)
        flags |= EM_LOG_ERROR;
    else if (level == rt::LogLevel::Warning)
        flags |= EM_LOG_WARN;
    emscripten_log(flags, "orvantide: %s: %s", rt::logLevelName(level), text.c_str());
}

}  // namespace web
