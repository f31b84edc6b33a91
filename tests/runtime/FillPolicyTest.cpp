#include "runtime/render/FillPolicy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

rt::RenderQuad square(float x, float y, float side, bool soft, const rt::Texture* t = nullptr,
                      std::uint8_t alpha = 255) {
    rt::RenderQuad q;
    q.texture = t;
    q.pos[0] = {x, y};
    q.pos[1] = {x + side, y};
    q.pos[2] = {x + side, y + side};
    q.pos[3] = {x, y + side};
    q.uv[0] = {0, 1};
    q.uv[1] = {1, 1};
    q.uv[2] = {1, 0};
    q.uv[3] = {0, 0};
    q.color = {255, 255, 255, alpha};
    q.soft = soft;
    return q;
}

TEST(FillPolicyTest, SmallPuffsStayFullSizeBigOnesShrinkUpToTheLimitAndDetailedPicturesLess) {
    const struct {
        float side, picture;
        int divisor;
    } cases[] = {{0, 0, 1},
                 {-5, 0, 1},
                 {NAN, 0, 1},
                 {8, 0, 1},
                 {23, 0, 1},
                 {24, 0, 2},
                 {50, 0, 4},
                 {64, 0, 5},
                 {500, 0, rt::kMaxSoftDivisor},
                 // A 32-texel blur keeps the dozen-texel rule; a 60-texel picture with an
                 // outline keeps a third of its texels across.
                 {50, 32, 4},
                 {50, 60, 2},
                 {75, 58, 3},
                 {19, 60, 1},
                 {2000, 60, rt::kMaxSoftDivisor}};
    for (const auto& c : cases)
        EXPECT_EQ(rt::softDivisor(c.side, c.picture), c.divisor)
            << "side " << c.side << ", picture " << c.picture;
}

// A 100 x 100 output over a 100 x 100 design area: one design unit is one pixel.
TEST(FillPolicyTest, CountsEachQuadClippedToTheOutputAndNothingForWhatDrawsNothing) {
    rt::Texture trimmed;
    trimmed.image.width = 10;
    trimmed.image.height = 20;
    trimmed.image.rgba.assign(10 * 20 * 4, 255);
    trimmed.image.sourceWidth = 20;
    trimmed.image.sourceHeight = 20;
    rt::RenderQuad turned = square(25, 25, 50, false);
    // A square turned by 45 degrees about the output's centre, its corners 20 units outside.
    const float c = 50, r = 70;
    turned.pos[0] = {c, c - r};
    turned.pos[1] = {c + r, c};
    turned.pos[2] = {c, c + r};
    turned.pos[3] = {c - r, c};
    const struct {
        const char* name;
        rt::RenderQuad quad;
        double screens;
    } cases[] = {
        {"the whole output", square(0, 0, 100, false), 1.0},
        {"half off the left", square(-50, 0, 100, false), 0.5},
        {"off the output", square(200, 200, 50, false), 0.0},
        {"bigger than the output", square(-100, -100, 300, false), 1.0},
        {"turned, corners cut off", turned, (2 * r * r - 4 * (r - 50) * (r - 50)) / 10000.0},
        {"fully transparent", square(0, 0, 100, false, nullptr, 0), 0.0},
        {"a picture trimmed to its left half", square(0, 0, 100, false, &trimmed), 0.5},
    };
    for (const auto& k : cases) {
        rt::RenderList list;
        list.add(k.quad);
        EXPECT_NEAR(rt::filledScreens(list, {100, 100}, 100, 100), k.screens, 1e-4) << k.name;
    }
}

