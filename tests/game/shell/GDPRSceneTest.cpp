/*
 * Checks the consent screen that stands before the menu on a fresh launch. Without stored consent
 * a popup slides in and waits: agreeing stores the consent, asks for the banner and shows the
 * menu, in that order. With consent stored there is no popup, and the screen passes on by itself
 * after a short wait. The privacy button leads through the grown-ups' gate to a page chosen by its
 * tag, and leaves the screen where it is.
 */
#include <gtest/gtest.h>

#include "GateSupport.h"
#include "ShellTestSupport.h"
#include "game/app/Settings.h"

using namespace shelltest;
using orv::GDPRScene;

namespace {

// Where the popup's buttons sit on screen once it has slid into the centre.
constexpr float kAgreeX = 432, kAgreeY = 270;
// The popup rests centred at (320, 480), so the two buttons lie 112 to either side of its middle
// and 210 below it. A tap sent before the slide ends would miss them.
constexpr float kPrivacyX = 208, kPrivacyY = 270;

// The tests build their hosts in their own bodies, so this reset runs before the first launch of
// each.
struct GDPRSceneTest : ::testing::Test {
    void SetUp() override { orv::resetProcessState(); }
};

TEST_F(GDPRSceneTest, FirstRunSlidesThePopupDownAndAgreeShowsTheMenuAtOnce) {
    // No presets, so no consent is stored and the popup appears.
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    GDPRScene* consent = t.layer<GDPRScene>();
    ASSERT_NE(consent, nullptr);
    ASSERT_NE(consent->popup, nullptr);
    EXPECT_EQ(consent->backdrop->color().r, 0);
    EXPECT_FLOAT_EQ(consent->popup->position().x, 320);
    EXPECT_FLOAT_EQ(consent->popup->position().y, 480 + 960);

    // Halfway the height is checked just for lying between start and end, which leaves the curve
    // of the slide free. After 0.7 s in all it must have arrived.
    t.host().advance(0.35);
    EXPECT_GT(consent->popup->position().y, 480);
    EXPECT_LT(consent->popup->position().y, 1440);
    t.host().advance(0.35);
    EXPECT_FLOAT_EQ(consent->popup->position().y, 480);

    // The consent screen holds the menu start-up built until it hands it over.
    const rt::Scene* held = consent->sceneName.get();
    // The address is taken before the tap, because agreeing hands the scene over. Comparing it
    // afterwards tells the prepared menu from a newly built one.
    ASSERT_NE(held, nullptr);
    t.host().tap(kAgreeX, kAgreeY);
    const auto& ev = t.events();
    const long stored = indexOf(ev, {"\"store\"", "\"UserConsent\"", "\"value\":true"});
    const long banner = indexOf(ev, {"setAdmobBannerVisibility", "\"arg\":\"true\""});
    const long menu = indexOf(ev, {sceneEvent("MainScene")});
    // An absent event has a negative index. Once stored is known to be found, each later index
    // being greater proves both that the event exists and that it came after.
    ASSERT_GE(stored, 0);
    ASSERT_GT(banner, stored);
    ASSERT_GT(menu, banner);
    // The scene that start-up built is the one shown, in the frame of the tap.
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(menu)]),
              frameOf(ev[static_cast<std::size_t>(stored)]));
    EXPECT_EQ(t.host().director().runningScene(), held);
    EXPECT_TRUE(t.host().director().store().getBool("UserConsent"));
}

TEST_F(GDPRSceneTest, LaterRunsPassThroughAfterAFifthOfASecondAndAskForTheBannerEachTime) {
    // The statics are not reset between the two runs, so the second launch starts with what the
    // first left behind and must still ask for the banner.
    for (int run = 0; run < 2; ++run) {
        GameTestHost t(Presets{{"UserConsent", "true"}});
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(t.layer<GDPRScene>(), nullptr);
        EXPECT_EQ(t.layer<GDPRScene>()->popup, nullptr);
        EXPECT_EQ(t.findSprite("GDPRView/gdpr_popup.png"), nullptr);

        // 0.2 s is 12 frames. Eleven pass with nothing happening, and the next one both changes
        // the scene and asks for the banner.
        t.host().advance(0.2 - 1.0 / 60);
        EXPECT_EQ(t.host().runningSceneName(), "GDPRScene");
        EXPECT_TRUE(hostCalls(t, "setAdmobBannerVisibility").empty());
        t.host().stepFrames(1);
        EXPECT_EQ(t.host().runningSceneName(), "MainScene") << "run " << run;
        const auto banners = hostCalls(t, "setAdmobBannerVisibility");
        ASSERT_EQ(banners.size(), 1u) << "run " << run;
        EXPECT_EQ(frameOf(banners[0]), 12);
        // Consent that is already stored is not written again.
        EXPECT_TRUE(t.eventsWith({"\"store\"", "\"set\""}).empty());
    }
}

