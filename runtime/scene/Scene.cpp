/*
 * Builds a named root node sized to the window.
 */
#include "runtime/scene/Scene.h"

#include "runtime/app/Director.h"

namespace rt {

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    // Read once, at construction; with no current Director the size falls back to 640 by 960.
    setContentSize(Director::current() ? Director::current()->winSize() : Size(640, 960));
}

std::unique_ptr<Scene> Scene::create(std::string name) {
    auto s = std::make_unique<Scene>();
    s->setName(std::move(name));
    return s;
}

}  // namespace rt
