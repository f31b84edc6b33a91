#pragma once

#include <string>

#include "runtime/app/Application.h"

// The game's three requests to the host activity. Each is one static host-method call with a
// string; if the host lacks the method the call is skipped and the game goes on. Links out of
// the game are asked for through the grown-ups' gate (askToOpen...); the direct calls are for
// what is already behind it.
namespace orv::host {

// Interstitial advertisement for a placement: "mid", "main" or "quit".
void showInterstitial(const std::string& placement);
// The banner advertisement.
void showBanner();
void openURL(const std::string& url);
// The privacy-policy (or maker's) page for an account tag 1..5; other tags do nothing.
void openPrivacyPage(int tag);

// The same, once a grown-up has answered the gate hung on the running screen: a wrong answer,
// the close key or the back key opens nothing.
void askToOpenURL(const std::string& url);
void askToOpenPrivacyPage(int tag);

// The host methods behind the calls above, for hosts that stand in for them.
rt::HostRequests requests();

}  // namespace orv::host
