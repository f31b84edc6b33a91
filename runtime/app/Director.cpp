/*
 * Drives one scene tree from queued input to a filled render list, one fixed time step per call.
 * Posted touches and back presses wait in a queue; each is then matched to a finger slot that
 * remembers which menu claimed it, or offered to the layers collected from the running tree. Scene
 * changes and node destruction are also queued, so handlers, actions and updates run while the
 * objects around them still exist. A fade is a timer laid over this: it turns input away, hands
 * its scene to the normal change queue at the halfway point and darkens the drawn result.
 */
#include "runtime/app/Director.h"

#include <algorithm>
#include <cassert>

#include "runtime/scene/Layer.h"
#include "runtime/scene/Menu.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/Log.h"

namespace rt {

namespace {
// Not an owner: the constructor points it at the newest director, and a destructor clears it only
// if it still points at that one.
Director* g_current = nullptr;

// Walks parents before children and siblings in order. A node that isn't running hides its whole
// subtree, so neither it nor anything below it receives input.
void collectReceiversIn(Node* node, std::vector<Layer*>& touch, std::vector<Layer*>& keys,
                        std::vector<Menu*>& menus) {
    if (!node->isRunning()) return;
    if (Layer* layer = node->asLayer()) {
        if (layer->isTouchEnabled()) touch.push_back(layer);
        if (layer->isKeypadEnabled()) keys.push_back(layer);
    } else if (Menu* menu = node->asMenu()) {
        menus.push_back(menu);
    }
    for (const auto& c : node->children()) collectReceiversIn(c.get(), touch, keys, menus);
}
}  // namespace

Director::Director(Services services, ResourceCache& resources)
    : m_services(services), m_resources(resources) {
    g_current = this;
    m_input.reserve(64);
    m_inputNow.reserve(64);
    m_touchSet.reserve(4);
    m_touchLayers.reserve(16);
    m_keyLayers.reserve(16);
    m_menus.reserve(16);
    m_frameNodes.reserve(1024);
    // Room for the busiest frame of the game (the burning car draws about 3,100 quads), so that
    // no frame ever stops to move the list: growing it cost a quarter of a millisecond.
    m_renderList.reserve(4096);
}

// The running scene gets its exit call before anything is destroyed, and the global pointer is
// cleared last, so node destructors can still reach the director through current().
Director::~Director() {
    if (m_running) m_running->onExit();
    m_graveyard.clear();
    m_running.reset();
    m_pending.reset();
    m_fade.incoming.reset();
    if (g_current == this) g_current = nullptr;
}

Director* Director::current() {
    return g_current;
}

Director& director() {
    assert(g_current != nullptr);
    return *g_current;
}

void Director::setDesignResolution(Size design, ResolutionPolicy) {
    m_designSize = design;
}

// Scales each axis on its own and flips y. With a 320x480 frame and a 640x960 design, view point
// (80, 120) becomes (80 * 2, (480 - 120) * 2) = (160, 720). A frame side of zero or less falls
// back to scale 1 instead of dividing by it.
Vec2 Director::convertToGL(Vec2 view) const {
    const float sx = m_frameSize.width > 0 ? m_designSize.width / m_frameSize.width : 1;
    const float sy = m_frameSize.height > 0 ? m_designSize.height / m_frameSize.height : 1;
    return {view.x * sx, (m_frameSize.height - view.y) * sy};
}

// ---- scenes

void Director::enterScene(std::unique_ptr<Scene> scene) {
    // The caller must pass a scene, not null. The old one leaves before the new one enters, and is
    // only queued for destruction here.
    if (m_running) {
        m_running->onExit();
        releaseLater(std::move(m_running));
    }
    // Fingers already down belong to the old scene: the new one sees only touches that begin
    // under it.
    for (auto& slot : m_touches)
        if (slot.active) {
            slot.orphaned = true;
            slot.menu.reset();
        }
    // Set before onEnter so that runningScene() already answers with the new scene there. A
    // replaceScene call made from onEnter is queued for a later frame.
    m_running = std::move(scene);
    m_running->onEnter();
    if (m_sceneListener) m_sceneListener(*m_running);
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (m_running) {
        replaceScene(std::move(scene));
        return;
    }
    enterScene(std::move(scene));
}

void Director::replaceScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    // The last request wins: a scene still waiting is dropped without ever being entered.
    if (m_pending) releaseLater(std::move(m_pending));
    m_pending = std::move(scene);
}