// Big puffs over a 600 x 600 output: at a sixth across, each costs a thirty-sixth of its pixels,
// plus the one copy of the texels they touched; a small spark after them is drawn as it is.
TEST(FillPolicyTest, ASoftRunCostsItsOffscreenPixelsAndTheCopyOfTheBoxItTouched) {
    rt::RenderList list;
    for (int i = 0; i < 10; ++i) list.add(square(120, 120, 240, true));
    list.add(square(0, 0, 60, false));
    const rt::RenderQuad* q = list.quads().data();
    const rt::RenderRun run = rt::nextRun(q, q + list.size(), {1, 1, 600}, 600, 600);
    ASSERT_EQ(run.end, q + 10);
    ASSERT_EQ(run.divisor, 6);
    EXPECT_EQ(run.targetW, 100);
    EXPECT_EQ(run.targetH, 100);
    // Texels 20..60 across and 40..80 down (rows from the top), and one more round them.
    EXPECT_EQ(run.x0, 19);
    EXPECT_EQ(run.x1, 61);
    EXPECT_EQ(run.y0, 39);
    EXPECT_EQ(run.y1, 81);
    const double copy = (42 * 6.0) * (42 * 6.0);
    const double expected = (10 * 240.0 * 240 / 36 + copy + 60 * 60) / (600.0 * 600);
    EXPECT_NEAR(rt::filledScreens(list, {600, 600}, 600, 600), expected, 1e-6);
    // A renderer that cannot draw offscreen fills every puff whole.
    EXPECT_NEAR(rt::filledScreens(list, {600, 600}, 600, 600, false),
                (10 * 240.0 * 240 + 60 * 60) / (600.0 * 600), 1e-6);
    // The same puffs transparent are no run at all.
    rt::RenderList clear;
    for (int i = 0; i < 10; ++i) clear.add(square(120, 120, 240, true, nullptr, 0));
    const rt::RenderQuad* cq = clear.quads().data();
    EXPECT_EQ(rt::nextRun(cq, cq + 10, {1, 1, 600}, 600, 600).divisor, 1);
    EXPECT_EQ(rt::filledScreens(clear, {600, 600}, 600, 600), 0);
    // Two puffs in opposite corners would cost the copy of nearly the whole output: drawn as
    // they are instead.
    rt::RenderList spread;
    spread.add(square(0, 0, 240, true));
    spread.add(square(360, 360, 240, true));
    const rt::RenderQuad* sq = spread.quads().data();
    EXPECT_EQ(rt::nextRun(sq, sq + 2, {1, 1, 600}, 600, 600).divisor, 1);
    EXPECT_NEAR(rt::filledScreens(spread, {600, 600}, 600, 600), 2 * 240.0 * 240 / (600 * 600),
                1e-6);
}

TEST(FillPolicyTest, APuffFarOffTheOutputGivesABoxWithinTheTarget) {
    rt::RenderList list;
    for (int i = 0; i < 40; ++i) {
        list.add(square(-1e9f, -1e9f, 240, true));
        list.add(square(1e9f, 1e9f, 240, true));
    }
    const rt::RenderQuad* q = list.quads().data();
    const rt::RenderRun run = rt::nextRun(q, q + list.size(), {1, 1, 600}, 600, 600);
    EXPECT_EQ(run.divisor, 6);
    EXPECT_GE(run.x0, 0);
    EXPECT_LE(run.x1, run.targetW);
    EXPECT_GE(run.y0, 0);
    EXPECT_LE(run.y1, run.targetH);
}

// Particles of two systems one after the other: small flames and big smoke each get their own
// divisor, and systems whose puffs want the same one (or none shows) share a single pass.
TEST(FillPolicyTest, ASoftRunEndsWherePuffsOfAnotherPictureWantAnotherDivisor) {
    rt::Texture flame, smoke, spark;
    flame.image.width = flame.image.height = 64;
    smoke.image.width = smoke.image.height = 64;
    spark.image.width = spark.image.height = 64;
    rt::RenderList list;
    for (int i = 0; i < 20; ++i) list.add(square(100, 100, 25, true, &flame));    // 1
    for (int i = 0; i < 20; ++i) list.add(square(100, 100, 100, true, &smoke));   // 4
    for (int i = 0; i < 20; ++i) list.add(square(100, 100, 0, true, &spark, 0));  // none shows
    for (int i = 0; i < 20; ++i) list.add(square(300, 300, 90, true, &flame));    // 4
    list.add(square(0, 0, 10, false));
    const rt::RenderQuad* q = list.quads().data();
    const rt::RenderQuad* last = q + list.size();
    const rt::OutputMapping m{1, 1, 600};
    const rt::RenderRun first = rt::nextRun(q, last, m, 600, 600);
    EXPECT_TRUE(first.soft);
    EXPECT_EQ(first.end, q + 20);
    EXPECT_EQ(first.divisor, 1);
    const rt::RenderRun second = rt::nextRun(first.end, last, m, 600, 600);
    EXPECT_EQ(second.end, q + 80);
    EXPECT_EQ(second.divisor, 4);
    // Its box covers both pictures' puffs: 100..390 across, rows 210..500 from the top.
    EXPECT_EQ(second.x0, 24);
    EXPECT_EQ(second.x1, 99);
    EXPECT_EQ(second.y0, 51);
    EXPECT_EQ(second.y1, 126);
    const rt::RenderRun third = rt::nextRun(second.end, last, m, 600, 600);
    EXPECT_FALSE(third.soft);
    EXPECT_EQ(third.end, last);
}

}  // namespace
