#pragma once

#include <memory>
#include <string>

#include "runtime/scene/Node.h"

namespace rt {

// The root of what is shown. Its name is the class of the screen it holds, which is what the
// event log reports when it enters.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create(std::string name = "Scene");
};

}  // namespace rt
