/*
 * Four shorthands, one per severity, forward to the single virtual write, so a new log destination
 * overrides that one method and gets the rest by inheritance.
 */
#pragma once

#include <string>

namespace rt {

enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

class Log {
public:
    virtual ~Log() = default;
    virtual void write(LogLevel level, const std::string& text) = 0;

    void debug(const std::string& text) { write(LogLevel::Debug, text); }
    void info(const std::string& text) { write(LogLevel::Info, text); }
    void warning(const std::string& text) { write(LogLevel::Warning, text); }
    void error(const std::string& text) { write(LogLevel::Error, text); }
};

}  // namespace rt
