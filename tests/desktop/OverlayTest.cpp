#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "Overlay.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/services/RecordingLog.h"

namespace {

using hosts::Overlay;
using hosts::OverlayQuad;
using hosts::OverlayRect;

struct Centre {
    int x, y;
};
Centre centre(const OverlayRect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

bool inside(const OverlayRect& outer, const OverlayRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Files in memory, for trees that hold damaged fonts.
class MemoryAssets : public rt::AssetSource {
public:
    std::map<std::string, std::string> files;
    bool read(const std::string& path, std::vector<std::uint8_t>& out) const override {
        auto found = files.find(path);
        out.clear();
        if (found == files.end()) return false;
        out.assign(found->second.begin(), found->second.end());
        return true;
    }
    bool exists(const std::string& path) const override { return files.count(path) != 0; }
    std::string describe() const override { return "memory"; }
};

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

    void pressKey(Overlay& o, int key) {
        const Centre c = centre(o.gateLayout().keys[key]);
        EXPECT_TRUE(o.press(c.x, c.y));
    }

    // Types `value` on the pad and presses OK.
    void answer(Overlay& o, int value) {
        for (char c : std::to_string(value)) pressKey(o, c - '0');
        pressKey(o, Overlay::kOkKey);
    }

    rt::RecordingLog log;
    std::vector<std::string> opened;
};

TEST_F(OverlayTest, TwoRightAnswersOpenThePageOnce) {
    Overlay o = make(7);
    o.askToOpen("https://example.org/privacy");
    int firstProduct = 0;
    for (int q = 0; q < Overlay::kQuestions; ++q) {
        ASSERT_TRUE(o.gateOpen());
        EXPECT_EQ(o.question(), q);
        EXPECT_EQ(o.typed(), "");
        const int product = o.questionA() * o.questionB();
        // Knowing the first fact never answers the second.
        if (q == 0)
            firstProduct = product;
        else
            EXPECT_NE(product, firstProduct);
        EXPECT_TRUE(opened.empty());
        answer(o, product);
    }
    EXPECT_FALSE(o.gateOpen());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
    EXPECT_TRUE(log.contains("parental gate passed; opening https://example.org/privacy"));
}

TEST_F(OverlayTest, ThePadTypesUpToTwoDigitsAndTakesThemBack) {
    Overlay o = make(21);
    o.typeDigit(4);  // nothing to type into yet
    o.askToOpen("https://example.org");
    EXPECT_EQ(o.typed(), "");
    pressKey(o, Overlay::kOkKey);  // OK with nothing typed is not an answer
    pressKey(o, Overlay::kEraseKey);
    EXPECT_TRUE(o.gateOpen());
    EXPECT_EQ(o.typed(), "");
    pressKey(o, 0);
    pressKey(o, 7);
    pressKey(o, 9);  // a third digit does not fit
    EXPECT_EQ(o.typed(), "07");
    pressKey(o, Overlay::kEraseKey);
    EXPECT_EQ(o.typed(), "0");
    // The keyboard's keys do what the pad's do.
    o.eraseDigit();
    o.typeDigit(1);
    o.typeDigit(2);
    EXPECT_EQ(o.typed(), "12");
    o.typeDigit(-1);
    o.typeDigit(10);
    EXPECT_EQ(o.typed(), "12");
    o.eraseDigit();
    o.eraseDigit();
    EXPECT_EQ(o.typed(), "");
    for (char c : std::to_string(o.questionA() * o.questionB())) o.typeDigit(c - '0');
    o.confirm();
    EXPECT_EQ(o.question(), 1);
    EXPECT_EQ(o.typed(), "");
}

TEST_F(OverlayTest, APressedKeySitsDownForAMomentEvenWhenItChangesNothing) {
    Overlay o = make(4);
    o.loadStyle(rt::AssetFiles(ORVANTIDE_ASSETS_DIR));
    o.askToOpen("https://example.org");
    std::vector<OverlayQuad> still;
    o.draw(still);
    EXPECT_EQ(o.pushedKey(), -1);
    pressKey(o, Overlay::kOkKey);  // nothing typed: no answer, but the key moves
    EXPECT_EQ(o.pushedKey(), Overlay::kOkKey);
    std::vector<OverlayQuad> pushed;
    o.draw(pushed);
    // Only the OK key moved, and downwards: everything away from it is drawn as before.
    const OverlayRect ok = o.gateLayout().keys[Overlay::kOkKey];
    const auto onOk = [&](const OverlayQuad& q) {
        return ok.contains(static_cast<int>(q.x + q.w / 2), static_cast<int>(q.y + q.h / 2) - 8);
    };
    std::vector<OverlayQuad> restStill, restPushed;
    float topStill = 1e9f, topPushed = 1e9f;
    for (const OverlayQuad& q : still) {
        if (!onOk(q)) restStill.push_back(q);
        if (onOk(q) && q.texture == nullptr) topStill = std::min(topStill, q.y);
    }
    for (const OverlayQuad& q : pushed) {
        if (!onOk(q)) restPushed.push_back(q);
        if (onOk(q) && q.texture == nullptr) topPushed = std::min(topPushed, q.y);
    }
    ASSERT_EQ(restPushed.size(), restStill.size());
    for (std::size_t i = 0; i < restStill.size(); ++i) {
        EXPECT_EQ(restPushed[i].x, restStill[i].x);
        EXPECT_EQ(restPushed[i].y, restStill[i].y);
    }
    EXPECT_GT(topPushed, topStill + 3);
    o.update(Overlay::kPushedSeconds + 0.01);
    EXPECT_EQ(o.pushedKey(), -1);
    // The keyboard's keys push the pad's too.
    o.typeDigit(6);
    EXPECT_EQ(o.pushedKey(), 6);
}

TEST_F(OverlayTest, AWrongAnswerOrCancelClosesWithoutOpening) {
    Overlay o = make(11);
    // Wrong at the last question still opens nothing, and says so for a while.
    o.askToOpen("https://example.org/a");
    answer(o, o.questionA() * o.questionB());
    answer(o, o.questionA() * o.questionB() + 1);
    EXPECT_FALSE(o.gateOpen());
    EXPECT_TRUE(log.contains("parental gate: wrong answer; not opening https://example.org/a"));
    EXPECT_TRUE(o.noticeVisible());
    EXPECT_FALSE(o.press(307, 460));  // the notice is only a picture
    o.update(Overlay::kNoticeSeconds - 0.1);
    EXPECT_TRUE(o.noticeVisible());
    o.update(0.2);
    EXPECT_FALSE(o.noticeVisible());

    // A number that is no product of the tables asked is wrong at the first question too.
    o.askToOpen("https://example.org/b");
    answer(o, 1);
    EXPECT_FALSE(o.gateOpen());

    o.askToOpen("https://example.org/c");
    pressKey(o, 5);
    const Centre c = centre(o.gateLayout().cancel);
    EXPECT_TRUE(o.press(c.x, c.y));
    EXPECT_FALSE(o.gateOpen());
    EXPECT_TRUE(log.contains("parental gate cancelled; not opening https://example.org/c"));

    o.askToOpen("https://example.org/d");
    EXPECT_FALSE(o.noticeVisible());  // a new gate hides the last one's notice
    o.cancelGate();
    EXPECT_FALSE(o.gateOpen());
    o.confirm();  // keys after closing change nothing
    EXPECT_TRUE(opened.empty());
}

TEST_F(OverlayTest, QuestionsAreTimesTablesFromThreeToNineInWords) {
    const std::map<int, std::string> words = {{3, "three"}, {4, "four"},  {5, "five"}, {6, "six"},
                                              {7, "seven"}, {8, "eight"}, {9, "nine"}};
    std::set<std::pair<int, int>> seen;
    for (unsigned seed = 0; seed < 400; ++seed) {
        Overlay o = make(seed);
        o.askToOpen("https://example.org");
        const int a = o.questionA(), b = o.questionB();
        ASSERT_TRUE(words.count(a) && words.count(b)) << a << " x " << b;
        EXPECT_EQ(o.questionText(), words.at(a) + " times " + words.at(b) + "?");
        seen.insert({a, b});
    }
    // Every pair comes up, so none is easier to guess than the rest.
    EXPECT_EQ(seen.size(), 49u);
}

TEST_F(OverlayTest, RandomTappingOnThePadAlmostNeverGetsThrough) {
    // A child tapping the pad's twelve keys at random, never Cancel (taps off the keys change
    // nothing and Cancel only ends a try early, so this child does best of all). Taken as a
    // chain over what is typed, from nothing typed a question with a two-digit answer is passed
    // with probability exactly 1/120, and 3 x 3 = 9 with 1/60. The first question is then passed
    // with probability 48/49 * 1/120 + 1/49 * 1/60 = 5/588 (1 in 117.6). The second has another
    // product, so at most one of the two is 9: a gate opens at most 1/60 * 1/120 = 1/7200 of the
    // time, and over the questions as they are drawn 39713179/549182592000 (1 in 13829).
    std::mt19937 child(1234);
    std::uniform_int_distribution<int> key(0, Overlay::kKeys - 1);
    const int tries = 300000;
    int pastFirst = 0;
    Overlay o = make(99);
    o.askToOpen("https://example.org");
    Centre keys[Overlay::kKeys];
    for (int k = 0; k < Overlay::kKeys; ++k) keys[k] = centre(o.gateLayout().keys[k]);
    o.cancelGate();
    for (int t = 0; t < tries; ++t) {
        o.askToOpen("https://example.org");
        bool reachedSecond = false;
        while (o.gateOpen()) {
            const Centre c = keys[key(child)];
            o.press(c.x, c.y);
            reachedSecond = reachedSecond || o.question() == 1;
        }
        if (reachedSecond) ++pastFirst;
    }
    const int passed = static_cast<int>(opened.size());
    EXPECT_NEAR(pastFirst, tries * 5.0 / 588, tries * 5.0 / 588 * 0.15);
    EXPECT_LT(passed, tries / 7200);  // some 22 are expected, 41 is the worst case
    EXPECT_GT(passed, 0);
}

TEST_F(OverlayTest, TheGateFitsSmallTallAndWideWindows) {
    const struct {
        int w, h;
    } sizes[] = {{160, 240}, {556, 920}, {614, 921}, {600, 1400}, {1280, 700}, {2160, 3840}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Overlay o = make(1);
        o.setViewSize(size.w, size.h);
        o.askToOpen("https://example.org");
        const Overlay::GateLayout l = o.gateLayout();
        EXPECT_TRUE(inside({0, 0, size.w, size.h, {}}, l.card));
        // Centred, and as large as the window allows in one direction at least.
        EXPECT_LE(std::abs(2 * l.card.x + l.card.w - size.w), 1);
        EXPECT_LE(std::abs(2 * l.card.y + l.card.h - size.h), 1);
        EXPECT_TRUE(l.card.w >= size.w * 9 / 10 || l.card.h >= size.h * 9 / 10);
        EXPECT_TRUE(inside(l.card, l.answer));
        EXPECT_TRUE(inside(l.card, l.cancel));
        std::vector<OverlayRect> areas(std::begin(l.keys), std::end(l.keys));
        areas.push_back(l.cancel);
        areas.push_back(l.answer);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            EXPECT_TRUE(inside(l.card, areas[i])) << i;
            EXPECT_GT(areas[i].w, 0);
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                const OverlayRect &a = areas[i], &b = areas[j];
                const bool apart =
                    a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << i << " overlaps " << j;
            }
        }
        // Each key is where a press finds it.
        for (int k = 0; k < Overlay::kKeys; ++k) {
            const Centre c = centre(l.keys[k]);
            o.press(c.x, c.y);
            if (k < 10) {
                EXPECT_EQ(o.typed().back(), static_cast<char>('0' + k));
                o.eraseDigit();
            }
            if (!o.gateOpen()) o.askToOpen("https://example.org");
        }
    }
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
    std::vector<OverlayQuad> withCard;
    o.draw(withCard);
    o.update(1.9);
    EXPECT_TRUE(o.interstitialVisible());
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
        if (width >= 40) {
            EXPECT_GT(narrow.size(), 5u);  // some label is drawn
        }
    }
    o.setBanner(false);
    std::vector<OverlayQuad> none;
    o.draw(none);
    EXPECT_TRUE(none.empty());
}

