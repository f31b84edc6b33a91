/*
 * Keeps the scene tree: child ownership and order, cached transforms, and the stepping of actions
 * and timed call-backs. Child order is repaired lazily, when a traversal or children() needs it,
 * so a batch of insertions costs one sort. While stepActions or stepSchedules runs, a flag sends
 * additions to a pending list and turns removals into marks; the pass erases the marked entries
 * and merges the pending ones at its end. Each node also holds a slot in a shared handle table
 * from construction to destruction, which is how weak references find it.
 */
#include "runtime/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "runtime/action/Action.h"
#include "runtime/app/Director.h"
#include "runtime/base/DetMath.h"
#include "runtime/render/RenderList.h"

namespace rt {

namespace {
// One counter serves all nodes, so arrival numbers are unique and a larger one means a later
// insertion or z change.
std::uint64_t nextArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

// Actions and schedules added during a frame (from a touch handler, a call-back or an update)
// begin counting time in the next one: their time starts at the frame they were made in, so a
// 0.5 s delay started by a tap ends 30 frames after the tap whatever node runs it.
std::uint64_t currentFrame() {
    const Director* d = Director::current();
    return d != nullptr ? d->frameCount() : 0;
}
}  // namespace

namespace {
// Slots are reused through the free list, and the generation tells the tenants apart. If a node
// holding {3, 1} dies, slot 3 moves to generation 2; the next node there gets {3, 2}, and a lookup
// of {3, 1} gives nullptr.
struct HandleTable {
    struct Slot {
        Node* node = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};
// Never destroyed: a node held in a static may die after everything else at exit.
HandleTable& handleTable() {
    static HandleTable* table = new HandleTable;
    return *table;
}
}  // namespace

NodeHandles::Handle NodeHandles::acquire(Node* node) {
    HandleTable& t = handleTable();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].node = node;
    return {index, t.slots[index].generation};
}

void NodeHandles::release(Handle handle) {
    HandleTable& t = handleTable();
    // Empty, out-of-range and outdated handles are ignored, so releasing a handle twice cannot put
    // its slot on the free list twice.
    if (handle.generation == 0 || handle.index >= t.slots.size()) return;
    HandleTable::Slot& slot = t.slots[handle.index];
    if (slot.generation != handle.generation) return;
    slot.node = nullptr;
    // 0 means "no node"; after four billion reuses of one slot, start again at 1.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    t.free.push_back(handle.index);
}

Node* NodeHandles::lookup(Handle handle) {
    if (handle.generation == 0) return nullptr;
    const HandleTable& t = handleTable();
    if (handle.index >= t.slots.size()) return nullptr;
    const HandleTable::Slot& slot = t.slots[handle.index];
    return slot.generation == handle.generation ? slot.node : nullptr;
}

Node::Node() : m_handle(NodeHandles::acquire(this)), m_arrival(nextArrival()) {}

// References go empty before the children are destroyed, so nothing they do on the way out can
// reach this half-destroyed node through one.
Node::~Node() {
    NodeHandles::release(m_handle);
}

std::unique_ptr<Node> Node::create() {
    return std::make_unique<Node>();
}

void Node::insertChild(std::unique_ptr<Node> child, int z) {
    if (!child) return;
    Node* raw = child.get();
    raw->m_parent = this;
    raw->m_z = z;
    // A fresh number places the child after siblings of equal z, including when it is moved here
    // from another parent.
    raw->m_arrival = nextArrival();
    m_children.push_back(std::move(child));
    m_childrenDirty = true;
    // Under a running parent the child enters at once; otherwise it enters when the parent's
    // onEnter walks its children.
    if (m_running) raw->onEnter();
}

const std::vector<std::unique_ptr<Node>>& Node::children() const {
    sortChildrenIfNeeded();
    return m_children;
}

void Node::sortChildrenIfNeeded() const {
    if (!m_childrenDirty) return;
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                         // Ascending z, then arrival: children added as z 1, 0, 1 end up as the 0,
                         // the first 1, the second 1.
                         if (a->m_z != b->m_z) return a->m_z < b->m_z;
                         return a->m_arrival < b->m_arrival;
                     });
    m_childrenDirty = false;
}

Node* Node::childByTag(int tag) const {
    for (const auto& c : m_children)
        if (c->m_tag == tag) return c.get();
    return nullptr;
}

// Even an unchanged z gives a new arrival number, so calling this with the current z moves the
// node behind its equals in the list, which draws it last among them.
void Node::setLocalZOrder(int z) {
    m_z = z;
    m_arrival = nextArrival();
    if (m_parent) m_parent->m_childrenDirty = true;
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == m_children.end()) return nullptr;
    // The child leaves the list before onExit runs, but its parent pointer is cleared only
    // afterwards, so an onExit override can still reach parent(). The caller receives ownership
    // and decides whether the node dies.
    std::unique_ptr<Node> owned = std::move(*it);
    m_children.erase(it);
    if (owned->m_running) owned->onExit();
    owned->m_parent = nullptr;
    return owned;
}

