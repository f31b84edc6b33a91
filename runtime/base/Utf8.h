#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt {

// Length of the valid UTF-8 sequence starting at text[i], or 0 if it is not one (overlong forms,
// surrogates and values past U+10FFFF are not).
std::size_t utf8SequenceLength(const std::string& text, std::size_t i);

// The code point starting at text[i], advancing i past it; a byte that starts no valid sequence
// reads as U+FFFD and advances i by one.
std::uint32_t decodeUtf8(const std::string& text, std::size_t& i);

void appendUtf8(std::string& out, std::uint32_t cp);

}  // namespace rt
