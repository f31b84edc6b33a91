/*
 * Checks how static Java-style calls, named by class, method and signature, are answered on the
 * desktop: advertisement requests change the overlay, and link requests go through an address
 * filter to an opener. The filter is first tested alone as a pure function. The fixture then
 * replaces the browser with a lambda that records addresses, so nothing is really opened.
 */
#include <gtest/gtest.h>

#include "StandInHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace {

using hosts::StandInHostMethods;

TEST(StandInHostMethodsTest, OnlyWebAndStoreAddressesReachTheBrowser) {
    struct Case {
        const char* in;
        const char* out;  // null: refused
    };
    // Web addresses pass unchanged, with the scheme matched in either case. A market address is
    // rebuilt from its id alone, so "&referrer=x" is dropped, while an empty id or one holding ';'
    // is refused. Other schemes, a missing host or scheme, spaces and quotes are refused as well.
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
        const auto url = StandInHostMethods::browserUrl(c.in);
        // Refusal is an empty optional, not an empty string, so the two outcomes are tested apart.
        if (c.out == nullptr)
            EXPECT_FALSE(url.has_value()) << c.in << " -> " << url.value_or("");
        else
            EXPECT_EQ(url.value_or("(refused)"), c.out) << c.in;
    }
}

class StandInHostMethodsCallTest : public ::testing::Test {
protected:
    rt::RecordingLog log;
    std::vector<std::string> opened;
    // Tests set this to false to play a browser that fails to start; the address is still
    // recorded.
    bool openerWorks = true;
    hosts::Overlay overlay;
    // The names are the application's to choose; these are not the game's on purpose.
    static rt::HostRequests requests() {
        rt::HostRequests r;
        r.interstitial = {"test/Ads", "interstitial"};
        r.banner = {"test/Ads", "banner"};
        r.openUrl = {"test/Links", "open"};
        return r;
    }
    // Must stay below overlay, log, opened and openerWorks: members are built in order of
    // declaration, and the host is handed the first two and a lambda that uses the others.
    StandInHostMethods host{overlay, log, requests(), [this](const std::string& u) {
                                opened.push_back(u);
                                return openerWorks;
                            }};
    // The JNI descriptor of a method that takes one String and returns nothing.
    const std::string sig = "(Ljava/lang/String;)V";
};

TEST_F(StandInHostMethodsCallTest, AdvertisementsShowStandIns) {
    // Each method belongs to the class it is named with only.
    EXPECT_FALSE(host.callStaticVoid("test/Links", "banner", sig, "true"));
    EXPECT_FALSE(host.callStaticVoid("test/Ads", "open", sig, "https://example.org/"));
    EXPECT_FALSE(overlay.bannerVisible());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(host.callStaticVoid("test/Ads", "interstitial", sig, "quit"));
    EXPECT_TRUE(overlay.interstitialVisible());
    EXPECT_TRUE(host.callStaticVoid("test/Ads", "banner", sig, "true"));
    EXPECT_TRUE(overlay.bannerVisible());
    EXPECT_TRUE(log.contains("quit"));
}

// The game has asked its grown-ups' gate before it asks for a page: the address it let through
// opens at once, checked as ever.
TEST_F(StandInHostMethodsCallTest, APageTheGameAsksForOpensAtOnceIfItsAddressIsOneWeOpen) {
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "market://details?id=com.q.o"));
    EXPECT_EQ(opened,
              std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.q.o"});

    // True means that the method was found, not that a page opened: a refused address and a
    // failing opener both return true and show up only in the log.
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "ftp://example.org"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(log.contains("refusing to open 'ftp://example.org'"));

    openerWorks = false;
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "https://example.org/"));
    EXPECT_TRUE(log.contains("could not open https://example.org/"));
}

TEST_F(StandInHostMethodsCallTest, UnknownMethodsAreNotFoundAndAScriptOpensNothing) {
    EXPECT_FALSE(host.callStaticVoid("test/Ads", "showRewardedVideo", sig, "x"));
    // While a script plays every method is there, as on the headless host, and no browser opens.
    host.answerAsRecorded(true);
    // The same call was false above; in recorded mode an unknown method counts as found.
    EXPECT_TRUE(host.callStaticVoid("test/Ads", "showRewardedVideo", sig, "x"));
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "https://example.org/"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(log.contains("not opening https://example.org/ while a script plays"));
    // An application that names no requests gets no stand-ins.
    StandInHostMethods none{overlay, log, {}, {}};
    // Unset requests have empty names, and a call with empty names must not match them.
    EXPECT_FALSE(none.callStaticVoid("", "", sig, "x"));
    EXPECT_FALSE(none.callStaticVoid("test/Ads", "interstitial", sig, "x"));
    EXPECT_FALSE(overlay.interstitialVisible());
}

TEST_F(StandInHostMethodsCallTest, APageShippedWithTheGameOpensFromWhereTheHostKeepsIt) {
    // Without a host's copy a shipped page's name is refused like any other plain word.
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "privacy.html"));
    EXPECT_TRUE(opened.empty());
    // The callback turns a plain page name into an address, or returns nullopt when the host has
    // no such page.
    host.setShippedPages([](const std::string& name) -> std::optional<std::string> {
        if (name == "missing.html") return std::nullopt;
        return "file:///game/" + name;
    });
    // The first six are refused for their form: a path, a query, nothing before the extension, or
    // an extension other than .html. The last is well formed, but the callback does not know it.
    for (const char* refused : {"../privacy.html", "pages/privacy.html", "/privacy.html",
                                "privacy.html?x=1", ".html", "privacy.htm", "missing.html"}) {
        EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, refused));
        EXPECT_TRUE(opened.empty()) << refused;
    }
    EXPECT_TRUE(host.callStaticVoid("test/Links", "open", sig, "privacy.html"));
    // The file: address opens here although browserUrl() refuses that scheme, because it came from
    // the host's callback and not from the game.
    EXPECT_EQ(opened, std::vector<std::string>{"file:///game/privacy.html"});
}

}  // namespace
