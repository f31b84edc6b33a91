#pragma once

#include <string>

namespace rt {

enum class InvalidUtf8 {
    // Bytes that are not UTF-8 become U+FFFD: whatever a file or a script held, the result is
    // valid JSON.
    Replace,
    // Written as they are, so text that is not UTF-8 reads back as the very same bytes by a
    // reader that takes any byte above 0x7F as it is (the settings file's keys).
    Keep,
};

// A JSON string literal for `text`, quotes included.
std::string jsonQuote(const std::string& text, InvalidUtf8 invalid = InvalidUtf8::Replace);

}  // namespace rt
