/*
 * Drives the free functions of orv::host and reads back the Java static calls they left in a
 * recording host. Those functions take no host argument, and in the fixture only the director is
 * given the recording one, so a director built on these services has to be alive when they are
 * called.
 */
#include <gtest/gtest.h>

#include "game/app/HostBridge.h"
#include "runtime/app/Director.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace {

// Members are built in this order, and the cache and the director take the ones above them, so the
// director stays last.
struct BridgeFixture : ::testing::Test {
    rt::RecordingAudio audio;
    rt::MemoryStore store;
    rt::RecordingHostMethods host;
    rt::RecordingLog log;
    rt::ResourceCache resources{rt::AssetFiles(ORVANTIDE_ASSETS_DIR), log};
    rt::Director director{rt::Services{audio, store, host, log}, resources};
};

TEST_F(BridgeFixture, EachRequestIsOneStaticCallWithTheExactNames) {
    struct Case {
        void (*request)();
        const char* classPath;
        const char* method;
        const char* arg;
    };
    const Case cases[] = {
        {[] { orv::host::showInterstitial("mid"); }, "com/quellmoor/orvantide/Orvantide",
         "showChartBoostInterstital", "mid"},
        {[] { orv::host::showInterstitial("quit"); }, "com/quellmoor/orvantide/Orvantide",
         "showChartBoostInterstital", "quit"},
        {[] { orv::host::showBanner(); }, "com/quellmoor/orvantide/Orvantide",
         "setAdmobBannerVisibility", "true"},
        {[] { orv::host::openURL("https://quellmoor.example/x"); },
         "com/quellmoor/runtime/RuntimeActivity", "openURL", "https://quellmoor.example/x"},
    };
    for (const Case& c : cases) {
        // Clears the previous row's call, so the size check counts this request alone and index 0
        // is its own.
        host.clear();
        c.request();
        ASSERT_EQ(host.calls().size(), 1u) << c.method;
        EXPECT_EQ(host.calls()[0].classPath, c.classPath);
        EXPECT_EQ(host.calls()[0].method, c.method);
        // One String argument and no result: even the banner's flag travels as the text "true".
        EXPECT_EQ(host.calls()[0].signature, "(Ljava/lang/String;)V");
        EXPECT_EQ(host.calls()[0].arg, c.arg);
    }
}

TEST_F(BridgeFixture, AMissingHostMethodIsSkippedAndTheGameGoesOn) {
    host.removeMethod("com/quellmoor/orvantide/Orvantide", "setAdmobBannerVisibility");
    orv::host::showBanner();
    orv::host::showInterstitial("main");
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].method, "showChartBoostInterstital");
}

TEST_F(BridgeFixture, PrivacyPagesExistOnlyForTagsOneToFive) {
    // Tags just outside the range leave no call, so afterwards tag n sits at index n - 1: index 0
    // is tag 1, and indexes 1 and 2 compare tags 2 and 3.
    for (int tag : {0, 6, -1}) orv::host::openPrivacyPage(tag);
    EXPECT_TRUE(host.calls().empty());
    for (int tag = 1; tag <= 5; ++tag) orv::host::openPrivacyPage(tag);
    ASSERT_EQ(host.calls().size(), 5u);
    EXPECT_EQ(host.calls()[0].arg, "privacy.html");
    EXPECT_NE(host.calls()[1].arg, host.calls()[2].arg);
}

}  // namespace
