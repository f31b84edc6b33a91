#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "HeadlessHost.h"
#include "SceneDriver.h"
#include "runtime/scene/Scene.h"
#include "runtime/scene/Sprite.h"

// The game on the headless host, for scene tests: presets, an optional start scene, the driver's
// touches and back key, and helpers to reach the running layer, find nodes by picture and read
// the event log.
class GameTestHost : public SceneDriver {
public:
    explicit GameTestHost(std::vector<std::pair<std::string, std::string>> presets = {},
                          std::string startScene = {}, std::string storeFile = {},
                          rt::LoadingProfile loading = rt::LoadingProfile::smallest())
        : SceneDriver(m_host),
          m_host(makeOptions(std::move(presets), std::move(startScene), std::move(storeFile),
                             loading)) {
        m_host.events().keepLines(true);
        std::string error;
        m_launched = m_host.launch(error);
        m_error = error;
    }

    headless::HeadlessHost& host() { return m_host; }
    bool launched() const { return m_launched; }
    const std::string& error() const { return m_error; }

    // The running scene's layer as class L (null if another screen runs).
    template <class L>
    L* layer() {
        rt::Scene* scene = m_host.director().runningScene();
        if (scene == nullptr || scene->children().empty()) return nullptr;
        return dynamic_cast<L*>(scene->children().front().get());
    }

    // The nth sprite (depth first, in draw order) showing the picture `path`.
    rt::Sprite* findSprite(const std::string& path, int nth = 0) {
        rt::Scene* scene = m_host.director().runningScene();
        return scene ? find(scene, path, nth) : nullptr;
    }

    const std::vector<std::string>& events() const { return m_host.events().lines(); }
    // Event lines containing every fragment given.
    std::vector<std::string> eventsWith(std::initializer_list<std::string> fragments) const {
        std::vector<std::string> out;
        for (const std::string& line : events()) {
            bool all = true;
            for (const std::string& f : fragments) all = all && line.find(f) != std::string::npos;
            if (all) out.push_back(line);
        }
        return out;
    }
    std::size_t mark() const { return events().size(); }
    std::vector<std::string> eventsSince(std::size_t mark) const {
        return {events().begin() + static_cast<long>(std::min(mark, events().size())),
                events().end()};
    }

private:
    static headless::HostOptions makeOptions(
        std::vector<std::pair<std::string, std::string>> presets, std::string startScene,
        std::string storeFile, rt::LoadingProfile loading) {
        headless::HostOptions o;
        o.loading = loading;
        o.assetsDir = ORVANTIDE_ASSETS_DIR;
        o.presets = std::move(presets);
        o.startScene = std::move(startScene);
        o.storeFile = std::move(storeFile);
        return o;
    }

    static rt::Sprite* find(rt::Node* node, const std::string& path, int& nth) {
        if (auto* s = dynamic_cast<rt::Sprite*>(node)) {
            if (s->texture() != nullptr && s->texture()->path == path && nth-- == 0) return s;
        }
        for (const auto& c : node->children())
            if (rt::Sprite* found = find(c.get(), path, nth)) return found;
        return nullptr;
    }

    mutable headless::HeadlessHost m_host;  // the event log is read from const helpers
    bool m_launched = false;
    std::string m_error;
};