// The quads drawn over one key's rectangle that are its label: textured by a font page, or
// in the plain look, the pixel font's squares in white.
std::vector<OverlayQuad> labelOn(const std::vector<OverlayQuad>& quads, const OverlayRect& key,
                                 bool gameLook) {
    std::vector<OverlayQuad> label;
    for (const OverlayQuad& q : quads) {
        const bool text =
            gameLook ? q.texture != nullptr && q.texture->path.find("gate/") != std::string::npos
                     : q.color.r == 255 && q.color.g == 255 && q.color.b == 255 &&
                           q.w < static_cast<float>(key.w) / 4;
        const float cx = q.x + q.w / 2, cy = q.y + q.h / 2;
        if (text && key.contains(static_cast<int>(cx), static_cast<int>(cy))) label.push_back(q);
    }
    return label;
}

TEST_F(OverlayTest, TheGateIsDrawnWithTheGameFontsAndRoundCorners) {
    Overlay o = make(8);
    o.loadStyle(rt::AssetFiles(ORVANTIDE_ASSETS_DIR));
    ASSERT_TRUE(o.style().gameLook()) << (log.lines().empty() ? "" : log.lines().back());
    o.askToOpen("https://example.org");
    o.typeDigit(4);
    std::vector<OverlayQuad> quads;
    o.draw(quads);
    const Overlay::GateLayout l = o.gateLayout();
    int corners = 0, glyphs = 0;
    for (const OverlayQuad& q : quads) {
        if (q.texture == &o.style().cornerTexture()) ++corners;
        if (q.texture != nullptr && q.texture->path.find("gate/") != std::string::npos) {
            ++glyphs;
            EXPECT_GT(q.u1, q.u0);
            EXPECT_GT(q.v1, q.v0);
            EXPECT_LE(q.u1, 1.0f);
            EXPECT_LE(q.v1, 1.0f);
        }
    }
    EXPECT_GE(corners, 4 * (Overlay::kKeys + 1));
    EXPECT_GT(glyphs, 40);
    // Each key's label sits on the key, centred, well inside its edges.
    for (int k = 0; k < Overlay::kKeys; ++k) {
        const OverlayRect& key = l.keys[k];
        const std::vector<OverlayQuad> label = labelOn(quads, key, true);
        ASSERT_FALSE(label.empty()) << "key " << k;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const OverlayQuad& q : label) {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x + q.w);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y + q.h);
        }
        EXPECT_GT(minY, static_cast<float>(key.y)) << "key " << k;
        EXPECT_LT(maxY, static_cast<float>(key.y + key.h)) << "key " << k;
        EXPECT_NEAR((minX + maxX) / 2, static_cast<float>(key.x) + static_cast<float>(key.w) / 2,
                    static_cast<float>(key.w) / 8)
            << "key " << k;
        EXPECT_NEAR((minY + maxY) / 2, static_cast<float>(key.y) + static_cast<float>(key.h) / 2,
                    static_cast<float>(key.h) / 5)
            << "key " << k;
    }
    // What is typed shows in the answer box.
    EXPECT_FALSE(labelOn(quads, l.answer, true).empty());
}

