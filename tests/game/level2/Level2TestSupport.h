/*
 * Runs a chosen scene on a test host and reads what happened back from the host's event log. Tests
 * count matching lines over the whole run, or from a position they marked earlier.
 */
#pragma once

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/kit/GameRandom.h"
#include "game/level2/GunShootingMiniGame.h"
#include "shell/ShellTestSupport.h"

namespace level2test {

// One screen of level 2 on the headless host, opened directly, with consent given, in the state
// of a fresh process.
class Screen : public GameTestHost {
public:
    // The comma operator resets the process state before the presets are finished and the base
    // class starts the host, so nothing from an earlier test reaches the launch.
    explicit Screen(const std::string& scene, shelltest::Presets presets = {})
        : GameTestHost((orv::resetProcessState(), withConsent(std::move(presets))), scene) {}

    std::size_t count(std::initializer_list<std::string> fragments) const {
        return eventsWith(fragments).size();
    }
    std::size_t countSince(std::size_t from, const std::string& fragment) const {
        std::size_t n = 0;
        // The comparison adds 0 or 1, so a line counts once however often it holds the fragment.
        for (const std::string& line : eventsSince(from))
            n += line.find(fragment) != std::string::npos;
        return n;
    }
    std::string scene() { return host().runningSceneName(); }
    std::vector<std::string> storeEvents() const { return eventsWith({"\"event\":\"store\""}); }

private:
    static shelltest::Presets withConsent(shelltest::Presets p) {
        p.emplace_back("UserConsent", "true");
        return p;
    }
};

inline std::string played(const std::string& file) {
    return "\"action\":\"play\",\"file\":\"" + file + "\"";
}

}  // namespace level2test
