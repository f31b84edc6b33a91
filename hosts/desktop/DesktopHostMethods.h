#pragma once

#include <optional>
#include <string>

#include "Overlay.h"
#include "runtime/services/HostMethods.h"
#include "runtime/services/Log.h"

namespace desktop {

// The game's requests to its host, answered on the desktop: advertisements become labelled
// stand-ins drawn by the overlay, and a web page opens in the system's browser once a grown-up
// has passed the overlay's parental gate. Methods the desktop does not have return false, as a
// failed lookup does on Android.
class DesktopHostMethods : public rt::HostMethods {
public:
    static constexpr const char* kAdClass = "com/quellmoor/orvantide/Orvantide";

    DesktopHostMethods(Overlay& overlay, rt::Log& log) : m_overlay(overlay), m_log(log) {}

    bool callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& signature, const std::string& arg) override;

    // The address to hand to the browser: http and https as they are, a store link
    // market://details?id=X as the store's web page; nothing for any other address.
    static std::optional<std::string> browserUrl(const std::string& url);

private:
    Overlay& m_overlay;
    rt::Log& m_log;
};

}  // namespace desktop
