#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/base/Geometry.h"
#include "runtime/scene/NodeRef.h"

namespace rt {

class Action;
class Layer;
class Menu;
class RenderList;

// Everything drawn or run is a node. A node owns its children and its actions; all other
// pointers to nodes are plain and non-owning, valid while the scene that holds the node runs.
// Removal and destruction are deferred to the director's safe point, so any call-back may remove
// nodes, stop actions or replace the scene.
class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create();

    // ---- tree
    template <class T>
    T* addChild(std::unique_ptr<T> child, int z = 0) {
        T* raw = child.get();
        insertChild(std::unique_ptr<Node>(std::move(child)), z);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int z, int tag) {
        T* raw = addChild(std::move(child), z);
        raw->setTag(tag);
        return raw;
    }
    // Detaches the node at once (it stops drawing, running and being hit) and destroys it at
    // the next safe point.
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    // Moves this node under `newParent` at `z` without cleaning it up: its actions, schedules and
    // children go with it and carry on where they were (its position is now in the new parent's
    // space). False, and nothing moves, when it has no parent or `newParent` is this node or
    // inside it.
    bool reparent(Node* newParent, int z);
    Node* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Node>>& children() const;
    Node* childByTag(int tag) const;

    // ---- properties
    void setPosition(Vec2 p) {
        m_position = p;
        m_transformDirty = true;
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 position() const { return m_position; }
    void setAnchorPoint(Vec2 a) {
        m_anchor = a;
        m_transformDirty = true;
    }
    Vec2 anchorPoint() const { return m_anchor; }
    void setContentSize(Size s) {
        m_contentSize = s;
        m_transformDirty = true;
    }
    Size contentSize() const { return m_contentSize; }
    void setScale(float s) {
        m_scaleX = m_scaleY = s;
        m_transformDirty = true;
    }
    void setScaleX(float s) {
        m_scaleX = s;
        m_transformDirty = true;
    }
    void setScaleY(float s) {
        m_scaleY = s;
        m_transformDirty = true;
    }
    // The uniform scale; when x and y differ, x.
    float scale() const { return m_scaleX; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // Degrees; positive turns clockwise on screen.
    void setRotation(float degrees) {
        m_rotation = degrees;
        m_transformDirty = true;
    }
    float rotation() const { return m_rotation; }
    void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    void setOpacity(std::uint8_t o) { m_opacity = o; }
    std::uint8_t opacity() const { return m_opacity; }
    void setColor(Color3B c) { m_color = c; }
    Color3B color() const { return m_color; }
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& name() const { return m_name; }
    // Puts the node after the siblings that already have this z.
    void setLocalZOrder(int z);
    int localZOrder() const { return m_z; }

    // ---- geometry
    // Kept from the last call until position, anchor, content size, scale or rotation change:
    // most nodes stand still from frame to frame.
    const AffineTransform& nodeToParentTransform() const {
        if (m_transformDirty) computeTransform();
        return m_transform;
    }
    AffineTransform nodeToWorldTransform() const;
    // The content rectangle mapped into the parent's space, as an axis-aligned box.
    Rect boundingBox() const;
    // A world point in this node's space (NaN when the node or an ancestor has scale 0).
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;

    // ---- actions
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    std::size_t numberOfRunningActions() const;
    // Pausing holds this node's actions, update and schedules (not its children's).
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }

    // ---- schedules
    void scheduleUpdate() { m_updateScheduled = true; }
    void unscheduleUpdate() { m_updateScheduled = false; }
    virtual void update(float /*dt*/) {}
    // Calls `fn` every `interval` seconds (0: every frame), `repeat` extra times after the first
    // (kRepeatForever for ever), starting after `delay`. Returns an id for unschedule.
    static constexpr unsigned kRepeatForever = ~0u;
    int schedule(std::function<void(float)> fn, float interval, unsigned repeat = kRepeatForever,
                 float delay = 0);
    int scheduleOnce(std::function<void(float)> fn, float delay) {
        return schedule(std::move(fn), 0, 0, delay);
    }
    void unschedule(int id);
    // Every schedule and the per-frame update; actions go on.
    void unscheduleAllCallbacks();

    // ---- weak references
    NodeHandles::Handle handle() const { return m_handle; }

    // ---- lifecycle
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onExit();

    // The kinds of node that receive input, for the director's walk over the whole tree on
    // every touch: a dynamic_cast there took two thirds of a touch frame's work.
    virtual Layer* asLayer() { return nullptr; }
    virtual Menu* asMenu() { return nullptr; }

    // ---- internal: the director drives these
    void stepActions(double dt);
    void stepUpdate(float dt);
    void stepSchedules(double dt);
    void collectRunning(std::vector<Node*>& out);
    void visit(RenderList& list, const AffineTransform& parentWorld);
    std::uint64_t actionEpoch() const { return m_actionEpoch; }

protected:
    // Emits this node's own picture (children are drawn by visit).
    virtual void draw(RenderList& /*list*/, const AffineTransform& /*world*/) {}
    // Layers and scenes are placed by their bottom-left corner but scale and rotate about
    // their anchor.
    void setIgnoreAnchorForPosition(bool ignore) {
        m_ignoreAnchorForPosition = ignore;
        m_transformDirty = true;
    }

private:
    struct Schedule {
        int id;
        std::function<void(float)> fn;
        double interval;
        unsigned repeatsLeft;
        double elapsed;
        double delay;
        bool started;
        bool dead;
        std::uint64_t addedInFrame;
    };

    void computeTransform() const;
    void insertChild(std::unique_ptr<Node> child, int z);
    void sortChildrenIfNeeded() const;
    std::unique_ptr<Node> detachChild(Node* child);

    NodeHandles::Handle m_handle;
    Node* m_parent = nullptr;
    mutable std::vector<std::unique_ptr<Node>> m_children;
    mutable bool m_childrenDirty = false;

    Vec2 m_position;
    Vec2 m_anchor{0.5f, 0.5f};
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_visible = true;
    std::uint8_t m_opacity = 255;
    Color3B m_color;
    int m_tag = -1;
    int m_z = 0;
    std::uint64_t m_arrival = 0;
    std::string m_name;
    bool m_ignoreAnchorForPosition = false;
    mutable bool m_transformDirty = true;
    mutable AffineTransform m_transform;

    bool m_running = false;
    bool m_paused = false;

    std::vector<std::unique_ptr<Action>> m_actions;
    std::vector<std::unique_ptr<Action>> m_pendingActions;
    bool m_steppingActions = false;
    std::uint64_t m_actionEpoch = 0;

    bool m_updateScheduled = false;
    std::vector<Schedule> m_schedules;
    std::vector<Schedule> m_pendingSchedules;
    bool m_steppingSchedules = false;
    int m_nextScheduleId = 1;
};

template <class T>
NodeRef<T>::NodeRef(T* node) : m_handle(node != nullptr ? node->handle() : NodeHandles::Handle{}) {}

}  // namespace rt
