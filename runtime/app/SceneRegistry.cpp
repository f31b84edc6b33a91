#include "runtime/app/SceneRegistry.h"

#include "runtime/scene/Scene.h"

namespace rt {

std::unique_ptr<Scene> SceneRegistry::create(const std::string& name) const {
    auto it = m_factories.find(name);
    if (it == m_factories.end()) return nullptr;
    return it->second();
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : m_factories) out.push_back(name);
    return out;
}

}  // namespace rt
