/*
 * Turns rows of a node table into scene nodes, keeps track of a screen's looping sounds and hands
 * over from one screen to the next. A row goes through buildNode, which makes the node, hangs it
 * on its parent, applies the row's settings, starts its motion and stores the pointer in a member
 * that later rows can name as their parent. Positions are resolved against the window size, so
 * initLayer must run before any node is built. The m_leaving flag links sounds and exit: once
 * leave sets it, playLoop starts nothing more.
 */
#include "game/kit/GameLayer.h"

#include <algorithm>

#include "game/kit/Motions.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/Label.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/ProgressTimer.h"
#include "runtime/services/Log.h"

namespace orv {

// An empty set gives a point a billion units outside the window, so hit tests on ordinary nodes
// miss and callers need no separate check.
rt::Vec2 GameLayer::touchPoint(const std::vector<rt::Touch*>& touches) {
    return touches.empty() ? rt::Vec2{-1e9f, -1e9f} : touches.front()->location();
}

bool GameLayer::hitTest(const rt::Node* node, rt::Vec2 world) {
    if (node == nullptr) return false;
    // The bounding box is expressed in the parent's space, so the point has to be taken there and
    // not into the node's own space. Without a parent the world point is used as it is.
    const rt::Vec2 p = node->parent() ? node->parent()->convertToNodeSpace(world) : world;
    return node->boundingBox().containsPoint(p);
}

bool GameLayer::initLayer() {
    m_winSize = rt::director().winSize();
    return true;
}

void GameLayer::enableTouchAndBack() {
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

rt::Sprite* GameLayer::addSprite(rt::Node* parent, const std::string& image, rt::Vec2 position,
                                 int z) {
    rt::Sprite* s = parent->addChild(rt::Sprite::create(image), z);
    s->setPosition(position);
    return s;
}

void GameLayer::changeScene(std::unique_ptr<rt::Scene> next, Transition how) {
    if (how == Transition::Fade)
        rt::director().replaceSceneWithFade(std::move(next), 0);
    else
        rt::director().replaceScene(std::move(next));
}

std::unique_ptr<rt::Scene> GameLayer::sceneNamed(const std::string& className) {
    // leave relies on the null returned for an unknown name to keep the present screen.
    if (auto scene = rt::director().scenes().create(className)) return scene;
    rt::director().log().error("no scene is registered as " + className);
    return nullptr;
}

namespace {

std::string rowName(const NodeRow& row) {
    if (row.image != nullptr) return row.image;
    if (row.frame != nullptr) return std::string("frame ") + row.frame;
    if (row.text != nullptr && row.font != nullptr) return std::string("label ") + row.text;
    return "a box";
}

// Makes only the bare node; buildNode places and styles it. A Sprite row leaves the switch for the
// code below, where an image wins over a frame, and a row with neither becomes a plain rectangle
// of its own size, like a Box.
std::unique_ptr<rt::Node> makeNode(const NodeRow& row) {
    switch (row.kind) {
        case NodeKind::Box:
            return rt::Sprite::createUntextured(rt::Rect(0, 0, row.size.width, row.size.height));
        case NodeKind::ProgressTimer: {
            auto timer = rt::ProgressTimer::create(rt::Sprite::create(row.image ? row.image : ""));
            timer->setMidpoint(row.midpoint);
            timer->setBarChangeRate(row.barRate);
            timer->setPercentage(row.percentage);
            return timer;
        }
        case NodeKind::Label:
            return rt::Label::createWithBMFont(row.font ? row.font : "", row.text ? row.text : "");
        case NodeKind::Particles: {
            std::unique_ptr<rt::ParticleSystem> system =
                row.image != nullptr                  ? rt::ParticleSystem::create(row.image)
                : row.preset == ParticlePreset::Smoke ? rt::ParticleSystem::createSmoke()
                                                      : rt::ParticleSystem::createFire();
            // Zero keeps the system's own emission rate. A negative additive keeps its own
            // blending, 0 turns additive off and a positive value turns it on.
            if (row.emissionRate != 0) system->setEmissionRate(row.emissionRate);
            if (row.additive >= 0) system->setAdditive(row.additive != 0);
            return system;
        }
        case NodeKind::Sprite:
            break;
    }
    if (row.image != nullptr) return rt::Sprite::create(row.image);
    if (row.frame != nullptr) {
        // The atlas must be loaded before its frame is looked up by name; a row that names no
        // atlas counts on the frame being loaded already.
        if (row.atlas != nullptr) rt::director().resources().loadAtlas(row.atlas);
        return rt::Sprite::createWithFrameName(row.frame);
    }
    return rt::Sprite::createUntextured(rt::Rect(0, 0, row.size.width, row.size.height));
}

// Sway and Bob are also given the node's position, so the node must already stand in its place.
// None gives null, and buildNode then runs no action.
rt::ActionPtr makeMotion(const StartMotion& m, rt::Vec2 at) {
    using K = StartMotion::Kind;
    switch (m.kind) {
        case K::Pulse:
            return pulse(m.a, m.b, m.c);
        case K::Bump:
            return bump(m.a, m.b, m.c);
        case K::Blink:
            return blink(m.a, m.b, m.c);
        case K::Sway:
            return sway(at, m.a, m.b);
        case K::Bob:
            return bob(at, m.a, m.b);
        case K::Rock:
            return rock(m.a, m.b);
        case K::Spin:
            return spin(m.a, m.b);
        case K::None:
            break;
    }
    return nullptr;
}

}  // namespace

rt::Node* GameLayer::buildNode(const NodeRow& row) {
    rt::Node* parent = this;
    // A node given directly wins, then a member filled by an earlier row; otherwise the new node
    // hangs on the screen itself.
    if (row.parent.node != nullptr) {
        parent = row.parent.node;
    } else if (row.parent.named()) {
        const MemberRef& m = row.parent.member;
        // The member is read when this row is built, not when the table was written, so one table
        // can both fill a member and use it.
        rt::Node* built = m.pointer != nullptr  ? *m.pointer
                          : m.sprite != nullptr ? this->*m.sprite
                                                : nullptr;
        if (built != nullptr) {
            parent = built;
        } else {
            rt::director().log().error("node table: the parent of " + rowName(row) +
                                       " has not been built (it must be a row above); it goes on "
                                       "the screen itself");
        }
    }
    rt::Node* n = parent->addChild(makeNode(row), row.z);
    n->setPosition(row.at.resolve(m_winSize));
    n->setVisible(row.visible);
    n->setScale(row.scale);
    // Zero means the same scale on both axes. This has to follow setScale, which would overwrite
    // it: scale 0.5 with scaleY 0.8 ends half as wide and 0.8 as high.
    if (row.scaleY != 0) n->setScaleY(row.scaleY);
    // A negative x keeps the node's default anchor; y is not looked at.
    if (row.anchor.x >= 0) n->setAnchorPoint(row.anchor);
    n->setOpacity(row.opacity);
    n->setRotation(row.rotation);
    if (row.tag != -1) n->setTag(row.tag);
    const bool sprite = row.kind == NodeKind::Sprite || row.kind == NodeKind::Box;
    if (sprite) static_cast<rt::Sprite*>(n)->setFlippedX(row.flipX);
    if (row.kind == NodeKind::Particles && row.stopped)
        static_cast<rt::ParticleSystem*>(n)->stopSystem();
    // The setup hook runs after the row's settings, so it can override them, and before the
    // motion, which starts from wherever the hook left the node. The row's member is not filled
    // yet at this point.
    if (row.setup != nullptr) row.setup(*n);
    if (rt::ActionPtr motion = makeMotion(row.motion, n->position()))
        n->runAction(std::move(motion));

    if (!storeMember(row, n))
        rt::director().log().error("node table: the member for " + rowName(row) +
                                   " does not hold its kind of node; it is left unset");
    return n;
}

// The row's kind, not the node's runtime type, picks the cast, so this switch must agree with what
// makeNode builds for each kind. A row that names no member counts as success.
bool GameLayer::storeMember(const NodeRow& row, rt::Node* n) {
    const MemberRef& m = row.member;
    if (m.empty()) return true;
    switch (row.kind) {
        case NodeKind::Sprite:
        case NodeKind::Box:
            if (m.pointer != nullptr) *m.pointer = static_cast<rt::Sprite*>(n);
            if (m.sprite != nullptr) this->*m.sprite = static_cast<rt::Sprite*>(n);
            return m.pointer != nullptr || m.sprite != nullptr;
        case NodeKind::ProgressTimer:
            if (m.timer != nullptr) this->*m.timer = static_cast<rt::ProgressTimer*>(n);
            return m.timer != nullptr;
        case NodeKind::Label:
            if (m.label != nullptr) this->*m.label = static_cast<rt::Label*>(n);
            return m.label != nullptr;
        case NodeKind::Particles:
            if (m.particles != nullptr) this->*m.particles = static_cast<rt::ParticleSystem*>(n);
            return m.particles != nullptr;
    }
    return false;
}

rt::Sprite* GameLayer::addNode(const NodeRow& row) {
    rt::Node* n = buildNode(row);
    return row.kind == NodeKind::Sprite || row.kind == NodeKind::Box ? static_cast<rt::Sprite*>(n)
                                                                     : nullptr;
}

rt::Sprite* GameLayer::addNodes(std::initializer_list<NodeRow> rows) {
    return addNodes(rows.begin(), rows.size());
}

// Only the last row decides the result: two sprites followed by a label return null, and so does
// an empty table.
rt::Sprite* GameLayer::addNodes(const NodeRow* rows, std::size_t count) {
    rt::Sprite* last = nullptr;
    for (std::size_t i = 0; i < count; ++i) last = addNode(rows[i]);
    return last;
}

rt::EffectHandle GameLayer::playLoop(const std::string& file) {
    if (m_leaving) return 0;
    const rt::EffectHandle handle = playEffect(file, true);
    m_loops.push_back(handle);
    return handle;
}

void GameLayer::stopLoop(rt::EffectHandle handle) {
    // 0 is what playLoop returns once the screen is leaving, so callers may pass its result on
    // unchecked.
    if (handle == 0) return;
    audio().stopEffect(handle);
    m_loops.erase(std::remove(m_loops.begin(), m_loops.end(), handle), m_loops.end());
}

void GameLayer::stopLoops() {
    for (rt::EffectHandle handle : m_loops) audio().stopEffect(handle);
    m_loops.clear();
}

void GameLayer::stopAllEffects() {
    audio().stopAllEffects();
    m_loops.clear();
}

bool GameLayer::leave(const SceneFactory& next, Transition how, bool click) {
    if (m_leaving) return false;
    // Set before the click and the factory run, so a call to leave made from inside either is
    // refused.
    m_leaving = true;
    // Remembered so that a failed exit restores exactly what was on: a screen that had touches but
    // no keypad gets only touches back.
    const bool touches = isTouchEnabled();
    const bool keypad = isKeypadEnabled();
    setTouchEnabled(false);
    setKeypadEnabled(false);
    stopLoops();
    if (click) playClick();
    auto scene = next();
    if (!scene) {
        // Nothing to go to: the screen stays and takes input again; its loops stay silent.
        m_leaving = false;
        setTouchEnabled(touches);
        setKeypadEnabled(keypad);
        return false;
    }
    // m_leaving stays true from here on, so this screen can neither be left again nor start
    // another loop.
    changeScene(std::move(scene), how);
    return true;
}

bool GameLayer::leave(const std::string& className, Transition how, bool click) {
    // Capturing the name by reference works because the factory is called before the inner leave
    // returns.
    return leave([&className] { return sceneNamed(className); }, how, click);
}

rt::ActionPtr GameLayer::Animation(const std::string& format, int count, float delay) {
    return rt::animate(rt::Animation::fromFrames(format, count, delay));
}

}  // namespace orv
