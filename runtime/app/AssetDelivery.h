#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace rt {

// Pictures a host hands over after launch. A web page ships only what a first visit shows (the
// consent screen, the menu, the map and level 1) and fetches the rest when the map first asks for
// a later screen, so a phone downloads half as much before the child can play. The application
// says which screens come first; a host that holds every file from the start sets no fetcher, and
// every screen is ready at once (so nothing here reaches the event log there).
class AssetDelivery {
public:
    enum class State {
        Ready,   // every picture of the screen is here
        Coming,  // on its way: ask again later
        Failed,  // this try failed (said once): the next ask tries again
    };
    // How a host answers an ask: `wanted` when the screen is to open now, not only likely soon
    // (a host tells the player of a failure only then).
    using Fetcher = std::function<State(bool wanted)>;

    // The screens whose pictures a host ships from the start. None given: every screen's.
    void setFirstScreens(std::set<std::string> names) { m_first = std::move(names); }
    bool isFirst(const std::string& screen) const {
        return m_first.empty() || m_first.count(screen) != 0;
    }

    // The host's: starts fetching what it holds back unless that is on its way, and says how it
    // is going.
    void setFetcher(Fetcher fetch) { m_fetch = std::move(fetch); }

    // Whether `screen` can open now; if not, its pictures are asked for.
    State prepare(const std::string& screen) { return ask(screen, true); }
    // `screen` will likely open soon: its pictures start on their way if they are held back.
    void prefetch(const std::string& screen) { ask(screen, false); }

private:
    State ask(const std::string& screen, bool wanted) {
        if (isFirst(screen) || !m_fetch) return State::Ready;
        return m_fetch(wanted);
    }

    std::set<std::string> m_first;
    Fetcher m_fetch;
};

}  // namespace rt
