/*
 * Lets a node be picked up, moved and let go, keeping the held state in the node's tag instead of
 * in this object. grab() sets the tag, and moves or let-go calls without it do nothing. Letting go
 * resets the tag to 0, so a tool's node can't keep another tag of its own.
 */
#include "game/kit/DraggableTool.h"

#include "game/kit/GameLayer.h"
#include "runtime/action/Actions.h"

namespace orv {

namespace {

// boundingBox() is in the parent's space, so the parent's transform takes it to world space;
// without a parent it already counts as world.
rt::Rect worldBox(const rt::Node* node) {
    const rt::Rect box = node->boundingBox();
    return node->parent() != nullptr ? node->parent()->nodeToWorldTransform().applyToRect(box)
                                     : box;
}

}  // namespace

void DraggableTool::attach(rt::Node* node, int heldZ) {
    m_node = node;
    m_heldZ = heldZ;
    if (node == nullptr) return;
    m_home = node->position();
    m_restZ = node->localZOrder();
}

bool DraggableTool::grab(rt::Vec2 world) {
    if (m_node == nullptr || !m_node->isVisible() || !GameLayer::hitTest(m_node, world))
        return false;
    m_node->setTag(kHeldTag);
    if (m_heldZ >= 0 && m_node->localZOrder() != m_heldZ) m_node->setLocalZOrder(m_heldZ);
    return true;
}

void DraggableTool::dragTo(rt::Vec2 world) {
    if (!isHeld()) return;
    m_node->setPosition(m_node->parent() != nullptr ? m_node->parent()->convertToNodeSpace(world)
                                                    : world);
}

void DraggableTool::dragBy(rt::Vec2 delta) {
    // The delta is added unconverted, so it counts in the parent's units, unlike dragTo()'s world
    // point.
    if (isHeld()) m_node->setPosition(m_node->position() + delta);
}

// Uses m_node unchecked; callers test isHeld() first.
void DraggableTool::release() {
    m_node->setTag(0);
    if (m_heldZ >= 0 && m_node->localZOrder() != m_restZ) m_node->setLocalZOrder(m_restZ);
}

void DraggableTool::drop() {
    if (isHeld()) release();
}

void DraggableTool::dropHome() {
    if (!isHeld()) return;
    release();
    m_node->setPosition(m_home);
}

void DraggableTool::slideHome(float seconds) {
    if (!isHeld()) return;
    // Clearing the tag before the slide makes further drag calls do nothing until the next grab.
    release();
    m_node->runAction(rt::moveTo(seconds, m_home));
}

bool DraggableTool::overlaps(const rt::Node* zone) const {
    return overlaps(m_node, zone);
}

bool DraggableTool::overlaps(const rt::Node* a, const rt::Node* b) {
    if (a == nullptr || b == nullptr) return false;
    return worldBox(a).intersectsRect(worldBox(b));
}

}  // namespace orv
