#include "services/Random.h"

namespace rt {

namespace {
constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xBULL;
constexpr std::uint64_t kStateMask = (std::uint64_t{1} << 48) - 1;
}  // namespace

long Random::next() {
    m_state = (m_state * kMultiplier + kIncrement) & kStateMask;
    // lrand48 hands out the top 31 of the 48 state bits.
    return static_cast<long>(m_state >> 17);
}

}  // namespace rt
