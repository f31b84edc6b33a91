#include "game/app/HostBridge.h"

#include "game/app/Settings.h"
#include "game/kit/GrownUpGate.h"
#include "runtime/app/Director.h"
#include "runtime/services/HostMethods.h"

namespace orv::host {

namespace {

// The platform host's own method names, spelling included.
constexpr const char* kInterstitialMethod = "showChartBoostInterstital";
constexpr const char* kBannerMethod = "setAdmobBannerVisibility";
constexpr const char* kOpenUrlMethod = "openURL";

void call(const char* classPath, const char* method, const std::string& arg) {
    // A false return means the host has no such method: skipped, not retried, not reported.
    rt::director().host().callStaticVoid(classPath, method, settings::kStringToVoid, arg);
}

// The page of an account tag 1..5; null for any other tag, which has none.
const char* privacyPage(int tag) {
    return tag >= 1 && tag <= 5 ? settings::kPrivacyPages[tag - 1] : nullptr;
}

}  // namespace

void showInterstitial(const std::string& placement) {
    call(settings::kGameActivityClass, kInterstitialMethod, placement);
}

void showBanner() {
    call(settings::kGameActivityClass, kBannerMethod, "true");
}

void openURL(const std::string& url) {
    call(settings::kRuntimeActivityClass, kOpenUrlMethod, url);
}

rt::HostRequests requests() {
    rt::HostRequests r;
    r.interstitial = {settings::kGameActivityClass, kInterstitialMethod};
    r.banner = {settings::kGameActivityClass, kBannerMethod};
    r.openUrl = {settings::kRuntimeActivityClass, kOpenUrlMethod};
    return r;
}

void openPrivacyPage(int tag) {
    if (const char* page = privacyPage(tag)) openURL(page);
}

void askToOpenURL(const std::string& url) {
    GrownUpGate::guardLink(url, [url] { openURL(url); });
}

void askToOpenPrivacyPage(int tag) {
    // A tag without a page asks nothing: there is nothing to let through.
    if (const char* page = privacyPage(tag)) askToOpenURL(page);
}

}  // namespace orv::host
