#pragma once

#include <string>

namespace rt {

// A JSON string literal for `text`, quotes included. Invalid UTF-8 bytes become U+FFFD, so
// whatever a file or a script held, the result is valid JSON.
std::string jsonQuote(const std::string& text);

}  // namespace rt
