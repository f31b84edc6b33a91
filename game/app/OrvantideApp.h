#pragma once

#include "runtime/app/Application.h"

namespace orv {

// The game's entry into the runtime: configures it, starts the music and shows the first screen.
class OrvantideApp : public rt::Application {
public:
    bool applicationDidFinishLaunching() override;
    // Nothing advances and nothing sounds while the app is in the background.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    rt::HostRequests hostRequests() const override;
};

}  // namespace orv
