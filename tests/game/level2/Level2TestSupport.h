#pragma once

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "kit/GameRandom.h"
#include "level2/GunShootingMiniGame.h"
#include "shell/ShellTestSupport.h"

namespace level2test {

// Every test starts as a fresh process would: the shell's statics, the range's retry count and
// the game's random sequence at their load-time values.
inline void resetStatics() {
    shelltest::resetShellStatics();
    orv::GunShootingMiniGame::gungameretrycount = 0;
    orv::resetDrawBelow();
}

// One screen of level 2 on the headless host, opened directly, with consent given.
class Screen {
public:
    explicit Screen(const std::string& scene, shelltest::Presets presets = {})
        : t((resetStatics(), withConsent(std::move(presets))), scene) {}

    template <class L>
    L* layer() {
        return t.layer<L>();
    }
    void frames(long n) { t.host().stepFrames(n); }
    void advance(double s) { t.host().advance(s); }
    void tap(rt::Vec2 p) { t.host().tap(p.x, p.y); }
    void down(rt::Vec2 p) {
        t.host().down(p.x, p.y);
        frames(1);
    }
    void move(rt::Vec2 p) {
        t.host().move(p.x, p.y);
        frames(1);
    }
    void up(rt::Vec2 p) {
        t.host().up(p.x, p.y);
        frames(1);
    }
    std::size_t count(std::initializer_list<std::string> fragments) const {
        return t.eventsWith(fragments).size();
    }
    std::size_t countSince(std::size_t mark, const std::string& fragment) const {
        std::size_t n = 0;
        for (const std::string& line : t.eventsSince(mark))
            n += line.find(fragment) != std::string::npos;
        return n;
    }
    std::string scene() { return t.host().runningSceneName(); }
    std::vector<std::string> storeEvents() const { return t.eventsWith({"\"event\":\"store\""}); }

    GameTestHost t;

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
