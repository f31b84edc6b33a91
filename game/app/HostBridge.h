#pragma once

#include <string>

#include "runtime/app/Application.h"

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

// The host methods behind the calls above, for hosts that stand in for them.
rt::HostRequests requests();

}  // namespace orv::host
