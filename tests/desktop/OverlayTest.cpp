/*
 * Drives the overlay by hand through view size, banner, full-screen card and elapsed seconds, and
 * judges it by the quads that draw() appends to an empty vector. No window or clock is needed,
 * since time passes through update() alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Overlay.h"

namespace {

using hosts::Overlay;
using hosts::OverlayQuad;

TEST(OverlayTest, InterstitialClosesItselfAfterTwoSecondsAndBannerStays) {
    Overlay o;
    o.setViewSize(614, 921);
    o.setBanner(true);
    o.showInterstitial("main");
    std::vector<OverlayQuad> withCard;
    o.draw(withCard);
    o.update(1.9);
    EXPECT_TRUE(o.interstitialVisible());
    // 1.9 + 0.2 = 2.1 seconds in all, just past the two-second limit; the check before it stands
    // just short of it.
    o.update(0.2);
    EXPECT_FALSE(o.interstitialVisible());
    std::vector<OverlayQuad> bannerOnly;
    o.draw(bannerOnly);
    EXPECT_LT(bannerOnly.size(), withCard.size());
    // The banner is a strip along the bottom, its label inside it.
    ASSERT_FALSE(bannerOnly.empty());
    const OverlayQuad strip = bannerOnly.front();
    EXPECT_EQ(strip.w, 614);
    EXPECT_EQ(strip.y + strip.h, 921);
    // Integer division gives 115, so the strip may be at most 114 pixels high.
    EXPECT_LT(strip.h, 921 / 8);
    for (const OverlayQuad& q : bannerOnly) {
        EXPECT_GE(q.y, strip.y);
        EXPECT_LE(q.x + q.w, 614);
    }
    // However narrow the window, the label stays inside the strip.
    for (const int width : {300, 179, 90, 40, 8}) {
        SCOPED_TRACE(width);
        o.setViewSize(width, 295);
        std::vector<OverlayQuad> narrow;
        o.draw(narrow);
        ASSERT_FALSE(narrow.empty());
        EXPECT_EQ(narrow.front().w, width);
        for (const OverlayQuad& q : narrow) {
            EXPECT_GE(q.x, 0);
            EXPECT_LE(q.x + q.w, width);
        }
        // At 8 pixels the label may vanish altogether.
        if (width >= 40) {
            EXPECT_GT(narrow.size(), 5u);  // some label is drawn
        }
    }
    o.setBanner(false);
    std::vector<OverlayQuad> none;
    o.draw(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