void Node::removeChild(Node* child) {
    std::unique_ptr<Node> owned = detachChild(child);
    if (!owned) return;
    if (Director* d = Director::current()) d->releaseLater(std::move(owned));
    // Without a director nothing can be running under us, so the node dies here.
}

void Node::removeFromParent() {
    if (m_parent) m_parent->removeChild(this);
}

bool Node::reparent(Node* newParent, int z) {
    if (m_parent == nullptr || newParent == nullptr) return false;
    // Walking up from the new parent finds this node if it is the new parent itself or one of its
    // ancestors; moving it there would make the tree a cycle.
    for (const Node* p = newParent; p != nullptr; p = p->m_parent)
        if (p == this) return false;
    // Ownership passes straight from one parent to the other, so the node skips the director's
    // deferred release. A running node gets onExit, then onEnter if the new parent is running.
    newParent->insertChild(m_parent->detachChild(this), z);
    return true;
}

// Emptiness is tested again after each removal, and taking the last child avoids shifting the
// others.
void Node::removeAllChildren() {
    while (!m_children.empty()) removeChild(m_children.back().get());
}

void Node::computeTransform() const {
    float sn, cs;
    dmath::sinCosDegrees(-m_rotation, sn, cs);
    const Vec2 anchorPx{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    // The anchor point sits at the position (or, for layers, the bottom-left corner does).
    Vec2 pivotInParent = m_position;
    if (m_ignoreAnchorForPosition) pivotInParent += anchorPx;
    AffineTransform t;
    t.a = cs * m_scaleX;
    t.b = sn * m_scaleX;
    t.c = -sn * m_scaleY;
    t.d = cs * m_scaleY;
    // The translation is chosen so that the anchor lands on the pivot. For size 100 x 50, anchor
    // (0.5, 0.5), position (200, 100), scale 2 and no rotation, anchorPx is (50, 25) and tx, ty
    // are 100, 50; the anchor then maps to (2 * 50 + 100, 2 * 25 + 50) = (200, 100).
    t.tx = pivotInParent.x - (t.a * anchorPx.x + t.c * anchorPx.y);
    t.ty = pivotInParent.y - (t.b * anchorPx.x + t.d * anchorPx.y);
    m_transform = t;
    m_transformDirty = false;
}

// Each ancestor's transform is multiplied on the left, so the node's own applies first and the
// root's last. Only the per-node steps are cached; the product is rebuilt on each call.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = m_parent; p != nullptr; p = p->m_parent)
        t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, m_contentSize.width, m_contentSize.height});
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    return nodeToWorldTransform().inverse().apply(world);
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

// ---- actions

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    raw->setRoot(nullptr);
    raw->setStartFrame(currentFrame());
    // The action starts immediately even during a pass; only its advancing waits. The node keeps
    // ownership, so the returned pointer lasts no longer than the action stays in its lists.
    raw->start(this);
    // Added while this node steps its actions: joins after the current pass, so it first
    // advances next frame.
    if (m_steppingActions)
        m_pendingActions.push_back(std::move(action));
    else
        m_actions.push_back(std::move(action));
    return raw;
}

void Node::stopAllActions() {
    ++m_actionEpoch;
    if (m_steppingActions) {
        // The pass may be inside one of these actions, so they are only marked here and
        // stepActions frees them when it ends.
        for (auto& a : m_actions) a->cancel();
        for (auto& a : m_pendingActions) a->cancel();
    } else {
        m_actions.clear();
    }
}

void Node::stopAction(Action* action) {
    for (auto& a : m_actions)
        if (a.get() == action) a->cancel();
    for (auto& a : m_pendingActions)
        if (a.get() == action) a->cancel();
    if (!m_steppingActions)
        m_actions.erase(
            std::remove_if(m_actions.begin(), m_actions.end(),
                           [](const std::unique_ptr<Action>& a) { return a->isCancelled(); }),
            m_actions.end());
}

std::size_t Node::numberOfRunningActions() const {
    std::size_t n = 0;
    for (const auto& a : m_actions)
        if (!a->isCancelled() && !a->isDone()) ++n;
    for (const auto& a : m_pendingActions)
        if (!a->isCancelled() && !a->isDone()) ++n;
    return n;
}

void Node::stepActions(double dt) {
    if (m_actions.empty() && m_pendingActions.empty()) return;
    m_steppingActions = true;
    const std::uint64_t frame = currentFrame();
    // Index loop: call-backs may append to m_pendingActions but never touch m_actions' storage.
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        Action* a = m_actions[i].get();
        if (a->isCancelled() || a->isDone()) continue;
        if (frame != 0 && a->startFrame() == frame) continue;
        a->advance(dt);
    }
    m_steppingActions = false;
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                                   [](const std::unique_ptr<Action>& a) {
                                       return a->isCancelled() || a->isDone();
                                   }),
                    m_actions.end());
    // Merged after the erase, outside the loop above. Actions cancelled while still pending are
    // dropped by the clear.
    if (!m_pendingActions.empty()) {
        for (auto& a : m_pendingActions)
            if (!a->isCancelled()) m_actions.push_back(std::move(a));
        m_pendingActions.clear();
    }
}

