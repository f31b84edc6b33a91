#pragma once

#include <memory>
#include <string>

namespace rt {

// A static host method, as the application names it in its host-method calls.
struct HostMethodName {
    std::string classPath;
    std::string method;
    bool operator==(const HostMethodName&) const = default;
};

// The host methods an application calls for advertisements and links, so that a host without
// the platform's own (a desktop window, a browser page) can stand in for them. A name left empty
// is a request the application never makes.
struct HostRequests {
    HostMethodName interstitial;  // one string: the placement
    HostMethodName banner;        // one string: "true" to show it
    HostMethodName openUrl;       // one string: the address
};

// What a host starts. Each host links exactly one application (the game, or a test fixture) and
// calls these on its main thread.
class Application {
public:
    virtual ~Application() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual HostRequests hostRequests() const { return {}; }
};

// Defined by the application the host is linked with.
std::unique_ptr<Application> createApplication();

}  // namespace rt
