/*
 * Checks that a frame name pattern is accepted only with exactly one plain %d, and that a refused
 * pattern is reported instead of being formatted. The second test follows a refusal up into
 * Animation, which ends up empty with the error in the log. A doubled percent is ordinary text and
 * comes out as one percent sign.
 */
#include <gtest/gtest.h>

#include "TestDirector.h"
#include "runtime/action/Animate.h"
#include "runtime/resources/FrameName.h"

namespace {

TEST(FrameName, FillsTheOneNumberAndRefusesAnyOtherConversion) {
    struct Case {
        const char* pattern;
        int number;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"g%d.png", 3, "g3.png"},
        {"%d", 12, "12"},
        {"dressupscene/small/%d.png", 10, "dressupscene/small/10.png"},
        {"100%%/c%d.png", 2, "100%/c2.png"},
        {"n%d", -4, "n-4"},
        {"c.png", 1, nullptr},      // no number: every frame the same
        {"%d-%d.png", 1, nullptr},  // two numbers, one value
        {"%s.png", 1, nullptr},     // would read a string that is not there
        {"%n%d", 1, nullptr},       // would write through a pointer
        {"%5d.png", 1, nullptr},
        {"g%d.png%", 1, nullptr},  // a lone percent at the end
        {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A recognisable starting value shows that a refusal leaves the output as it was.
        std::string out = "untouched", error;
        const bool ok = rt::formatFrameName(c.pattern, c.number, out, error);
        if (c.expected != nullptr) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, "untouched");
            EXPECT_NE(error.find(c.pattern), std::string::npos)
                << "the error names the pattern: " << error;
        }
    }
}

TEST(FrameName, AnAnimationFromABadPatternHasNoFramesAndOneError) {
    rttest::TestDirector td;
    // Three frames are asked for, yet the bad pattern must be logged once, not once per frame.
    const rt::Animation a = rt::Animation::fromFrames("h%s.png", 3, 0.1f);
    EXPECT_TRUE(a.frames.empty());
    EXPECT_EQ(td.log.count(rt::LogLevel::Error), 1);
    EXPECT_TRUE(td.log.contains("h%s.png"));
}

}  // namespace
