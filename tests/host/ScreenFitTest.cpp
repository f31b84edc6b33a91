#include "hosts/common/ScreenFit.h"

#include <gtest/gtest.h>

namespace {

using hosts::fitScreen;
using Mode = hosts::ScreenFit::Mode;

struct Case {
    const char* name;
    int viewW, viewH;
    Mode mode;
    hosts::ScreenFit expected;
};

TEST(ScreenFitTest, KeepsTheDesignAreaTwoByThreeAboveTheStripOrStretchesItOnRequest) {
    const Case cases[] = {
        // Exactly the design area and its strip: nothing to fit, both ways.
        {"design", 640, 1060, Mode::Keep, {640, 1060, 0, 0, 640, 960, 100}},
        {"design stretched", 640, 1060, Mode::Stretch, {640, 1060, 0, 0, 640, 960, 100}},
        // A tall phone: bands above and below the area, the strip at the bottom.
        {"portrait phone", 1170, 2532, Mode::Keep, {1170, 2532, 0, 297, 1170, 1755, 182}},
        {"portrait phone stretched",
         1170,
         2532,
         Mode::Stretch,
         {1170, 2532, 0, 0, 1170, 2350, 182}},
        // Sideways and on a desktop: bands beside the area, and the strip a tenth of the height
        // rather than a third.
        {"landscape phone", 844, 390, Mode::Keep, {844, 390, 304, 0, 236, 354, 36}},
        {"landscape phone stretched", 844, 390, Mode::Stretch, {844, 390, 0, 0, 844, 259, 131}},
        {"desktop", 1280, 800, Mode::Keep, {1280, 800, 398, 0, 483, 724, 75}},
        // The desktop host's own window for a 1280 x 1024 display is the area's shape exactly.
        {"desktop window", 556, 920, Mode::Keep, {556, 920, 0, 0, 556, 834, 86}},
        // Degenerate views still give an area of at least a pixel, never a negative one.
        {"tiny", 1, 2, Mode::Keep, {1, 2, 0, 0, 1, 1, 0}},
        {"tiny stretched", 1, 2, Mode::Stretch, {1, 2, 0, 0, 1, 2, 0}},
        {"zero", 0, 0, Mode::Keep, {1, 2, 0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        const hosts::ScreenFit f = fitScreen(c.viewW, c.viewH, c.mode);
        EXPECT_EQ(f, c.expected) << c.name << ": got " << f.gameX << "," << f.gameY << " "
                                 << f.gameW << "x" << f.gameH << " strip " << f.stripH;
        EXPECT_LE(f.gameY + f.gameH + f.stripH, f.viewH) << c.name;
        EXPECT_LE(f.gameX + f.gameW, f.viewW) << c.name;
    }
}

TEST(ScreenFitTest, OnlyPointsOnTheDesignAreaAreTheGames) {
    const hosts::ScreenFit f = fitScreen(844, 390, Mode::Keep);
    EXPECT_TRUE(f.inGame(304, 0));
    EXPECT_TRUE(f.inGame(539.9f, 353.9f));
    EXPECT_FALSE(f.inGame(303.9f, 100));  // left band
    EXPECT_FALSE(f.inGame(540, 100));     // right band
    EXPECT_FALSE(f.inGame(400, 354));     // the strip
}

TEST(ScreenFitTest, FitNamesAreKeepAndStretchOnly) {
    Mode m = Mode::Keep;
    EXPECT_TRUE(hosts::parseFitMode("stretch", m));
    EXPECT_EQ(m, Mode::Stretch);
    EXPECT_TRUE(hosts::parseFitMode("keep", m));
    EXPECT_EQ(m, Mode::Keep);
    EXPECT_FALSE(hosts::parseFitMode("Stretch", m));
    EXPECT_FALSE(hosts::parseFitMode("", m));
    EXPECT_EQ(m, Mode::Keep);
}

}  // namespace