TEST_F(OverlayTest, WithoutItsFontsTheGateIsDrawnPlainlyAndSaysWhy) {
    MemoryAssets damaged;
    damaged.files["gate/label.fnt"] = "info face=\"x\" size=oops\ncommon lineHeight=";
    const struct {
        const rt::AssetSource* assets;
        std::string reason;
    } cases[] = {{nullptr, "gate/label.fnt is missing"}, {&damaged, "gate/label.fnt: "}};
    const rt::AssetFiles fixture(FIXTURE_ASSETS);
    for (const auto& c : cases) {
        log.clear();
        Overlay o = make(8);
        o.loadStyle(c.assets != nullptr ? *c.assets : fixture);
        EXPECT_FALSE(o.style().gameLook());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
        o.askToOpen("https://example.org");
        std::vector<OverlayQuad> quads;
        o.draw(quads);
        for (const OverlayQuad& q : quads) {
            EXPECT_EQ(q.texture, nullptr);
            EXPECT_GE(q.x, 0);
            EXPECT_LE(q.x + q.w, 614.5f);
        }
        // The keys still carry their labels, in the pixel font.
        const Overlay::GateLayout l = o.gateLayout();
        for (int k = 0; k < Overlay::kKeys; ++k)
            EXPECT_FALSE(labelOn(quads, l.keys[k], false).empty()) << "key " << k;
    }
}

}  // namespace
