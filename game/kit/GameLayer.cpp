/*
 * Gives screens their shared services: node building, hit tests, looping sounds and a guarded
 * exit. initLayer() stores the window size that later placement reads, so it runs before any node
 * is placed. Loops started through playLoop() are remembered by handle, and leave() stops them
 * before it builds and shows the next scene.
 */
#include "game/kit/GameLayer.h"

#include <algorithm>

#include "game/kit/Motions.h"
#include "runtime/services/Log.h"

namespace orv {

rt::Vec2 GameLayer::touchPoint(const std::vector<rt::Touch*>& touches) {
    // With no touch, a point far off the screen makes ordinary hit tests miss, so callers need no
    // empty check.
    return touches.empty() ? rt::Vec2{-1e9f, -1e9f} : touches.front()->location();
}

bool GameLayer::hitTest(const rt::Node* node, rt::Vec2 world) {
    if (node == nullptr) return false;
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
    if (auto scene = rt::director().scenes().create(className)) return scene;
    rt::director().log().error("no scene is registered as " + className);
    return nullptr;
}

rt::ActionPtr GameLayer::pop() {
    return orv::pop();
}

rt::ActionPtr GameLayer::popThen(std::function<void()> then) {
    return orv::popThen(std::move(then));
}

rt::Sprite* GameLayer::addNode(const NodeRow& row) {
    rt::Node* parent = row.parent.resolve(this);
    auto sprite =
        row.image != nullptr
            ? rt::Sprite::create(row.image)
            : rt::Sprite::createUntextured(rt::Rect(0, 0, row.size.width, row.size.height));
    rt::Sprite* s = parent->addChild(std::move(sprite), row.z);
    s->setPosition(row.at.resolve(m_winSize));
    s->setVisible(row.visible);
    s->setScale(row.scale);
    s->setAnchorPoint(row.anchor);
    s->setOpacity(row.opacity);
    s->setFlippedX(row.flipX);
    s->setRotation(row.rotation);
    // A tag of -1 in the row means the sprite keeps the tag it was created with.
    if (row.tag != -1) s->setTag(row.tag);
    // Stored before the next row is built, so that row can already use this sprite as its parent.
    if (row.member != nullptr) *row.member = s;
    return s;
}

rt::Sprite* GameLayer::addNodes(std::initializer_list<NodeRow> rows) {
    rt::Sprite* last = nullptr;
    for (const NodeRow& row : rows) last = addNode(row);
    return last;
}

rt::EffectHandle GameLayer::playLoop(const std::string& file) {
    const rt::EffectHandle handle = playEffect(file, true);
    m_loops.push_back(handle);
    return handle;
}

void GameLayer::stopLoop(rt::EffectHandle handle) {
    // Handle 0 stands for no loop, so a field that was never set can be passed in.
    if (handle == 0) return;
    audio().stopEffect(handle);
    // Forgetting the handle keeps stopLoops() from stopping it a second time.
    m_loops.erase(std::remove(m_loops.begin(), m_loops.end(), handle), m_loops.end());
}

void GameLayer::stopLoops() {
    for (rt::EffectHandle handle : m_loops) audio().stopEffect(handle);
    m_loops.clear();
}

bool GameLayer::leave(const SceneFactory& next, Transition how, bool click) {
    if (m_leaving) return false;
    // Set before anything else runs, so a call arriving during the steps below is refused. After a
    // successful change it stays true for the rest of this layer's life.
    m_leaving = true;
    // Remembered so that a failed exit restores what was on: a screen that had the back key off
    // doesn't get it turned on.
    const bool touches = isTouchEnabled();
    const bool keypad = isKeypadEnabled();
    setTouchEnabled(false);
    setKeypadEnabled(false);
    stopLoops();
    if (click) playClick();
    // Runs after stopLoops(), so the old loops are already silent when the next screen's init()
    // starts its own sounds.
    auto scene = next();
    if (!scene) {
        // Nothing to go to: the screen stays and takes input again; its loops stay silent.
        m_leaving = false;
        setTouchEnabled(touches);
        setKeypadEnabled(keypad);
        return false;
    }
    changeScene(std::move(scene), how);
    return true;
}

bool GameLayer::leave(const std::string& className, Transition how, bool click) {
    // Capturing the name by reference is fine because the factory is called before leave() returns
    // and isn't kept.
    return leave([&className] { return sceneNamed(className); }, how, click);
}

rt::ActionPtr GameLayer::Animation(const std::string& format, int count, float delay) {
    return rt::animate(rt::Animation::fromFrames(format, count, delay));
}

}  // namespace orv
