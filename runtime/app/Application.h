#pragma once

#include <memory>

namespace rt {

// What a host starts. Each host links exactly one application (the game, or a test fixture) and
// calls these on its main thread.
class Application {
public:
    virtual ~Application() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

// Defined by the application the host is linked with.
std::unique_ptr<Application> createApplication();

}  // namespace rt
