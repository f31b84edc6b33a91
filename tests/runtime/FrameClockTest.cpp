#include "runtime/host/FrameClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Steps `refreshes` refreshes at `hz` and returns the frames the game was given.
int framesOver(rt::FrameClock& clock, double hz, int refreshes) {
    int frames = 0;
    for (int i = 0; i < refreshes; ++i) frames += clock.framesAfter(1.0 / hz);
    return frames;
}

TEST(FrameClockTest, EveryRefreshRateFromTenToOneHundredAndTwentyKeepsGameTimeTrue) {
    struct Case {
        double hz;
        int refreshes;  // one second's worth
    };
    for (const Case c :
         {Case{120, 120}, Case{90, 90}, Case{60, 60}, Case{30, 30}, Case{12, 12}, Case{10, 10}}) {
        rt::FrameClock clock;
        // Ten seconds, so a slow drift would show as lost frames.
        EXPECT_EQ(framesOver(clock, c.hz, c.refreshes * 10), 600) << c.hz << " Hz";
    }
}

TEST(FrameClockTest, OneHundredAndTwentyHertzStepsEveryOtherRefresh) {
    rt::FrameClock clock;
    for (int i = 0; i < 20; ++i) {
        const int first = clock.framesAfter(1.0 / 120);
        const int second = clock.framesAfter(1.0 / 120);
        EXPECT_EQ(first + second, 1) << "pair " << i;
    }
}

TEST(FrameClockTest, ALongStallStepsAtMostTheCatchUpBoundAndForgetsTheRest) {
    rt::FrameClock clock;
    EXPECT_EQ(framesOver(clock, 60, 60), 60);
    EXPECT_EQ(clock.framesAfter(2.0), rt::FrameClock::kMaxCatchUp);
    EXPECT_EQ(clock.owedSeconds(), 0);
    // Back to normal at once: the stall is not paid back over the next refreshes.
    EXPECT_EQ(framesOver(clock, 60, 60), 60);
}

TEST(FrameClockTest, TimeStampsStartTheClockAtTheFirstOneAndRestartForgetsIt) {
    rt::FrameClock clock;
    EXPECT_EQ(clock.framesAt(1000.0), 0);
    int frames = 0;
    for (int i = 1; i <= 90; ++i) frames += clock.framesAt(1000.0 + i / 90.0);
    EXPECT_EQ(frames, 60);
    clock.restart();
    EXPECT_EQ(clock.framesAt(5000.0), 0);
    EXPECT_EQ(clock.framesAt(5000.0 + 1.0 / 30), 2);
}

TEST(FrameClockTest, TimeGoingBackOrNotANumberStepsNothing) {
    rt::FrameClock clock;
    EXPECT_EQ(clock.framesAfter(-1.0), 0);
    EXPECT_EQ(clock.framesAfter(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(clock.framesAfter(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(clock.framesAt(10.0), 0);
    EXPECT_EQ(clock.framesAt(9.0), 0);
    EXPECT_EQ(clock.framesAt(9.0 + 1.0 / 60), 1);
}

}  // namespace
