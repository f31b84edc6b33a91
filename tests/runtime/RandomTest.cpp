#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "services/Random.h"

namespace {

// The BSD-derived C libraries (Android's among them) start an unseeded lrand48 at 0x1234ABCD330E.
// glibc starts elsewhere (at 0), so seed48 first puts it in that same state.
void resetLibcToUnseededState() {
    unsigned short state[3] = {0x330E, 0xABCD, 0x1234};
    seed48(state);
}

TEST(RandomTest, MatchesLrand48FromTheDefaultState) {
    resetLibcToUnseededState();
    rt::Random random;
    for (int i = 0; i < 10000; ++i) {
        const long expected = ::lrand48();
        ASSERT_EQ(random.next(), expected) << "draw " << i;
    }
}

TEST(RandomTest, ResetReplaysTheSameSequence) {
    rt::Random random;
    std::vector<long> first;
    for (int i = 0; i < 100; ++i) first.push_back(random.next());
    random.reset();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(random.next(), first[static_cast<std::size_t>(i)]);
}

TEST(RandomTest, StaysInsideLrand48Range) {
    rt::Random random;
    long low = 1L << 31;
    long high = -1;
    for (int i = 0; i < 100000; ++i) {
        const long v = random.next();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0);
    EXPECT_LT(high, 1L << 31);
    // Both halves of the range are reached: the top bit is really drawn.
    EXPECT_LT(low, 1L << 20);
    EXPECT_GT(high, (1L << 31) - (1L << 20));
}

}  // namespace
