#pragma once

#include <string>

// The game's three requests to the host activity. Each is one static host-method call with a
// string; if the host lacks the method the call is skipped and the game goes on.
namespace orv::host {

// Interstitial advertisement for a placement: "mid", "main" or "quit".
void showInterstitial(const std::string& placement);
// The banner advertisement.
void showBanner();
void openURL(const std::string& url);
// The privacy-policy (or maker's) page for an account tag 1..5; other tags do nothing.
void openPrivacyPage(int tag);

}  // namespace orv::host
