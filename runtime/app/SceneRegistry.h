#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class Scene;

// Scene factories by the class name of their screen, so hosts can open any screen by name
// (QA's --start option).
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    void add(const std::string& name, Factory factory) { m_factories[name] = std::move(factory); }
    bool has(const std::string& name) const { return m_factories.count(name) != 0; }
    std::unique_ptr<Scene> create(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> m_factories;
};

}  // namespace rt