TEST_F(GDPRSceneTest, BackIsIgnoredAndThePrivacyPageOpensOnEveryTap) {
    GameTestHost t;
    ASSERT_TRUE(t.launched()) << t.error();
    t.host().advance(1.0);
    const std::size_t before = t.mark();
    t.host().back();
    t.host().advance(0.5);
    // Not one event of any kind in half a second, so back has no hidden effect either.
    EXPECT_TRUE(t.eventsSince(before).empty());

    // Each time behind the grown-ups' gate, which makes no sound of the screen's own.
    for (int i = 0; i < 3; ++i) {
        const std::size_t tapped = t.mark();
        t.host().tap(kPrivacyX, kPrivacyY);
        orv::GrownUpGate* gate = gatetest::linkGate(t);
        ASSERT_NE(gate, nullptr) << "tap " << i;
        // Below zero means that no such event followed the tap.
        EXPECT_LT(indexOf(t.eventsSince(tapped), {"\"effect\""}), 0);
        gatetest::pass(t, *gate);
    }
    const auto opened = hostCalls(t, "openURL");
    ASSERT_EQ(opened.size(), 3u);
    for (const std::string& line : opened)
        EXPECT_NE(line.find(std::string("\"arg\":\"") + orv::settings::kPrivacyPages[0] + "\""),
                  std::string::npos);
    t.host().advance(1.0);
    EXPECT_EQ(t.host().runningSceneName(), "GDPRScene");
    EXPECT_FLOAT_EQ(t.layer<GDPRScene>()->popup->position().y, 480);
    EXPECT_TRUE(hostCalls(t, "setAdmobBannerVisibility").empty());
}

TEST_F(GDPRSceneTest, TheAccountTagChoosesThePrivacyPage) {
    struct Case {
        int tag;
        const char* url;  // null: nothing opens
    };
    // Tag n opens page n - 1: 1 gives index 0 and 5 gives index 4. The tags 0 and 6 lie just
    // outside on both sides and must open nothing, rather than read past the list.
    const Case cases[] = {
        {1, orv::settings::kPrivacyPages[0]},
        {3, orv::settings::kPrivacyPages[2]},
        {5, orv::settings::kPrivacyPages[4]},
        {0, nullptr},
        {6, nullptr},
    };
    for (const Case& c : cases) {
        GameTestHost t;
        ASSERT_TRUE(t.launched()) << t.error();
        // Puts a consent screen with the wanted tag in place of the one from the launch. It slides
        // in anew, so the wait below covers its 0.7 s.
        t.host().director().replaceScene(
            GDPRScene::createScene(c.tag, orv::MainScene::createScene()));
        t.host().advance(1.0);
        ASSERT_EQ(t.layer<GDPRScene>()->privacyButton->tag(), c.tag);
        t.host().tap(kPrivacyX, kPrivacyY);
        orv::GrownUpGate* gate = gatetest::linkGate(t);
        // A tag without a page asks the grown-ups nothing.
        EXPECT_EQ(gate != nullptr, c.url != nullptr) << "tag " << c.tag;
        if (gate != nullptr) gatetest::pass(t, *gate);
        const auto opened = hostCalls(t, "openURL");
        if (c.url == nullptr) {
            EXPECT_TRUE(opened.empty()) << "tag " << c.tag;
        } else {
            ASSERT_EQ(opened.size(), 1u) << "tag " << c.tag;
            EXPECT_NE(opened[0].find(c.url), std::string::npos) << "tag " << c.tag;
        }
        EXPECT_EQ(t.host().runningSceneName(), "GDPRScene");
    }
}

}  // namespace
