#include <gtest/gtest.h>

#include <random>
#include <set>

#include "Overlay.h"
#include "runtime/services/RecordingLog.h"

namespace {

using desktop::Overlay;
using desktop::OverlayRect;

struct Centre {
    int x, y;
};
Centre centre(const OverlayRect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

class OverlayTest : public ::testing::Test {
protected:
    Overlay make(unsigned seed) {
        Overlay o(
            log,
            [this](const std::string& url) {
                opened.push_back(url);
                return true;
            },
            seed);
        o.setViewSize(614, 921);
        return o;
    }

    int correctButton(const Overlay& o) const {
        for (int i = 0; i < 3; ++i)
            if (o.answerValue(i) == o.questionA() + o.questionB()) return i;
        return -1;
    }

    void pressButton(Overlay& o, int button) {
        const Centre c = centre(o.gateLayout().answers[button]);
        EXPECT_TRUE(o.press(c.x, c.y));
    }

    rt::RecordingLog log;
    std::vector<std::string> opened;
};

TEST_F(OverlayTest, RightAnswersOpenThePageOnce) {
    Overlay o = make(7);
    o.askToOpen("https://example.org/privacy");
    for (int q = 0; q < Overlay::kQuestions; ++q) {
        ASSERT_TRUE(o.gateOpen());
        EXPECT_EQ(o.question(), q);
        // Three different answers, exactly one of them right.
        std::set<int> values = {o.answerValue(0), o.answerValue(1), o.answerValue(2)};
        EXPECT_EQ(values.size(), 3u);
        const int right = correctButton(o);
        ASSERT_GE(right, 0);
        EXPECT_TRUE(opened.empty());
        pressButton(o, right);
    }
    EXPECT_FALSE(o.gateOpen());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
}

TEST_F(OverlayTest, AWrongAnswerOrCancelClosesWithoutOpening) {
    Overlay o = make(11);
    // Wrong at the last question still opens nothing.
    o.askToOpen("https://example.org/a");
    pressButton(o, correctButton(o));
    pressButton(o, (correctButton(o) + 1) % 3);
    EXPECT_FALSE(o.gateOpen());

    o.askToOpen("https://example.org/b");
    const Centre c = centre(o.gateLayout().cancel);
    EXPECT_TRUE(o.press(c.x, c.y));
    EXPECT_FALSE(o.gateOpen());

    o.askToOpen("https://example.org/c");
    o.cancelGate();
    EXPECT_FALSE(o.gateOpen());
    EXPECT_TRUE(opened.empty());
}

TEST_F(OverlayTest, RandomTappingRarelyGetsThrough) {
    // A child hitting answer buttons at random, over and over.
    std::mt19937 child(1234);
    int passed = 0;
    const int tries = 3000;
    Overlay o = make(99);
    for (int t = 0; t < tries; ++t) {
        o.askToOpen("https://example.org");
        while (o.gateOpen()) pressButton(o, std::uniform_int_distribution<int>(0, 2)(child));
        passed = static_cast<int>(opened.size());
    }
    // One in 27 is what three three-way questions allow; two would let one in nine through.
    EXPECT_LT(passed, tries * 6 / 100);
    EXPECT_GT(passed, 0);
}

TEST_F(OverlayTest, TheGateTakesEveryPressWhileOpenAndAdvertisementsTakeNone) {
    Overlay o = make(3);
    o.setBanner(true);
    o.showInterstitial("mid");
    EXPECT_FALSE(o.press(307, 460));
    EXPECT_FALSE(o.press(307, 915));  // on the banner

    o.askToOpen("https://example.org");
    EXPECT_TRUE(o.press(2, 2));  // outside every button: still not the game's
    EXPECT_TRUE(o.gateOpen());
    // A second request while one is being asked about does not swap the page.
    o.askToOpen("https://example.org/other");
    EXPECT_EQ(o.pendingUrl(), "https://example.org");
    o.cancelGate();
    EXPECT_FALSE(o.press(2, 2));
}

TEST_F(OverlayTest, InterstitialClosesItselfAfterTwoSecondsAndBannerStays) {
    Overlay o = make(5);
    o.setBanner(true);
    o.showInterstitial("main");
    std::vector<OverlayRect> withCard;
    o.draw(withCard);
    o.update(1.9);
    EXPECT_TRUE(o.interstitialVisible());
    o.update(0.2);
    EXPECT_FALSE(o.interstitialVisible());
    std::vector<OverlayRect> bannerOnly;
    o.draw(bannerOnly);
    EXPECT_LT(bannerOnly.size(), withCard.size());
    // The banner is a strip along the bottom, its label inside it.
    ASSERT_FALSE(bannerOnly.empty());
    const OverlayRect strip = bannerOnly.front();
    EXPECT_EQ(strip.w, 614);
    EXPECT_EQ(strip.y + strip.h, 921);
    EXPECT_LT(strip.h, 921 / 8);
    for (const OverlayRect& r : bannerOnly) {
        EXPECT_GE(r.y, strip.y);
        EXPECT_LE(r.x + r.w, 614);
    }
    o.setBanner(false);
    std::vector<OverlayRect> none;
    o.draw(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
