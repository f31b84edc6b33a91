/*
 * Checks how android::ScreenLayout::of splits a surface into the game's area and a strip below it,
 * and how inGame tells points in that area from the rest. Insets come off first, then the strip.
 */
#include <gtest/gtest.h>

#include "hosts/android/ScreenLayout.h"

namespace {

// The game and the banner's strip inside what the system keeps, at the surfaces phones report.
TEST(AndroidScreenLayout, TheGameAndItsStripStayInsideTheInsets) {
    const struct {
        const char* what;
        int w, h;
        // With {0, 96, 0, 63}, 2340 rows shrink to 2181; a strip of 168 leaves the game 2013, so
        // the strip starts at 96 + 2013 = 2109.
        android::Insets in;
        int gameX, gameY, gameW, gameH, stripY, stripH;
    } cases[] = {
        {"a phone, no bars", 1080, 2340, {}, 0, 0, 1080, 2172, 2172, 168},
        {"status and gesture bars", 1080, 2340, {0, 96, 0, 63}, 0, 96, 1080, 2013, 2109, 168},
        {"a cut-out at the side", 2340, 1080, {80, 0, 0, 0}, 80, 0, 2260, 727, 727, 353},
        {"bars taller than the surface",
         1080,
         2340,
         {0, 2000, 0, 400},
         0,
         0,
         1080,
         2172,
         2172,
         168},
        {"negative insets", 1200, 1920, {-5, -5, -5, -5}, 0, 0, 1200, 1733, 1733, 187},
        {"a one-pixel surface", 1, 1, {}, 0, 0, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const android::ScreenLayout l = android::ScreenLayout::of(c.w, c.h, c.in);
        EXPECT_EQ(l.gameX, c.gameX);
        EXPECT_EQ(l.gameY, c.gameY);
        EXPECT_EQ(l.gameW, c.gameW);
        EXPECT_EQ(l.gameH, c.gameH);
        EXPECT_EQ(l.stripY, c.stripY);
        EXPECT_EQ(l.stripH, c.stripH);
    }
    // The area includes its first row and column but not its far edges: row 96 is in, column 1080
    // is out.
    const android::ScreenLayout phone = android::ScreenLayout::of(1080, 2340, {0, 96, 0, 63});
    EXPECT_TRUE(phone.inGame(0, 96));
    EXPECT_FALSE(phone.inGame(540, 95));
    EXPECT_FALSE(phone.inGame(540, 2109));  // the strip's first row
    EXPECT_FALSE(phone.inGame(1080, 500));
}

}  // namespace
