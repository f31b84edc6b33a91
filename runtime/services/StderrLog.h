#pragma once

#include "runtime/services/Log.h"

namespace rt {

// Writes "[level] text" lines to standard error, one write per line so lines from several
// sources do not interleave mid-line.
class StderrLog : public Log {
public:
    void write(LogLevel level, const std::string& text) override;
};

}  // namespace rt
