/*
 * Drives the small widgets shared by the games, a star burst, a seconds clock, a progress gauge
 * and a countdown, each attached to the probe layer. Time moves only when a test advances it, so
 * checks can sit a fraction of a second either side of a change. Events are read from the widgets'
 * callbacks and from the log of played sounds.
 */
#include <string>

#include "KitProbe.h"
#include "game/kit/Countdown.h"
#include "game/kit/ProgressGauge.h"
#include "game/kit/SecondsClock.h"
#include "game/kit/StarBurst.h"
#include "shell/ShellTestSupport.h"

namespace {

using kittest::KitTest;

TEST_F(KitTest, TheStarBurstWaitsStoppedAndSparklesOnEachTaskDone) {
    orv::StarBurst stars;
    stars.create(probe);
    ASSERT_NE(stars.particles(), nullptr);
    EXPECT_FALSE(stars.particles()->isActive());
    EXPECT_EQ(stars.particles()->localZOrder(), 100);
    EXPECT_EQ(stars.particles()->scale(), 3);
    EXPECT_EQ(stars.particles()->position(), (rt::Vec2{320, 480}));
    stars.burst();
    EXPECT_TRUE(stars.particles()->isActive());
    // A burst while the stars are still active must sound again, hence two sparkles below.
    stars.burst();
    EXPECT_EQ(count({"\"effect\"", "sounds/sparkle.wav", "\"loop\":false"}), 2u);
}

class SecondsClockTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Default settings, which give the 40 seconds that the tests below start from.
        clock.create(probe, {});
    }
    std::string shown() const { return clock.label()->string(); }
    orv::SecondsClock clock;
    int timeUps = 0;
};

TEST_F(SecondsClockTest, CountsDownOncePerSecondAndStopsAtZero) {
    EXPECT_EQ(shown(), "40");
    EXPECT_EQ(clock.label()->anchorPoint(), (rt::Vec2{0, 0.5f}));
    clock.start(probe, [this] { ++timeUps; });
    // Just short of the first second; the next 0.02 s crosses it. The running total then stays
    // 0.01 s past whole seconds, so later checks do not fall on a boundary.
    advance(0.99);
    EXPECT_EQ(shown(), "40");
    advance(0.02);
    EXPECT_EQ(shown(), "39");
    // 39.01 s have gone by: 40 - 39 = 1, and the callback must not have fired yet.
    advance(38);
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(timeUps, 0);
    advance(1);
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(timeUps, 1);
    EXPECT_FALSE(clock.isRunning());
    // More time after the end must neither push the display below 0 nor report a second time.
    advance(3);
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(timeUps, 1);
}

TEST_F(SecondsClockTest, PausingItsRunnerHoldsTheClock) {
    clock.start(probe, [this] { ++timeUps; });
    advance(2.01);
    EXPECT_EQ(shown(), "38");
    // The clock runs on the node given to start, so pausing that node holds it. The 5 s spent
    // paused are not made up later: one second after resuming it reads 37.
    probe->pause();
    advance(5);
    EXPECT_EQ(shown(), "38");
    probe->resume();
    advance(1);
    EXPECT_EQ(shown(), "37");
}

TEST_F(SecondsClockTest, ALongerClockShowsTheSecondsOfTheMinute) {
    orv::SecondsClock minute;
    orv::SecondsClock::Params p;
    p.seconds = 61;
    minute.create(probe, p);
    minute.start(probe, {});
    advance(1.01);
    // After one second 60 are left, and 60 modulo 60 shows as 0; a second later 59 are left and
    // show as 59.
    EXPECT_EQ(minute.label()->string(), "0");
    advance(1);
    EXPECT_EQ(minute.label()->string(), "59");
}

class GaugeTest : public KitTest {
protected:
    orv::ProgressGauge gauge;
    int fulls = 0;
    // Tests choose their own layout, so the gauge is built here and not in a SetUp. The callback
    // is attached after create and before the test moves the gauge.
    void build(orv::ProgressGauge::Params p) {
        gauge.create(probe, p);
        gauge.onFull([this] { ++fulls; });
    }
};

