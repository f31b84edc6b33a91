/*
 * Answers lookups by scene name from two separate maps, one of factories and one of picture hints,
 * so a name may have a row in one and not the other. An unknown name gives null or an empty list,
 * never an error.
 */
#include "runtime/app/SceneRegistry.h"

#include "runtime/scene/Scene.h"

namespace rt {

std::unique_ptr<Scene> SceneRegistry::create(const std::string& name) const {
    auto it = m_factories.find(name);
    if (it == m_factories.end()) return nullptr;
    return it->second();
}

std::vector<std::string> SceneRegistry::picturesAhead(const std::string& name) const {
    std::vector<std::string> out;
    auto own = m_pictures.find(name);
    if (own == m_pictures.end()) return out;
    out = own->second.pictures;
    const ScenePictures& p = own->second;
    // `likelyNext` is called only when `next` is empty. The test below skips a scene that follows
    // itself, whose pictures are already in the list.
    auto next = m_pictures.find(p.next.empty() && p.likelyNext ? p.likelyNext() : p.next);
    if (next != m_pictures.end() && next != own)
        out.insert(out.end(), next->second.pictures.begin(), next->second.pictures.end());
    return out;
}

std::set<std::string> SceneRegistry::chainFrom(const std::string& first) const {
    std::set<std::string> out;
    // The insert fails on a name already seen, so rows that loop, A to B to A, end with {A, B}.
    for (std::string name = first; !name.empty() && out.insert(name).second;) {
        auto row = m_pictures.find(name);
        name = row == m_pictures.end() ? std::string() : row->second.next;
    }
    return out;
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : m_factories) out.push_back(name);
    return out;
}

}  // namespace rt
