/*
 * Holds the dmath functions to three grades of accuracy: exact float equality at chosen points,
 * fixed answers for NaN, infinity, signed zero and overflow, and at most one unit in the last
 * place from the C library over swept ranges. The closing test carries the exactness through a
 * Node, whose turned box and converted point must be whole numbers. Loosening an exact comparison
 * to a tolerance would let last-bit differences through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/base/DetMath.h"
#include "runtime/scene/Node.h"

namespace {

using namespace rt;

// Known values, bit for bit: the float nearest to the true result.
TEST(DetMath, KnownValuesComeOutAsTheNearestFloat) {
    EXPECT_EQ(dmath::sin(1.0f), 0.84147095680236816f);
    EXPECT_EQ(dmath::cos(1.0f), 0.54030227661132812f);
    EXPECT_EQ(dmath::sin(100.0f), -0.50636565685272217f);
    EXPECT_EQ(dmath::cos(0.5f), 0.87758255004882812f);
    EXPECT_EQ(dmath::exp2(0.5f), 1.4142135381698608f);
    EXPECT_EQ(dmath::exp2(-3.3f), 0.10153155028820038f);
    EXPECT_EQ(dmath::pow(10.0f, -2.0f), 0.0099999997764825821f);
    EXPECT_EQ(dmath::pow(1.5f, 2.5f), 2.7556760311126709f);
    EXPECT_EQ(dmath::atan2(1.0f, 1.0f), 0.78539818525314331f);
    EXPECT_EQ(dmath::atan2(1.0f, 2.0f), 0.46364760398864746f);
    EXPECT_EQ(dmath::atan2(-1.0f, -1.0f), -2.3561944961547852f);

    struct Degrees {
        float angle, sine, cosine;
    };
    // Multiples of 90 must give exactly 0, 1 or -1, which plain radians in float would miss
    // because pi has no exact float. The last row checks that whole turns come off without loss:
    // -3600090 is -10000 turns and -90 degrees, so the sine is -1.
    const Degrees table[] = {
        {0, 0, 1},
        {90, 1, 0},
        {180, 0, -1},
        {270, -1, 0},
        {-90, -1, 0},
        {360, 0, 1},
        {450, 1, 0},
        {-720, 0, 1},
        {30, 0.5f, 0.86602538824081421f},
        {60, 0.86602538824081421f, 0.5f},
        {45, 0.70710676908493042f, 0.70710676908493042f},
        {10, 0.17364817857742310f, 0.98480772972106934f},
        {-3600090, -1, 0},
    };
    for (const Degrees& d : table) {
        SCOPED_TRACE(d.angle);
        // 2 lies outside the range of sine and cosine, so an output left unwritten cannot pass.
        float s = 2, c = 2;
        dmath::sinCosDegrees(d.angle, s, c);
        EXPECT_EQ(s, d.sine);
        EXPECT_EQ(c, d.cosine);
    }
}

TEST(DetMath, EdgesAndSpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(dmath::exp2(3), 8);
    EXPECT_EQ(dmath::exp2(-10), 1.0f / 1024);
    EXPECT_EQ(dmath::exp2(0), 1);
    // The largest float lies just below 2^128, so this overflows to infinity. At the other end
    // 2^-149 is the smallest positive float, and 2^-160 rounds to 0.
    EXPECT_EQ(dmath::exp2(128), inf);
    EXPECT_EQ(dmath::exp2(-160), 0);
    EXPECT_EQ(dmath::exp2(-149), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(std::isnan(dmath::exp2(NAN)));
    EXPECT_EQ(dmath::pow(2, 10), 1024);
    EXPECT_EQ(dmath::pow(9, 0.5f), 3);
    EXPECT_EQ(dmath::pow(-2, 3), -8);
    EXPECT_EQ(dmath::pow(-2, 2), 4);
    EXPECT_TRUE(std::isnan(dmath::pow(-2, 0.5f)));
    EXPECT_EQ(dmath::pow(0, 2), 0);
    EXPECT_EQ(dmath::pow(0, -1), inf);
    EXPECT_EQ(dmath::pow(5, 0), 1);
    EXPECT_FLOAT_EQ(dmath::atan2(0, -1), 3.14159265f);
    // The sign of zero picks the side of the negative x axis: +0 gives pi, -0 gives minus pi.
    EXPECT_FLOAT_EQ(dmath::atan2(-0.0f, -1), -3.14159265f);
    EXPECT_FLOAT_EQ(dmath::atan2(1, 0), 1.57079633f);
    EXPECT_EQ(dmath::atan2(0, 1), 0);
    EXPECT_FLOAT_EQ(dmath::atan2(inf, inf), 0.78539816f);
    EXPECT_TRUE(std::isnan(dmath::sin(inf)));
    float s = 0, c = 0;
    dmath::sinCosDegrees(NAN, s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

// Within one unit in the last place of the C library's answers, across the ranges the game uses.
TEST(DetMath, AgreesWithTheCLibraryToOneUnitInTheLastPlace) {
    auto ulps = [](float a, float b) {
        // The unit is the step from |b| to the next float up, 2^-23 when b is 1. It stays above
        // zero even for b = 0, so the division is defined.
        const float gap =
            std::nextafter(std::fabs(b), std::numeric_limits<float>::infinity()) - std::fabs(b);
        return std::fabs(a - b) / gap;
    };
    for (float x = -60.0f; x <= 60.0f; x += 0.0137f) {
        EXPECT_LE(ulps(dmath::sin(x), std::sin(x)), 1.0f) << x;
        EXPECT_LE(ulps(dmath::cos(x), std::cos(x)), 1.0f) << x;
    }
    for (float x = -40.0f; x <= 40.0f; x += 0.0093f)
        EXPECT_LE(ulps(dmath::exp2(x), std::exp2(x)), 1.0f) << x;
    for (float b = 0.05f; b <= 20.0f; b += 0.37f)
        for (float y = -6.0f; y <= 6.0f; y += 0.41f)
            EXPECT_LE(ulps(dmath::pow(b, y), std::pow(b, y)), 1.0f) << b << "^" << y;
    for (float y = -5.0f; y <= 5.0f; y += 0.31f)
        for (float x = -5.0f; x <= 5.0f; x += 0.29f)
            EXPECT_LE(ulps(dmath::atan2(y, x), std::atan2(y, x)), 1.0f) << y << "," << x;
}

// A quarter turn lands corners on whole numbers, not a hair beside them.
TEST(DetMath, ANodeTurnedARightAngleHasAnExactBox) {
    auto node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0, 0});
    node->setPosition(200, 300);
    for (const float turn : {90.0f, 180.0f, 270.0f, -90.0f, 450.0f}) {
        SCOPED_TRACE(turn);
        node->setRotation(turn);
        const Rect box = node->boundingBox();
        EXPECT_EQ(box.origin.x, std::floor(box.origin.x));
        EXPECT_EQ(box.origin.y, std::floor(box.origin.y));
        // A quarter turn makes the box 50 x 100 and a half turn 100 x 50, so the sum is 150 for
        // each listed angle.
        EXPECT_EQ(box.size.width + box.size.height, 150);
    }
    node->setRotation(90);
    // Rotation is clockwise with y upwards, so a point 100 to the right lands 100 below the
    // position: (200, 300 - 100).
    EXPECT_EQ(node->convertToWorldSpace({100, 0}), Vec2(200, 200));
}

}  // namespace