void Director::replaceSceneWithFade(std::unique_ptr<Scene> scene, float duration) {
    if (duration <= 0) {
        replaceScene(std::move(scene));
        return;
    }
    if (!scene) return;
    // A second fade restarts the clock from zero. If the first had not reached its halfway point,
    // its scene is discarded unseen.
    if (m_fade.incoming) releaseLater(std::move(m_fade.incoming));
    m_fade = Fade{std::move(scene), duration, 0, false, true};
}

void Director::advanceFade(double dt) {
    if (!m_fade.active) return;
    m_fade.elapsed += dt;
    // The small tolerance absorbs rounding in the summed steps: a 1 second fade at 1/60 switches
    // on frame 30 even if the sum lands just under 0.5. A fade shorter than one step switches and
    // finishes in the same call.
    if (!m_fade.switched && m_fade.elapsed + 1e-6 >= m_fade.duration / 2) {
        m_fade.switched = true;
        replaceScene(std::move(m_fade.incoming));
    }
    if (m_fade.elapsed + 1e-6 >= m_fade.duration) m_fade.active = false;
}

void Director::releaseLater(std::unique_ptr<Node> node) {
    if (node) m_graveyard.push_back(std::move(node));
}

// ---- input

bool Director::roomForInput() {
    // The flag limits the log to one warning until processInput resets it.
    if (m_input.size() < kMaxInputPerFrame) return true;
    if (!m_inputDropped) log().warning("more than 4096 inputs in one frame: the rest are dropped");
    m_inputDropped = true;
    return false;
}

void Director::postTouch(TouchPhase phase, int id, Vec2 viewPoint) {
    if (roomForInput()) m_input.push_back({InputEvent::Kind::Touch, phase, id, viewPoint});
}

void Director::postBackKey() {
    if (roomForInput()) m_input.push_back({InputEvent::Kind::Back, TouchPhase::Began, 0, {}});
}

// Runs again for each dispatched event, because the handler of the one before may have added,
// removed or disabled receivers.
void Director::collectReceivers() {
    m_touchLayers.clear();
    m_keyLayers.clear();
    m_menus.clear();
    if (m_running) collectReceiversIn(m_running.get(), m_touchLayers, m_keyLayers, m_menus);
    // The topmost receiver first.
    std::reverse(m_touchLayers.begin(), m_touchLayers.end());
    std::reverse(m_keyLayers.begin(), m_keyLayers.end());
    std::reverse(m_menus.begin(), m_menus.end());
}

Director::TouchSlot* Director::slotFor(int id) {
    for (auto& s : m_touches)
        if (s.active && s.touch.id() == id) return &s;
    return nullptr;
}

void Director::processInput() {
    m_inputDropped = false;
    if (m_input.empty()) return;
    // Handlers may post more input; that waits for the next frame.
    m_inputNow.swap(m_input);
    for (const InputEvent& e : m_inputNow) {
        if (e.kind == InputEvent::Kind::Touch) ++m_touchEvents;
        // A fade in progress swallows input, so no one taps into a scene that is leaving; a
        // finger that was down when it began is ended for its holder first.
        if (m_fade.active) {
            cancelTouches();
            if (e.kind == InputEvent::Kind::Touch) swallowTouch(e);
            continue;
        }
        if (e.kind == InputEvent::Kind::Back)
            dispatchBack();
        else
            dispatchTouch(e);
    }
    m_inputNow.clear();
}

