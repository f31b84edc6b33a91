/*
 * Answers the game's requests to its host on a machine without the real activity. callStaticVoid()
 * compares the class and method with the configured names and either shows an advertisement
 * placeholder on the overlay, opens an address, or reports that it doesn't know the method. An
 * address must pass browserUrl(), or be a shipped page's name that the page lookup turns into one,
 * before the opener gets it. While a script plays nothing is opened, and unknown methods count as
 * answered.
 */
#include "StandInHostMethods.h"

#include <cctype>

namespace hosts {

namespace {

// Only `s` is lowered, so the prefix must be given in lower case. The cast matters because tolower
// is undefined for negative char values.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// No spaces, quotes or control bytes: the address goes to another program.
bool plainUrlText(const std::string& s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' ||
            c == '`')
            return false;
    }
    return true;
}

// Letters, digits, dots and underscores only, and at least one of them.
bool packageId(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
    return true;
}

}  // namespace

// The character check comes first and covers every scheme. Web addresses are returned unchanged.
std::optional<std::string> StandInHostMethods::browserUrl(const std::string& url) {
    if (!plainUrlText(url)) return std::nullopt;
    for (const char* scheme : {"http://", "https://"}) {
        const std::string s = scheme;
        // A scheme with nothing after it is not an address.
        if (startsWithNoCase(url, s) && url.size() > s.size()) return url;
    }
    const std::string market = "market://details?id=";
    if (startsWithNoCase(url, market)) {
        std::string id = url.substr(market.size());
        // Further parameters are cut off: "com.example.app&referrer=x" leaves "com.example.app".
        // An id that starts with '&' becomes empty and is refused by packageId().
        const auto amp = id.find('&');
        if (amp != std::string::npos) id.resize(amp);
        if (packageId(id)) return "https://play.google.com/store/apps/details?id=" + id;
    }
    return std::nullopt;
}

// Accepts a bare file name such as "help.html". With no slash or dot allowed before the suffix,
// "../help.html" and "a.b.html" fail, and ".html" alone is too short.
bool StandInHostMethods::shippedPageName(const std::string& name) {
    const std::string suffix = ".html";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = 0; i < name.size() - suffix.size(); ++i) {
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

bool StandInHostMethods::callStaticVoid(const std::string& classPath, const std::string& method,
                                        const std::string& signature, const std::string& arg) {
    (void)signature;
    // An empty method name in the configuration means there is no such request, so it must not
    // match a call.
    const auto is = [&](const rt::HostMethodName& name) {
        return !name.method.empty() && name.classPath == classPath && name.method == method;
    };
    if (is(m_requests.interstitial)) {
        m_log.info("advertisement: interstitial for placement '" + arg + "' (placeholder shown)");
        m_overlay.showInterstitial(arg);
        return true;
    }
    if (is(m_requests.banner)) {
        m_log.info("advertisement: banner visible = " + arg + " (placeholder shown)");
        // Any argument other than exactly "true" hides the banner.
        m_overlay.setBanner(arg == "true");
        return true;
    }
    if (is(m_requests.openUrl)) {
        std::optional<std::string> url = browserUrl(arg);
        if (!url && m_shippedPages && shippedPageName(arg)) url = m_shippedPages(arg);
        if (!url) {
            m_log.warning("refusing to open '" + arg +
                          "': only http, https, market and shipped-page addresses open");
            // Still true: the method was recognised, even though its address was turned down.
            return true;
        }
        // Tested after the address check, so a refused address logs the same warning with or
        // without a script.
        if (m_asRecorded) {
            m_log.info("not opening " + *url + " while a script plays");
            return true;
        }
        m_log.info("opening " + *url);
        // A missing opener is reported like one that failed, and the game is told true in both
        // cases.
        if (!m_opener || !m_opener(*url)) m_log.warning("could not open " + *url);
        return true;
    }
    if (m_asRecorded) {
        m_log.info("host method " + classPath + "." + method + " answered as recorded");
        return true;
    }
    return false;
}

}  // namespace hosts
