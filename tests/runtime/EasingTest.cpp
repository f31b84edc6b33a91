/*
 * Checks easing curves first as plain functions from progress to eased progress, then as wrappers
 * around actions run by a director. The function tests cover the end points of each listed curve,
 * sample values computed independently from the formulas, and the overshoot of the back family.
 * The action test shows that easing changes the path between start and end but neither the
 * duration nor the final value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestDirector.h"
#include "runtime/action/Actions.h"

using namespace rt;

namespace {

const double kPi = 3.14159265358979323846;
const double kS = 1.70158;
// Back in and back out use kS; both halves of the in-out form use this larger value.
const double kS2 = 1.70158 * 1.525;

struct EaseCase {
    const char* name;
    EaseFunction fn;
    double t;
    double expected;  // worked out from the curve's textbook definition
};

// Penner's curves, written out at one sample point each.
const EaseCase kCases[] = {
    {"sineIn", ease::sineIn, 0.5, 1 - std::cos(0.5 * kPi / 2)},
    {"sineOut", ease::sineOut, 0.3, std::sin(0.3 * kPi / 2)},
    {"sineInOut", ease::sineInOut, 0.25, (1 - std::cos(kPi * 0.25)) / 2},
    {"quadInOut", ease::quadInOut, 0.75, 1 - 2 * 0.25 * 0.25},
    {"cubicIn", ease::cubicIn, 0.4, 0.064},
    {"cubicOut", ease::cubicOut, 0.4, 1 - 0.6 * 0.6 * 0.6},
    {"exponentialIn", ease::exponentialIn, 0.5, std::pow(2.0, -5)},
    {"exponentialOut", ease::exponentialOut, 0.5, 1 - std::pow(2.0, -5)},
    {"exponentialInOut", ease::exponentialInOut, 0.25, std::pow(2.0, -5) / 2},
    {"exponentialInOut", ease::exponentialInOut, 0.75, 1 - std::pow(2.0, -5) / 2},
    {"backIn", ease::backIn, 0.5, 0.25 * ((kS + 1) * 0.5 - kS)},
    {"backOut", ease::backOut, 0.5, 1 + 0.25 * ((kS + 1) * -0.5 + kS)},
    // In-out runs the in curve over the first half with the larger overshoot.
    {"backInOut", ease::backInOut, 0.25, 0.5 * (0.25 * ((kS2 + 1) * 0.5 - kS2))},
    {"backInOut", ease::backInOut, 0.75, 0.5 + 0.5 * (1 + 0.25 * ((kS2 + 1) * -0.5 + kS2))},
    {"bounceOut", ease::bounceOut, 0.2, 7.5625 * 0.2 * 0.2},
    {"bounceOut", ease::bounceOut, 0.5, 7.5625 * std::pow(0.5 - 1.5 / 2.75, 2) + 0.75},
    {"bounceOut", ease::bounceOut, 0.8, 7.5625 * std::pow(0.8 - 2.25 / 2.75, 2) + 0.9375},
    {"bounceOut", ease::bounceOut, 0.95, 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2) + 0.984375},
    {"bounceIn", ease::bounceIn, 0.5, 1 - (7.5625 * std::pow(0.5 - 1.5 / 2.75, 2) + 0.75)},
    {"elasticOut", ease::elasticOut, 0.5,
     std::pow(2.0, -5) * std::sin((0.5 - 0.075) * 2 * kPi / 0.3) + 1},
};

}  // namespace

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    const std::pair<const char*, EaseFunction> all[] = {
        {"linear", ease::linear},
        {"sineIn", ease::sineIn},
        {"sineOut", ease::sineOut},
        {"sineInOut", ease::sineInOut},
        {"quadIn", ease::quadIn},
        {"quadOut", ease::quadOut},
        {"quadInOut", ease::quadInOut},
        {"cubicIn", ease::cubicIn},
        {"cubicOut", ease::cubicOut},
        {"cubicInOut", ease::cubicInOut},
        {"exponentialIn", ease::exponentialIn},
        {"exponentialOut", ease::exponentialOut},
        {"exponentialInOut", ease::exponentialInOut},
        {"backIn", ease::backIn},
        {"backOut", ease::backOut},
        {"backInOut", ease::backInOut},
        {"bounceIn", ease::bounceIn},
        {"bounceOut", ease::bounceOut},
        {"bounceInOut", ease::bounceInOut},
        {"elasticIn", ease::elasticIn},
        {"elasticOut", ease::elasticOut},
        {"elasticInOut", ease::elasticInOut},
    };
    for (const auto& [name, fn] : all) {
        SCOPED_TRACE(name);
        // The bound is tight enough to catch a bare exponential formula: 2^(10 * (0 - 1)) is about
        // 0.00098 at the start, not 0, so the exponential curves need exact end points.
        EXPECT_NEAR(fn(0), 0, 1e-6);
        EXPECT_NEAR(fn(1), 1, 1e-6);
    }
}

TEST(Easing, MidValuesMatchTheirDefinitions) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.t << ")");
        EXPECT_NEAR(c.fn(static_cast<float>(c.t)), c.expected, 1e-5);
    }
}

TEST(Easing, BackCurvesOvershoot) {
    // Back in dips below 0 early and back out rises above 1 late: that is what they are for.
    EXPECT_LT(ease::backIn(0.2f), 0);
    // With kS, backIn(0.2) is 0.04 * (2.70158 * 0.2 - 1.70158), about -0.046, and backOut(0.8)
    // mirrors it at about 1.046.
    EXPECT_GT(ease::backOut(0.8f), 1);
    EXPECT_LT(ease::backInOut(0.1f), 0);
    EXPECT_GT(ease::backInOut(0.9f), 1);
}

TEST(Easing, AnEasedActionFollowsItsCurveAndLandsExactly) {
    rttest::TestDirector td;
    Node* node = td.runEmpty()->addChild(Node::create());
    node->runAction(easeBackOut(moveTo(1.0f, {100, 0})));
    td.frames(30);
    // Halfway through, the back curve stands at about 1.0877, so the node is already past its
    // target at x = 108.77.
    EXPECT_NEAR(node->position().x, 100 * (1 + 0.25 * ((kS + 1) * -0.5 + kS)), 1e-3);
    td.frames(30);
    // Compared exactly: the last step must set the target itself, not a sum of 60 rounded steps.
    EXPECT_EQ(node->position().x, 100);

    // Eased steps inside a sequence keep the sequence's timing.
    std::uint64_t at = 0;
    // Two eased halves of 0.5 s take 60 frames. They start after frame 60, so the call-back must
    // come on frame 120, in the same frame that finishes the fade.
    node->runAction(seq(easeBounceOut(scaleTo(0.5f, 2.0f)), easeExponentialInOut(fadeTo(0.5f, 0)),
                        call([&] { at = td.director.frameCount(); })));
    td.frames(60);
    EXPECT_EQ(at, 120u);
    EXPECT_EQ(node->scale(), 2.0f);
    EXPECT_EQ(node->opacity(), 0);
}
