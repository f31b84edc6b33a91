#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every reader's fuzz target defines this; libFuzzer calls it with generated inputs, and the
// replay program with each regression input kept in the repository.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the run on a broken promise of a reader (a round trip that does not come back, say), so
// the fuzzer keeps the input that did it.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz
