/*
 * Advances a 48-bit state once per draw and scales a draw to a range.
 */
#include "runtime/services/Random.h"

#include <cmath>

namespace rt {

namespace {
constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xBULL;
constexpr std::uint64_t kStateMask = (std::uint64_t{1} << 48) - 1;
}  // namespace

long Random::next() {
    // From state 0 the first step leaves 11, and 11 >> 17 makes the first draw 0.
    m_state = (m_state * kMultiplier + kIncrement) & kStateMask;
    // lrand48 hands out the top 31 of the 48 state bits.
    return static_cast<long>(m_state >> 17);
}

int Random::scaleBelow(long r, int n) {
    if (n <= 0) return 0;
    const float unit = static_cast<float>(r) * (1.0f / 2147483648.0f);
    // With n = 10, r = 2^30 gives 5, while r = 2^31 - 1 gives 10, returned as 9.
    const int k = static_cast<int>(std::trunc(unit * static_cast<float>(n)));
    return k < n ? k : n - 1;
}

}  // namespace rt
