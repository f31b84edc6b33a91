/*
 * Builds the name in one left-to-right pass, collecting it in a local string that replaces the
 * caller's only after exactly one number went in.
 */
#include "runtime/resources/FrameName.h"

namespace rt {

bool formatFrameName(const std::string& pattern, int number, std::string& out, std::string& error) {
    std::string result;
    // Eleven characters fit the longest 32-bit int, "-2147483648".
    result.reserve(pattern.size() + 11);
    int slots = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            result += c;
            continue;
        }
        // A '%' ending the pattern yields '\0' here, which matches neither case and is refused.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (next == '%') {
            result += '%';
        } else if (next == 'd') {
            if (++slots > 1) {
                error = "frame name pattern '" + pattern + "' has more than one %d";
                return false;
            }
            result += std::to_string(number);
        } else {
            error =
                "frame name pattern '" + pattern + "' may hold only %d (and %% for a percent sign)";
            return false;
        }
        // Skips the character after '%', so "%%d" gives a literal "%d" and fills no slot.
        ++i;
    }
    if (slots == 0) {
        error = "frame name pattern '" + pattern + "' has no %d for the frame number";
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace rt