// Fingers that go down during a fade still take a slot, as orphans. If they are still down when it
// ends, their moves and lift are recognised and ignored instead of being reported as touches that
// never began.
void Director::swallowTouch(const InputEvent& e) {
    TouchSlot* slot = slotFor(e.id);
    if (e.phase == TouchPhase::Began) {
        if (slot == nullptr) {
            for (auto& s : m_touches)
                if (!s.active) {
                    slot = &s;
                    break;
                }
            if (slot == nullptr) return;
        }
        slot->active = true;
        slot->orphaned = true;
        slot->menu.reset();
        slot->touch.begin(e.id, convertToGL(e.view));
        return;
    }
    if (slot == nullptr) return;
    slot->touch.moveTo(convertToGL(e.view));
    if (e.phase != TouchPhase::Moved) slot->active = false;
}

void Director::cancelTouches() {
    bool any = false;
    // Looks for a finger that still has a holder first, so repeated calls during a fade skip the
    // tree walk.
    for (auto& s : m_touches) any = any || (s.active && !s.orphaned);
    if (!any) return;
    collectReceivers();
    for (auto& s : m_touches) {
        if (!s.active || s.orphaned) continue;
        s.orphaned = true;
        Menu* menu = s.menu.get();
        // Compared with an empty reference because the pointer alone can't tell "no menu took it"
        // from "its menu has gone". In the second case the layers must not receive a cancel for a
        // touch they never saw begin.
        const bool claimed = s.menu != NodeRef<Menu>();
        s.menu.reset();
        if (claimed) {
            if (menu != nullptr && menu->isRunning()) menu->touchCancelled();
            continue;
        }
        m_touchSet.assign(1, &s.touch);
        for (Layer* l : m_touchLayers)
            if (l->isRunning()) l->onTouchesCancelled(m_touchSet);
    }
}

void Director::dispatchBack() {
    collectReceivers();
    // No layer can consume the key: all that are still running get it, topmost first. The check is
    // repeated because an earlier handler may have stopped a later layer.
    for (Layer* l : m_keyLayers)
        if (l->isRunning()) l->onBackPressed();
}

// Began decides who holds the finger, a single menu or the touch layers as a group, and the later
// phases follow that choice until the slot is freed.
void Director::dispatchTouch(const InputEvent& e) {
    collectReceivers();
    const Vec2 world = convertToGL(e.view);

    TouchSlot* slot = slotFor(e.id);
    if (slot != nullptr && slot->orphaned) {
        // The rest of a finger that went down under another scene, or during a fade.
        if (e.phase == TouchPhase::Moved) {
            slot->touch.moveTo(world);
            return;
        }
        // A lift or cancel just frees the slot. A new Began on the same id falls through and is
        // handled as a fresh touch.
        slot->active = false;
        if (e.phase != TouchPhase::Began) return;
        slot = nullptr;
    }

    if (e.phase == TouchPhase::Began) {
        if (slot != nullptr) {
            // A second "down" for a finger that is already down: end the old touch first.
            m_services.log.warning("touch " + std::to_string(e.id) + " began twice; restarting it");
            InputEvent end = e;
            end.phase = TouchPhase::Cancelled;
            // Recurses one level only, since the phase is now Cancelled. That call tells the old
            // holder and frees the slot; the receivers are collected again because the cancel
            // handlers may have changed the tree.
            dispatchTouch(end);
            collectReceivers();
            slot = nullptr;
        }
        for (auto& s : m_touches)
            if (!s.active) {
                slot = &s;
                break;
            }
        if (slot == nullptr) {
            m_services.log.warning("more than 16 fingers down; touch ignored");
            return;
        }
        slot->active = true;
        slot->orphaned = false;
        slot->menu.reset();
        slot->touch.begin(e.id, world);
        // Menus are asked before any layer, topmost first. The first to accept owns the finger,
        // and the layers hear nothing of it.
        for (Menu* m : m_menus)
            if (m->touchBegan(slot->touch)) {
                slot->menu = m;
                return;
            }
        m_touchSet.assign(1, &slot->touch);
        for (Layer* l : m_touchLayers)
            if (l->isRunning()) l->onTouchesBegan(m_touchSet);
        return;
    }

    if (slot == nullptr) {
        m_services.log.warning("touch " + std::to_string(e.id) +
                               " moved or ended without beginning; ignored");
        return;
    }
    slot->touch.moveTo(world);
    Menu* menu = slot->menu.get();
    if (menu != nullptr && !menu->isRunning()) menu = nullptr;
    const bool claimed = slot->menu != NodeRef<Menu>();
    // Freed before the handlers run, but the Touch stays readable in the slot: input they post
    // waits for the next frame, so nothing reuses it meanwhile.
    if (e.phase != TouchPhase::Moved) slot->active = false;

    if (claimed) {
        if (menu == nullptr) return;  // its menu has gone with its scene
        if (e.phase == TouchPhase::Moved)
            menu->touchMoved(slot->touch);
        else if (e.phase == TouchPhase::Ended)
            menu->touchEnded(slot->touch);
        else
            menu->touchCancelled();
        return;
    }
    // The layers come from the current tree, not from the time of Began, so a layer enabled in
    // mid-touch can see moves or an end without a beginning.
    m_touchSet.assign(1, &slot->touch);
    for (Layer* l : m_touchLayers) {
        if (!l->isRunning()) continue;
        if (e.phase == TouchPhase::Moved)
            l->onTouchesMoved(m_touchSet);
        else if (e.phase == TouchPhase::Ended)
            l->onTouchesEnded(m_touchSet);
        else
            l->onTouchesCancelled(m_touchSet);
    }
}

