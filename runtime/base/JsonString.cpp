/*
 * Turns text into a quoted JSON literal in one pass over its bytes. Bytes from 0x80 up are
 * measured by utf8SequenceLength and copied as whole sequences, while ASCII goes through the
 * escape switch.
 */
#include "runtime/base/JsonString.h"

#include "runtime/base/Utf8.h"

namespace rt {

std::string jsonQuote(const std::string& text, InvalidUtf8 invalid) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // Multi-byte text is settled before the switch, which looks at single bytes only. The
        // unsigned copy matters: where char is signed, such bytes would compare as negative.
        if (u >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0 && invalid == InvalidUtf8::Keep) {
                out += c;
                ++i;
            } else if (length == 0) {
                // One escape per bad byte, so decoding resumes at the very next byte and a valid
                // character after it survives.
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xF];
                } else {
                    out += c;
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace rt
