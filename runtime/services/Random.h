#pragma once

#include <cstdint>

namespace rt {

// Bit-for-bit the POSIX lrand48 generator (48-bit linear congruential, a = 0x5DEECE66D, c = 0xB),
// starting from the state an unseeded lrand48 has in glibc and musl (0), so every platform
// draws the same sequence whatever its own C library does.
class Random {
public:
    Random() = default;

    // Next value in [0, 2^31), as lrand48 returns it.
    long next();

    // Back to the unseeded state.
    void reset() { m_state = kDefaultState; }

private:
    static constexpr std::uint64_t kDefaultState = 0;
    std::uint64_t m_state = kDefaultState;
};

}  // namespace rt