// ---- schedules

int Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay) {
    int id = m_nextScheduleId++;
    // Without a delay the first call comes one interval from now: "every second" means the
    // first call after one second.
    Schedule s{id, std::move(fn), interval, repeat, 0.0, delay, delay <= 0, false, currentFrame()};
    // While stepping, the running call-back lives in m_schedules: never grow it under it.
    if (m_steppingSchedules)
        m_pendingSchedules.push_back(std::move(s));
    else
        m_schedules.push_back(std::move(s));
    return id;
}

void Node::unschedule(int id) {
    for (auto& s : m_schedules)
        if (s.id == id) s.dead = true;
    for (auto& s : m_pendingSchedules)
        if (s.id == id) s.dead = true;
    if (!m_steppingSchedules)
        m_schedules.erase(std::remove_if(m_schedules.begin(), m_schedules.end(),
                                         [](const Schedule& s) { return s.dead; }),
                          m_schedules.end());
}

void Node::unscheduleAllCallbacks() {
    m_updateScheduled = false;
    for (auto& s : m_schedules) s.dead = true;
    // Pending entries are not being called, so they can go at once, while m_schedules may hold the
    // call-back that is running now.
    m_pendingSchedules.clear();
    if (!m_steppingSchedules) m_schedules.clear();
}

void Node::stepUpdate(float dt) {
    if (m_updateScheduled) update(dt);
}

void Node::stepSchedules(double dt) {
    if (m_schedules.empty() && m_pendingSchedules.empty()) return;
    m_steppingSchedules = true;
    const std::uint64_t frame = currentFrame();
    const std::size_t count = m_schedules.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_schedules[i].dead) continue;
        if (frame != 0 && m_schedules[i].addedInFrame == frame) continue;
        m_schedules[i].elapsed += dt;
        bool fire = false;
        if (!m_schedules[i].started) {
            // The small tolerance keeps rounding in the summed frame times from delaying a call by
            // a whole frame.
            if (m_schedules[i].elapsed + 1e-6 >= m_schedules[i].delay) {
                m_schedules[i].started = true;
                m_schedules[i].elapsed -= m_schedules[i].delay;
                fire = true;
            }
        } else if (m_schedules[i].elapsed + 1e-6 >= m_schedules[i].interval) {
            // Subtracting the interval rather than zeroing carries the remainder over: with
            // interval 0.5 and steps of 0.2, the call comes at 0.6 and leaves 0.1, so the next
            // comes at 1.0. The tolerance can leave a tiny negative value, which is cut to 0.
            m_schedules[i].elapsed -= m_schedules[i].interval;
            if (m_schedules[i].elapsed < 0) m_schedules[i].elapsed = 0;
            fire = true;
        }
        if (!fire) continue;
        bool last = false;
        // The count holds the calls still due after this one. With repeat 2 it goes 2, 1, 0 over
        // three calls, and the third, finding 0, is the last.
        if (m_schedules[i].repeatsLeft != kRepeatForever) {
            if (m_schedules[i].repeatsLeft == 0)
                last = true;
            else
                --m_schedules[i].repeatsLeft;
        }
        if (last) m_schedules[i].dead = true;
        std::function<void(float)>& fn = m_schedules[i].fn;
        if (last) {
            // Moved into a local so that the function and what it captured are destroyed right
            // after its final call.
            std::function<void(float)> once = std::move(fn);
            once(static_cast<float>(dt));
        } else {
            fn(static_cast<float>(dt));
        }
    }
    m_steppingSchedules = false;
    m_schedules.erase(std::remove_if(m_schedules.begin(), m_schedules.end(),
                                     [](const Schedule& s) { return s.dead; }),
                      m_schedules.end());
    for (auto& s : m_pendingSchedules)
        if (!s.dead) m_schedules.push_back(std::move(s));
    m_pendingSchedules.clear();
}

// ---- lifecycle and traversal

void Node::onEnter() {
    // Set before the children enter, so a child's onEnter already sees its parent as running.
    m_running = true;
    sortChildrenIfNeeded();
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->onEnter();
}

void Node::onExit() {
    m_running = false;
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->onExit();
}

// Lists parents before their children and siblings in z order. A node that is not running leaves
// out its whole subtree.
void Node::collectRunning(std::vector<Node*>& out) {
    if (!m_running) return;
    out.push_back(this);
    sortChildrenIfNeeded();
    for (const auto& c : m_children) c->collectRunning(out);
}

void Node::visit(RenderList& list, const AffineTransform& parentWorld) {
    if (!m_visible) return;
    const AffineTransform world = parentWorld * nodeToParentTransform();
    sortChildrenIfNeeded();
    // Relies on the sort above: the first loop stops at the first z of 0 or more. Children with z
    // -1, 0 and 3 are visited as -1, then this node's own picture, then 0 and 3.
    std::size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_z < 0; ++i) m_children[i]->visit(list, world);
    draw(list, world);
    for (; i < m_children.size(); ++i) m_children[i]->visit(list, world);
}

}  // namespace rt
