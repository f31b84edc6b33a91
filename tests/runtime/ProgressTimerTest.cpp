/*
 * Checks how ProgressTimer turns a percentage into a visible part of its sprite. The bar test sets
 * midpoint, rate and percentage, then compares revealedFraction and, after a render, the corners
 * and uvs of the emitted quad with the same expected rectangle. The other tests cover clamping,
 * the empty draw at zero and the progressTo action. Each test builds its own TestDirector and
 * scene, and quads are read only after render has been called.
 */
#include <gtest/gtest.h>

#include "TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/ProgressTimer.h"

using namespace rt;

namespace {

struct BarCase {
    const char* name;
    // The midpoint is the side that stays put as the bar grows; a rate of 0 on an axis leaves that
    // axis fully shown.
    Vec2 midpoint, rate;
    float percent;
    // Given as x, y, width, height: 25 percent from the right starts at 1 - 0.25 = 0.75 and is
    // 0.25 wide.
    Rect revealed;  // fractions of the content box, origin bottom-left
};

// The three bars the game uses: filling upward, revealed from the left, revealed from the right.
const BarCase kBars[] = {
    {"up", {0, 0}, {0, 1}, 25, {0, 0, 1, 0.25f}},
    {"up", {0, 0}, {0, 1}, 50, {0, 0, 1, 0.5f}},
    {"up", {0, 0}, {0, 1}, 100, {0, 0, 1, 1}},
    {"from left", {0, 0}, {1, 0}, 25, {0, 0, 0.25f, 1}},
    {"from left", {0, 0}, {1, 0}, 50, {0, 0, 0.5f, 1}},
    {"from left", {0, 0}, {1, 0}, 100, {0, 0, 1, 1}},
    {"from right", {1, 1}, {1, 0}, 25, {0.75f, 0, 0.25f, 1}},
    {"from right", {1, 1}, {1, 0}, 50, {0.5f, 0, 0.5f, 1}},
    {"from right", {1, 1}, {1, 0}, 100, {0, 0, 1, 1}},
};

}  // namespace

TEST(ProgressTimer, BarsRevealTheRightPartAndEmitMatchingCornersAndUvs) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* bar = scene->addChild(ProgressTimer::create(Sprite::create("fixture/button.png")));
    // Anchored at its bottom-left corner, the bar starts exactly at (100, 200), so an expected
    // corner is that point plus fraction times size.
    bar->setAnchorPoint({0, 0});
    bar->setPosition(100, 200);
    const Size size = bar->contentSize();
    // With a zero width the expected corners would coincide and the position checks would prove
    // little.
    ASSERT_GT(size.width, 0);
    // One bar serves all cases, so this also shows that new settings replace those already drawn.
    for (const BarCase& c : kBars) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.percent << "%");
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percent);
        const Rect f = bar->revealedFraction();
        EXPECT_NEAR(f.minX(), c.revealed.minX(), 1e-5);
        EXPECT_NEAR(f.minY(), c.revealed.minY(), 1e-5);
        EXPECT_NEAR(f.maxX(), c.revealed.maxX(), 1e-5);
        EXPECT_NEAR(f.maxY(), c.revealed.maxY(), 1e-5);

        td.director.render();
        // Must hold before the first quad is read below.
        ASSERT_EQ(td.director.renderList().size(), 1u);
        const RenderQuad& q = td.director.renderList().quads()[0];
        const float x0 = 100 + c.revealed.minX() * size.width,
                    x1 = 100 + c.revealed.maxX() * size.width;
        const float y0 = 200 + c.revealed.minY() * size.height,
                    y1 = 200 + c.revealed.maxY() * size.height;
        // Corner 0 is the bottom left and corner 2 the top right. Positions get a looser tolerance
        // than fractions because they are in the hundreds.
        EXPECT_NEAR(q.pos[0].x, x0, 1e-3);
        EXPECT_NEAR(q.pos[0].y, y0, 1e-3);
        EXPECT_NEAR(q.pos[2].x, x1, 1e-3);
        EXPECT_NEAR(q.pos[2].y, y1, 1e-3);
        // The picture is not squeezed: the uvs cut the same part out of it (v = 0 at its top row).
        EXPECT_NEAR(q.uv[0].x, c.revealed.minX(), 1e-5);
        // v runs downward while the box runs upward: at 25 percent filling up, v goes from 1 at
        // the bottom to 0.75 at the top.
        EXPECT_NEAR(q.uv[0].y, 1 - c.revealed.minY(), 1e-5);
        EXPECT_NEAR(q.uv[2].x, c.revealed.maxX(), 1e-5);
        EXPECT_NEAR(q.uv[2].y, 1 - c.revealed.maxY(), 1e-5);
    }
}

TEST(ProgressTimer, PercentagesClampAndZeroDrawsNothing) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* bar = scene->addChild(ProgressTimer::create(Sprite::create("fixture/button.png")));
    bar->setPercentage(140);
    EXPECT_EQ(bar->percentage(), 100);
    bar->setPercentage(-5);
    EXPECT_EQ(bar->percentage(), 0);
    td.director.render();
    // An empty bar must add no quad at all, not one without area.
    EXPECT_EQ(td.director.renderList().size(), 0u);
}

TEST(ProgressTimer, ProgressToRunsFromTheCurrentPercentage) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* bar = scene->addChild(ProgressTimer::create(Sprite::create("fixture/button.png")));
    bar->setPercentage(40);
    bar->runAction(progressTo(0.5f, 60));
    td.frames(15);
    // Halfway through the half second: 40 + (60 - 40) / 2 = 50.
    EXPECT_NEAR(bar->percentage(), 50, 1e-3);
    td.frames(15);
    // Exact comparison: the action has to land on its target without rounding drift.
    EXPECT_EQ(bar->percentage(), 60);
    // Starts from 60 and aims past the end; the bar's own clamp holds the result at 100.
    bar->runAction(progressTo(0.5f, 130));
    td.frames(30);
    EXPECT_EQ(bar->percentage(), 100);
}
