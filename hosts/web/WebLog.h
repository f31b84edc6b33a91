#pragma once

#include <string>

#include "runtime/services/Log.h"

namespace web {

// Log lines to the browser's console: errors as console.error, warnings as console.warn.
class WebLog : public rt::Log {
public:
    void write(rt::LogLevel level, const std::string& text) override;
};

}  // namespace web
