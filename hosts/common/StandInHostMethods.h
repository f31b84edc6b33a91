#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Overlay.h"
#include "runtime/app/Application.h"
#include "runtime/services/HostMethods.h"
#include "runtime/services/Log.h"

namespace hosts {

// The application's requests to a host that has no advertisement services of its own (a desktop
// window, a browser page): advertisements become labelled stand-ins drawn by the overlay, and a
// web page opens in the system's browser at once: the game asks its grown-ups' gate before it
// asks for a page, so a request here has already been let through.
// The methods are the ones the application names (rt::Application::hostRequests); any other
// returns false, as a failed lookup does on Android.
class StandInHostMethods : public rt::HostMethods {
public:
    // Opens an address in the system's browser; false when it could not.
    using UrlOpener = std::function<bool(const std::string& url)>;

    StandInHostMethods(Overlay& overlay, rt::Log& log, rt::HostRequests requests, UrlOpener opener)
        : m_overlay(overlay),
          m_log(log),
          m_requests(std::move(requests)),
          m_opener(std::move(opener)) {}

    bool callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& signature, const std::string& arg) override;

    // While a script plays, every method exists, as on the headless host's recording host: the
    // game then takes the same path on every host. The stand-ins still show, but nothing opens a
    // browser: a replayed session is not a grown-up at the window.
    void answerAsRecorded(bool on) { m_asRecorded = on; }

    // The address to hand to the browser: http and https as they are, a store link
    // market://details?id=X as the store's web page; nothing for any other address.
    static std::optional<std::string> browserUrl(const std::string& url);

    // A page shipped with the game is named by its file name alone ("privacy.html"); the host
    // says where its copy is (an address beside the web page, a file in the desktop's asset
    // tree), or nothing when it has none. Only plain names open: no folders, no "..".
    using ShippedPages = std::function<std::optional<std::string>(const std::string& name)>;
    void setShippedPages(ShippedPages pages) { m_shippedPages = std::move(pages); }
    static bool shippedPageName(const std::string& name);

private:
    Overlay& m_overlay;
    rt::Log& m_log;
    rt::HostRequests m_requests;
    UrlOpener m_opener;
    ShippedPages m_shippedPages;
    bool m_asRecorded = false;
};

}  // namespace hosts
