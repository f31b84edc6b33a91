/*
 * Assembles the whole line, newline included, before a single fwrite, and flushes so it appears at
 * once.
 */
#include "runtime/services/StderrLog.h"

#include <cstdio>

namespace rt {

void StderrLog::write(LogLevel level, const std::string& text) {
    std::string line = "[";
    line += logLevelName(level);
    line += "] ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace rt