TEST_F(GaugeTest, AStepPastTheTopEndsAtExactlyAHundredAndReportsOnce) {
    build({.offScreen = {1248, 517}, .onScreen = {608, 517}, .z = 50});
    // Set on the timer directly, to start close to the top without going through step. 99.6 + 0.8
    // would be 100.4, which has to be cut to 100.
    gauge.timer()->setPercentage(99.6f);
    gauge.step(0.8f);
    EXPECT_EQ(gauge.percentage(), 100);
    EXPECT_EQ(fulls, 1);
    gauge.step(0.8f);
    gauge.step(-10);
    EXPECT_EQ(gauge.percentage(), 100) << "a full gauge takes no more steps";
    EXPECT_EQ(fulls, 1);
    // Emptying the gauge takes it out of its full state, where the step of -10 was ignored.
    gauge.setPercentageZero();
    gauge.step(-5);
    EXPECT_EQ(gauge.percentage(), 0) << "never below empty";
}

TEST_F(GaugeTest, SlidesInUnderItsEaseAndReportsFullWhenAnAnimatedStepArrives) {
    build({.offScreen = {1248, 517}, .onScreen = {608, 517}, .z = 50});
    // Some fill to begin with, so that the slide in can be seen to empty the gauge at once, before
    // time moves.
    gauge.timer()->setPercentage(40);
    gauge.moveProgressBarIn(1, true);
    EXPECT_EQ(gauge.percentage(), 0);
    advance(1.01);
    EXPECT_EQ(gauge.frame()->position(), (rt::Vec2{608, 517}));
    gauge.stepOver(100, 0.5f);
    // The step takes 0.5 s: at 0.3 s it is under way and must not report, at 0.55 s it has
    // arrived.
    advance(0.3);
    EXPECT_EQ(fulls, 0);
    advance(0.25);
    EXPECT_EQ(gauge.percentage(), 100);
    EXPECT_EQ(fulls, 1);
    gauge.moveProgressBarOut(1);
    advance(1.01);
    EXPECT_EQ(gauge.frame()->position(), (rt::Vec2{1248, 517}));
}

TEST_F(GaugeTest, LaidDownOrFrameless) {
    // The dress-up's gauge: rotated and enlarged, hidden until its stage.
    build({.offScreen = {320, 36},
           .onScreen = {320, 36},
           .z = 13,
           .scale = 1.5f,
           .rotation = 90,
           .visible = false});
    EXPECT_EQ(gauge.frame()->rotation(), 90);
    EXPECT_EQ(gauge.frame()->scale(), 1.5f);
    EXPECT_FALSE(gauge.frame()->isVisible());
    // As a child of the frame, the fill follows its rotation, scale and visibility without
    // settings of its own.
    EXPECT_EQ(gauge.timer()->parent(), gauge.frame());

    // A race bar: no frame, filling from the left over 15 s, then the game is won.
    orv::ProgressGauge race;
    int won = 0;
    race.create(probe, {.frameImage = "",
                        .fillImage = "ambulanceminigame/button/4.png",
                        .offScreen = {314, 843},
                        .onScreen = {314, 843},
                        .z = 10,
                        .barChangeRate = {1, 0}});
    race.onFull([&won] { ++won; });
    // With no frame to hang on, the fill sits on the layer itself and takes the position directly.
    EXPECT_EQ(race.frame(), nullptr);
    EXPECT_EQ(race.timer()->parent(), probe);
    EXPECT_EQ(race.timer()->position(), (rt::Vec2{314, 843}));
    EXPECT_EQ(race.timer()->barChangeRate(), (rt::Vec2{1, 0}));
    race.fillOver(15);
    // 14.9 s and then 15.1 s bracket the end of the fill.
    advance(14.9);
    EXPECT_EQ(won, 0);
    advance(0.2);
    EXPECT_EQ(won, 1);
}

TEST_F(KitTest, TheCountdownStartsAnyScene3Point2SecondsAfterItBegins) {
    orv::Countdown countdown;
    countdown.create(probe);
    EXPECT_EQ(countdown.image(0)->position(), (rt::Vec2{320, 0.647917f * 960}));
    EXPECT_EQ(countdown.image(3)->opacity(), 0);
    // -1 marks "not started", since a frame number is 0 or more.
    long startedAt = -1;
    const long begun = t.host().frame();
    countdown.start(probe, [&] { startedAt = t.host().frame(); });
    advance(3.15);
    EXPECT_EQ(startedAt, -1);
    advance(0.1);
    ASSERT_GE(startedAt, 0);
    // Counted in frames at 60 per second: 3.2 s is 192 frames, with one and a half frames of
    // leeway for where the steps land.
    EXPECT_NEAR(static_cast<double>(startedAt - begun) / 60.0, 3.2, 1.5 / 60);
    EXPECT_EQ(count({"sounds/numberCount.mp3"}), 3u);
    EXPECT_EQ(count({"sounds/readyGo.mp3"}), 1u);
}

}  // namespace
