#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/scene/Node.h"

namespace orv {

// A tool the child picks up and drags onto a target. While held the node carries tag 1 (other
// code tests for it) and is lifted to its held z-order; let go, it drops back to its own z and
// either stays, returns home at once, or slides home.
class DraggableTool {
public:
    static constexpr int kHeldTag = 1;

    DraggableTool() = default;
    // `heldZ` < 0 keeps the tool's own z while it is held. The home is where the node is now.
    DraggableTool(rt::Node* node, int heldZ = -1) { attach(node, heldZ); }
    void attach(rt::Node* node, int heldZ = -1);

    // Picks the tool up when it is visible and under the world point.
    bool grab(rt::Vec2 world);
    bool isHeld() const { return m_node != nullptr && m_node->tag() == kHeldTag; }
    // Follows the finger: the world point taken into the tool's parent space.
    void dragTo(rt::Vec2 world);
    void dragBy(rt::Vec2 delta);
    // Lets go where it is.
    void drop();
    // Lets go and jumps home.
    void dropHome();
    // Lets go and slides home over `seconds`.
    void slideHome(float seconds);

    // The boxes of the tool and the zone, both taken into world space, intersect.
    bool overlaps(const rt::Node* zone) const;
    static bool overlaps(const rt::Node* a, const rt::Node* b);

    void setHome(rt::Vec2 home) { m_home = home; }
    rt::Vec2 home() const { return m_home; }
    rt::Node* node() const { return m_node; }

private:
    void release();

    rt::Node* m_node = nullptr;
    rt::Vec2 m_home;
    int m_restZ = 0;
    int m_heldZ = -1;
};

}  // namespace orv
