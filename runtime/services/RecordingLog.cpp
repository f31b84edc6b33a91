/*
 * Keeps each message as a formatted line for searching and as a bare level for counting, in two
 * vectors that grow and empty together.
 */
#include "runtime/services/RecordingLog.h"

namespace rt {

void RecordingLog::write(LogLevel level, const std::string& text) {
    m_lines.push_back(std::string("[") + logLevelName(level) + "] " + text);
    m_levels.push_back(level);
    if (m_listener) m_listener(level, text);
}

// Searches the formatted line, so "[error]" matches by level too.
bool RecordingLog::contains(const std::string& fragment) const {
    for (const std::string& line : m_lines) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

int RecordingLog::count(LogLevel level) const {
    int n = 0;
    for (LogLevel l : m_levels) {
        if (l == level) ++n;
    }
    return n;
}

void RecordingLog::clear() {
    m_lines.clear();
    m_levels.clear();
}

}  // namespace rt
