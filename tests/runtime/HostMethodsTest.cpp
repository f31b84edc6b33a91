#include <gtest/gtest.h>

#include "runtime/services/RecordingHostMethods.h"

namespace {

const char* const kActivity = "org/orvantide/game/AppActivity";
const char* const kSig = "(Ljava/lang/String;)V";

TEST(HostMethodsTest, RecordsCallsInOrder) {
    rt::RecordingHostMethods host;
    EXPECT_TRUE(host.callStaticVoid(kActivity, "showAd", kSig, "level_end"));
    // The two escaped bytes are one UTF-8 character and must come back unchanged.
    EXPECT_TRUE(host.callStaticVoid(kActivity, "openUrl", kSig, "https://example.org/\xc3\xa9"));
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[0].classPath, kActivity);
    EXPECT_EQ(host.calls()[0].method, "showAd");
    EXPECT_EQ(host.calls()[0].signature, kSig);
    EXPECT_EQ(host.calls()[0].arg, "level_end");
    EXPECT_EQ(host.calls()[1].arg, "https://example.org/\xc3\xa9");
    EXPECT_TRUE(host.failedLookups().empty());
}

TEST(HostMethodsTest, RemovedMethodFailsAndOnlyThatOne) {
    rt::RecordingHostMethods host;
    host.removeMethod(kActivity, "showBanner");
    EXPECT_FALSE(host.callStaticVoid(kActivity, "showBanner", kSig, "top"));
    // Same name on another class, and another method of the same class, still exist.
    EXPECT_TRUE(host.callStaticVoid("org/other/Host", "showBanner", kSig, "top"));
    EXPECT_TRUE(host.callStaticVoid(kActivity, "showAd", kSig, "x"));

    // The refused call is absent here, so the call on the other class comes first.
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[0].classPath, "org/other/Host");
    ASSERT_EQ(host.failedLookups().size(), 1u);
    EXPECT_EQ(host.failedLookups()[0].method, "showBanner");
}

}  // namespace
