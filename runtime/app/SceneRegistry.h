#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rt {

class Scene;

// What a scene shows over its whole life (asset folders, or single pictures ending in ".png"),
// popups and pictures it shows late included, and the scene that usually follows it. Only hints
// for decoding pictures before they are asked for: a wrong or missing one costs time, never
// what the game sees.
struct ScenePictures {
    std::vector<std::string> pictures;
    std::string next;
    // Where the player chooses what follows (a map), the likeliest choice, asked as it enters.
    std::function<std::string()> likelyNext;
};

// Scene factories by the class name of their screen, so hosts can open any screen by name
// (QA's --start option), and what each screen shows.
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    void add(const std::string& name, Factory factory) { m_factories[name] = std::move(factory); }
    bool has(const std::string& name) const { return m_factories.count(name) != 0; }
    std::unique_ptr<Scene> create(const std::string& name) const;
    std::vector<std::string> names() const;

    void setPictures(const std::string& name, ScenePictures pictures) {
        m_pictures[name] = std::move(pictures);
    }
    // Null when none were given.
    const ScenePictures* pictures(const std::string& name) const {
        auto it = m_pictures.find(name);
        return it == m_pictures.end() ? nullptr : &it->second;
    }
    // What to have decoded while `name` runs: its own pictures, then its successor's.
    std::vector<std::string> picturesAhead(const std::string& name) const;
    // `first` and every screen that follows from it through the rows' `next`, up to a screen
    // where the player chooses: what a first run of the game shows before any choice.
    std::set<std::string> chainFrom(const std::string& first) const;

private:
    std::map<std::string, Factory> m_factories;
    std::map<std::string, ScenePictures> m_pictures;
};

}  // namespace rt
