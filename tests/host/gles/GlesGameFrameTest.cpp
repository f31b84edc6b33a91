// The game's heaviest screen through the GL renderer, whose soft particles go through its
// low-resolution pass, against the software rasterizer's frame of the same render list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EglTarget.h"
#include "GlesRenderer.h"
#include "HeadlessHost.h"

namespace {

using namespace glestest;

// Mean channel difference over a box of `a` at (ax, ay) and the whole of `b`, and the share of
// its pixels whose channels all differ by at most the tolerance.
struct BoxDifference {
    double mean = 0;
    double within = 0;
    int worst = 0;
};

BoxDifference compareBox(const rt::Image& a, int ax, int ay, const rt::Image& b, int tolerance) {
    BoxDifference d;
    double sum = 0;
    long close = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const std::uint8_t* p = a.pixel(ax + x, ay + y);
            const std::uint8_t* q = b.pixel(x, y);
            int m = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(p[c] - q[c]);
                sum += diff;
                m = std::max(m, diff);
            }
            d.worst = std::max(d.worst, m);
            if (m <= tolerance) ++close;
        }
    const double pixels = static_cast<double>(b.width) * b.height;
    d.mean = sum / (3 * pixels);
    d.within = static_cast<double>(close) / pixels;
    return d;
}

class GlesGameFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!m_target.open(why)) GTEST_SKIP() << "no GL to test here: " << why;
    }
    EglTarget m_target;
};

// The tolerance hosts/README.md states: the pass softens the puffs' outlines and nothing else
// (drawn at full resolution the same frames are within 0.1 levels on the mean; a pass drawing
// the smoke a sixth across, blind to its outlines, is 0.7 levels off with 0.8 % of the pixels
// past 24 levels).
TEST_F(GlesGameFrameTest, TheBurningCarDrawnWithSmallerParticlesLooksLikeTheRasterizersFrame) {
    headless::HostOptions options;
    options.assetsDir = ORVANTIDE_ASSETS_DIR;
    options.startScene = "CarResuceScene";
    headless::HeadlessHost host(options);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    CollectingLog log;
    gles::GlesRenderer gl(&log);
    ASSERT_TRUE(gl.ok()) << gl.error();
    // Into the opening's fire and past it, where both fires burn at their fullest.
    for (double at : {4.0, 9.0}) {
        SCOPED_TRACE("at " + std::to_string(at) + " s");
        host.advance(at - host.time());
        host.core().render();
        const rt::RenderList& list = host.director().renderList();
        std::size_t soft = 0;
        for (const rt::RenderQuad& q : list.quads()) soft += q.soft ? 1 : 0;
        ASSERT_GT(soft, 1000u);
        // The whole frame, and the design area inside a wider view with bands round it: the
        // offscreen picture must land where the area is, the right way up, at the area's scale.
        const gles::ViewArea areas[] = {{0, 0, kW, kH}, {40, 300, 400, 600}};
        for (const gles::ViewArea& area : areas) {
            SCOPED_TRACE("area at " + std::to_string(area.x) + "," + std::to_string(area.y));
            gl.draw(list, {640, 960}, kW, kH, area, {38, 74, 140, 255});
            glFinish();
            EXPECT_GT(gl.largestSoftDivisor(), 1);
            rt::Image reference;
            reference.width = area.w;
            reference.height = area.h;
            reference.rgba.assign(static_cast<std::size_t>(area.w) * area.h * 4, 0);
            rt::Rasterizer().draw(list, reference, {640, 960});
            const rt::Image drawn = m_target.read();
            const BoxDifference d = compareBox(drawn, area.x, area.y, reference, 24);
            EXPECT_LT(d.mean, 0.6) << "worst " << d.worst;
            EXPECT_GT(d.within, 0.998) << "worst " << d.worst;
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
