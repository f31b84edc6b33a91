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

    // A draw below n as the game takes it: trunc(r x 2^-31 x n) in single precision, r being the
    // next value. 0 when n is 0 or less.
    int below(int n) { return scaleBelow(next(), n); }
    // The scaling alone. A float holds only 24 bits, so r near 2^31 rounds the product up to n
    // itself; that draw is clamped to n - 1 so a table of n entries is never read past its end.
    static int scaleBelow(long r, int n);

    // Back to the unseeded state.
    void reset() { m_state = kDefaultState; }

private:
    static constexpr std::uint64_t kDefaultState = 0;
    std::uint64_t m_state = kDefaultState;
};

}  // namespace rt
