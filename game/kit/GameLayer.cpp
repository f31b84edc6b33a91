#include "kit/GameLayer.h"

#include "kit/ComingSoonScene.h"
#include "services/Log.h"

namespace orv {

rt::Vec2 GameLayer::touchPoint(const std::vector<rt::Touch*>& touches) {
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

rt::Sprite* GameLayer::addSprite(rt::Node* parent, const std::string& image, rt::Vec2 position, int z) {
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
    rt::director().log().info("scene " + className + " is not in this build yet");
    return createScene<ComingSoonScene>();
}

rt::ActionPtr GameLayer::pop() { return rt::seq(rt::scaleTo(0.1f, 1.1f), rt::scaleTo(0.1f, 0.9f), rt::scaleTo(0.1f, 1.0f)); }

rt::ActionPtr GameLayer::popThen(std::function<void()> then) { return rt::seq(pop(), rt::call(std::move(then))); }

rt::ActionPtr GameLayer::Animation(const std::string& format, int count, float delay) {
    return rt::animate(rt::Animation::fromFrames(format, count, delay));
}

}  // namespace orv
