#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/services/Log.h"

namespace rt {

// Keeps every line in memory for tests; lines read "[level] text", as StderrLog prints them.
class RecordingLog : public Log {
public:
    using Listener = std::function<void(LogLevel level, const std::string& text)>;

    void write(LogLevel level, const std::string& text) override;

    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& fragment) const;
    int count(LogLevel level) const;
    void clear();

    // Called after each line is recorded.
    void setListener(Listener listener) { m_listener = std::move(listener); }

private:
    std::vector<std::string> m_lines;
    std::vector<LogLevel> m_levels;
    Listener m_listener;
};

}  // namespace rt
