/*
 * Plays the kit's motions on a real sprite and reads the sprite back at chosen times, so what is
 * checked is what the motion does to the node and not how it is put together. Most of the work is
 * a table: a row builds a motion, names the property it changes and lists the values due at given
 * seconds, and one parameterised test plays whichever row it is handed. Two separate tests follow
 * for motions that start from scale 0, where the end of the motion matters as much as its path.
 */
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "KitProbe.h"
#include "game/kit/Motions.h"

namespace {

using kittest::KitTest;

// Times count from the start and not from the previous sample, so a row must list them in rising
// order: the test advances by the difference between neighbours.
struct Sample {
    double at;  // seconds after the motion starts
    float value;
};

// The motion is built from the start position because sway and bob swing around a fixed point; the
// other rows ignore it. The tolerance is in the unit of whatever read returns, so 30 means opacity
// steps in the blink rows while 10 means degrees in the spin row.
struct MotionCase {
    std::string name;
    std::function<rt::ActionPtr(rt::Vec2 start)> motion;
    std::function<float(const rt::Node&)> read;
    std::vector<Sample> samples;
    float tolerance;
};

float scaleOf(const rt::Node& n) {
    return n.scale();
}
float xOf(const rt::Node& n) {
    return n.position().x;
}
float yOf(const rt::Node& n) {
    return n.position().y;
}
// Returning float lets opacity, which runs to 255, share one sample type with scale, position and
// rotation.
float opacityOf(const rt::Node& n) {
    return n.opacity();
}
float rotationOf(const rt::Node& n) {
    return n.rotation();
}

class MotionsTest : public KitTest, public ::testing::WithParamInterface<MotionCase> {};

// Each motion is sampled at the ends of its steps, and again one cycle later so that a motion
// that does not repeat (or repeats with the wrong period) is caught.
TEST_P(MotionsTest, ReachesEachStepOnTimeAndRepeats) {
    const MotionCase& c = GetParam();
    // The expected positions in the table are absolute and depend on this point: sway's 210 and
    // 190 are 200 plus and minus 10, bob's 290 and 310 are 300 minus and plus 10. Moving the start
    // means changing those rows.
    const rt::Vec2 start{200, 300};
    rt::Sprite* node = probe->addSprite("common/next.png", start, 0);
    node->runAction(c.motion(start));
    double now = 0;
    for (const Sample& s : c.samples) {
        // The clock moves by a step and not to a time. For samples at 0.3, 0.6 and 0.9 it advances
        // 0.3 s three times, and the motion runs on without being restarted.
        advance(s.at - now);
        now = s.at;
        EXPECT_NEAR(c.read(*node), s.value, c.tolerance) << c.name << " at " << s.at << " s";
    }
}

const float kScaleTol = 0.01f;  // a frame's worth of a 0.1 s step
// A tenth of the smallest swing of 10, so a node still at its start, or at the wrong end of the
// swing, cannot pass.
const float kMoveTol = 1.0f;

// Samples just before a change pin the waits: bump is still at 1.0 after 1.9 s, peaks at 2.2 s, is
// back at 2.4 s and peaks again at 4.6 s, which is 2.2 plus a cycle of 2.4. The blink rows sample
// close to their fades, hence the wide 30 out of 255. Pop is the row that must not repeat: it ends
// at 1.0 after 0.3 s and is still there at 1.0 s.
INSTANTIATE_TEST_SUITE_P(
    Kit, MotionsTest,
    ::testing::Values(MotionCase{"pulse",
                                 [](rt::Vec2) { return orv::pulse(); },
                                 scaleOf,
                                 {{0.5, 0.9f}, {1.0, 1.0f}, {1.5, 0.9f}},
                                 kScaleTol},
                      MotionCase{"pulse of the ringing phone",
                                 [](rt::Vec2) { return orv::pulse(1.1f, 0.99f, 0.3f); },
                                 scaleOf,
                                 {{0.3, 1.1f}, {0.6, 0.99f}, {0.9, 1.1f}},
                                 kScaleTol},
                      MotionCase{"bump",
                                 [](rt::Vec2) { return orv::bump(); },
                                 scaleOf,
                                 {{1.9, 1.0f}, {2.2, 1.2f}, {2.4, 1.0f}, {4.6, 1.2f}},
                                 kScaleTol},
                      MotionCase{"blink of an eye lid",
                                 [](rt::Vec2) { return orv::blink(); },
                                 opacityOf,
                                 {{0.1, 0}, {3.0, 0}, {3.2, 255}, {3.6, 255}, {3.8, 0}},
                                 30},
                      MotionCase{"blink of a lamp",
                                 [](rt::Vec2) { return orv::blink(2, 0.5f); },
                                 opacityOf,
                                 {{2.05, 0}, {2.2, 255}, {2.8, 0}},
                                 30},
                      MotionCase{"sway",
                                 [](rt::Vec2 s) { return orv::sway(s); },
                                 xOf,
                                 {{0.3, 210}, {0.6, 190}, {0.9, 210}},
                                 kMoveTol},
                      MotionCase{"sway of a trembling thief",
                                 [](rt::Vec2 s) { return orv::sway(s, 10, 0.1f); },
                                 xOf,
                                 {{0.1, 210}, {0.2, 190}},
                                 kMoveTol},
                      MotionCase{"bob",
                                 [](rt::Vec2 s) { return orv::bob(s); },
                                 yOf,
                                 {{1.0, 290}, {2.0, 310}, {3.0, 290}},
                                 kMoveTol},
                      MotionCase{"bob of the waving man",
                                 [](rt::Vec2 s) { return orv::bob(s, 30); },
                                 yOf,
                                 {{1.0, 270}, {2.0, 330}},
                                 kMoveTol},
                      MotionCase{"rock",
                                 [](rt::Vec2) { return orv::rock(); },
                                 rotationOf,
                                 {{0.3, 3}, {0.6, -3}, {0.9, 3}},
                                 0.4f},
                      MotionCase{"spin",
                                 [](rt::Vec2) { return orv::spin(0.7f); },
                                 rotationOf,
                                 {{0.35, -180}, {0.7, -360}},
                                 10},
                      MotionCase{"pop",
                                 [](rt::Vec2) { return orv::pop(); },
                                 scaleOf,
                                 {{0.1, 1.1f}, {0.2, 0.9f}, {0.3, 1.0f}, {1.0, 1.0f}},
                                 kScaleTol}),
    [](const ::testing::TestParamInfo<MotionCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must differ
        // within the suite. "blink of a lamp" becomes "blink_of_a_lamp"; two case names that
        // differ only in punctuation would collide.
        std::string n;
        // The cast below matters because isalnum is undefined for a negative char other than EOF.
        for (char ch : param.param.name)
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

// Relies on the pop lasting 0.3 s, as its table row shows: the checks fall at 0.25 s, just before
// its end, and at 0.35 s, just after.
TEST_F(KitTest, PopThenRunsItsStepOnceThePopHasEnded) {
    rt::Sprite* node = probe->addSprite("common/next.png", {100, 100}, 0);
    node->setScale(0);
    int calls = 0;
    node->runAction(orv::popThen([&calls] { ++calls; }));
    advance(0.25);
    EXPECT_EQ(calls, 0);
    advance(0.1);
    EXPECT_EQ(calls, 1);
    // The motion has ended by now, so the scale must be 1 almost exactly and needs no allowance
    // for a frame in progress.
    EXPECT_NEAR(node->scale(), 1.0f, 1e-4f);
}

TEST_F(KitTest, GrowInBouncesAPopupUpFromNothingInASecond) {
    rt::Sprite* node = probe->addSprite("common/next.png", {100, 100}, 0);
    node->setScale(0);
    node->runAction(orv::growIn());
    advance(0.5);
    // Halfway through, only a wide range is asked for, which leaves the curve of the bounce free;
    // plain linear growth to 0.5 would pass too. The exact check waits for the end.
    EXPECT_GT(node->scale(), 0.2f);
    EXPECT_LT(node->scale(), 1.0f);
    advance(0.5);
    EXPECT_NEAR(node->scale(), 1.0f, 1e-4f);
}

}  // namespace