// ---- frames

void Director::stepFrame() {
    // While stopped, posted input stays queued up to its limit and is handled on the first frame
    // after restarting.
    if (m_ended || m_stopped) return;
    ++m_frame;
    const double dt = m_interval;

    processInput();

    // A snapshot of raw pointers: nodes added during the frame first step on the next one. Nodes
    // removed meanwhile must go through releaseLater, or the passes below would touch freed
    // memory.
    m_frameNodes.clear();
    if (m_running) m_running->collectRunning(m_frameNodes);
    // Three full passes, so every node's actions are done before any node's update. State is
    // checked again in each pass: a node paused by an action gets no update or schedule in this
    // frame.
    for (Node* n : m_frameNodes)
        if (n->isRunning() && !n->isPaused()) n->stepActions(dt);
    for (Node* n : m_frameNodes)
        if (n->isRunning() && !n->isPaused()) n->stepUpdate(static_cast<float>(dt));
    for (Node* n : m_frameNodes)
        if (n->isRunning() && !n->isPaused()) n->stepSchedules(dt);

    // A fade started by an action or a schedule ends the fingers that are down now, not when
    // they next move.
    if (m_fade.active) cancelTouches();
    // Must come before the pending check, so that the scene handed over at the halfway point
    // enters in this same frame, under full black.
    advanceFade(dt);
    if (m_pending) enterScene(std::move(m_pending));

    // Destroying a node can release more (a scene's whole tree): swap first so that nothing
    // lands in the vector being cleared.
    while (!m_graveyard.empty()) {
        m_dying.swap(m_graveyard);
        m_dying.clear();
    }
    m_frameNodes.clear();
    render();
}

void Director::render() {
    m_renderList.clear();
    if (m_running) m_running->visit(m_renderList, AffineTransform::identity());
    if (m_fade.active) {
        // Black over the whole design area, strongest at the switch.
        const double half = m_fade.duration / 2;
        double k =
            m_fade.elapsed < half ? m_fade.elapsed / half : 1 - (m_fade.elapsed - half) / half;
        k = std::clamp(k, 0.0, 1.0);
        RenderQuad q;
        const float w = m_designSize.width, h = m_designSize.height;
        q.pos[0] = {0, 0};
        q.pos[1] = {w, 0};
        q.pos[2] = {w, h};
        q.pos[3] = {0, h};
        q.color = {0, 0, 0, static_cast<std::uint8_t>(k * 255)};
        // Added after the scene's own quads so that it covers them.
        m_renderList.add(q);
    }
}

}  // namespace rt
