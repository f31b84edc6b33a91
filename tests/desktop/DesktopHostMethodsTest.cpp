/*
 * Checks how desktop host calls, made by class and method name, turn into effects on the overlay.
 * The first test hands addresses straight to the static browserUrl; the others go through
 * callStaticVoid on a fixture whose overlay, log and list of opened addresses show what each call
 * did. No browser starts, since the overlay's opener only notes the address and reports success.
 */
#include <gtest/gtest.h>

#include "DesktopHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace {

using desktop::DesktopHostMethods;

TEST(DesktopHostMethodsTest, OnlyWebAndStoreAddressesReachTheBrowser) {
    struct Case {
        const char* in;
        const char* out;  // null: refused
    };
    // A store address is rebuilt from its id alone: "id=com.a_b.c&referrer=x" loses the referrer,
    // and an empty id or one holding ';' is refused. Web addresses come back unchanged, capitals
    // included, but need something after "//" and may hold no space or quote.
    const Case cases[] = {
        {"https://example.org/privacy", "https://example.org/privacy"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://Example.org", "HTTPS://Example.org"},
        {"market://details?id=com.quellmoor.orvantide",
         "https://play.google.com/store/apps/details?id=com.quellmoor.orvantide"},
        {"market://details?id=com.a_b.c&referrer=x",
         "https://play.google.com/store/apps/details?id=com.a_b.c"},
        {"market://details?id=", nullptr},
        {"market://details?id=com.x;rm", nullptr},
        {"market://search?q=police", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://", nullptr},
        {"https://example.org/a b", nullptr},
        {"https://example.org/\"quoted\"", nullptr},
        {"", nullptr},
        {"example.org", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = DesktopHostMethods::browserUrl(c.in);
        if (c.out == nullptr)
            EXPECT_FALSE(url.has_value()) << c.in << " -> " << url.value_or("");
        else
            EXPECT_EQ(url.value_or("(refused)"), c.out) << c.in;
    }
}

class DesktopHostMethodsCallTest : public ::testing::Test {
protected:
    // Order matters: overlay is built from log, and host from overlay and log, so each is declared
    // after what it uses.
    rt::RecordingLog log;
    std::vector<std::string> opened;
    desktop::Overlay overlay{log,
                             [this](const std::string& u) {
                                 opened.push_back(u);
                                 return true;
                             },
                             1};
    DesktopHostMethods host{overlay, log};
    const std::string sig = "(Ljava/lang/String;)V";
};

TEST_F(DesktopHostMethodsCallTest, AdvertisementsShowStandIns) {
    EXPECT_TRUE(host.callStaticVoid(DesktopHostMethods::kAdClass, "showChartBoostInterstital", sig,
                                    "quit"));
    EXPECT_TRUE(overlay.interstitialVisible());
    EXPECT_TRUE(
        host.callStaticVoid(DesktopHostMethods::kAdClass, "setAdmobBannerVisibility", sig, "true"));
    EXPECT_TRUE(overlay.bannerVisible());
    EXPECT_TRUE(log.contains("quit"));
    // The advertisement methods belong to the game's activity class only.
    EXPECT_FALSE(
        host.callStaticVoid("org/other/Activity", "setAdmobBannerVisibility", sig, "true"));
}

TEST_F(DesktopHostMethodsCallTest, OpeningAPageGoesThroughTheGate) {
    EXPECT_TRUE(host.callStaticVoid("org/cocos/lib/Activity", "openURL", sig,
                                    "market://details?id=com.q.o"));
    EXPECT_TRUE(overlay.gateOpen());
    EXPECT_EQ(overlay.pendingUrl(), "https://play.google.com/store/apps/details?id=com.q.o");
    EXPECT_TRUE(opened.empty());
    // Close the gate first, so that the check after the next call speaks for the refused address
    // alone.
    overlay.cancelGate();

    // A refused address still returns true: the result says the method was found, and the refusal
    // shows only in the log and the closed gate.
    EXPECT_TRUE(host.callStaticVoid("any/Class", "openURL", sig, "ftp://example.org"));
    EXPECT_FALSE(overlay.gateOpen());
    EXPECT_TRUE(log.contains("refusing to open 'ftp://example.org'"));
}

TEST_F(DesktopHostMethodsCallTest, UnknownMethodsAreNotFound) {
    EXPECT_FALSE(host.callStaticVoid(DesktopHostMethods::kAdClass, "showRewardedVideo", sig, "x"));
    EXPECT_FALSE(overlay.gateOpen());
    EXPECT_FALSE(overlay.interstitialVisible());
}

}  // namespace
