#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "runtime/services/Random.h"

namespace {

// The comparison runs in a child process, where nothing has drawn from or seeded the C library's
// generator yet: that is the state the game's first draw sees.
TEST(RandomTest, MatchesTheSystemsUnseededLrand48) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        for (int i = 0; i < 10000; ++i) {
            const long v = ::lrand48();
            if (write(pipeFds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(1);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    rt::Random random;
    for (int i = 0; i < 10000; ++i) {
        long expected = -1;
        std::size_t got = 0;
        while (got < sizeof expected) {
            const ssize_t n =
                read(pipeFds[0], reinterpret_cast<char*>(&expected) + got, sizeof expected - got);
            ASSERT_GT(n, 0) << "child stopped at draw " << i;
            got += static_cast<std::size_t>(n);
        }
        ASSERT_EQ(random.next(), expected) << "draw " << i;
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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

namespace {

TEST(RandomTest, DrawsBelowNNeverReachN) {
    struct Case {
        long r;
        int n;
        int expected;
    };
    const Case cases[] = {
        {0, 5, 0},
        {2147483647, 5, 4},  // the float product rounds to exactly 5
        {2147483520, 3, 2},  // the largest float below 2^31: no rounding up
        {1073741824, 4, 2},  // one half
        {858993459, 5, 2},   // just under two fifths, but a float rounds it to two (a double would
                             // not)
        {858993400, 5, 1},
        {2147483647, 1, 0},
        {12345, 0, 0},
        {12345, -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Random::scaleBelow(c.r, c.n), c.expected) << "r " << c.r << " n " << c.n;

    rt::Random a, b;
    for (int i = 0; i < 1000; ++i) {
        const long r = b.next();
        EXPECT_EQ(a.below(7), rt::Random::scaleBelow(r, 7)) << "draws follow the lrand48 sequence";
    }
}

}  // namespace
