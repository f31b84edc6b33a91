#include "game/kit/HintHand.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/kit/GameLayer.h"
#include "game/kit/GrownUpGate.h"
#include "game/kit/GrownUpSettings.h"
#include "runtime/action/Actions.h"
#include "runtime/app/Director.h"

namespace orv {

namespace {

constexpr int kTrailZ = 0;
constexpr int kGhostZ = 1;
constexpr int kHandZ = 2;
constexpr std::uint8_t kGhostOpacity = 170;
// The picture is the small hand the dress-up points with; a hint for a small child is bigger.
constexpr float kHandScale = 1.4f;
constexpr float kPressScale = 1.2f;
constexpr float kPressSeconds = 0.12f;
// The hand comes in from below and to the right of the point it shows, where a right hand's
// wrist would be, so it never starts on top of what it is about to touch.
constexpr rt::Vec2 kApproach{70, -80};
constexpr std::uint8_t kTrailOpacity = 120;
constexpr float kTrailFade = 0.7f;
constexpr float kDragSeconds = 1.2f;
constexpr int kTrailDots = 11;
constexpr float kFadeInSeconds = 0.2f;
constexpr float kComeInSeconds = 0.5f;

// The middle of the node's box in world space, which is the hand's own space: it hangs on the
// scene, whose transform is the identity.
rt::Vec2 worldMiddle(const rt::Node* node) {
    const rt::Rect box = node->boundingBox();
    const rt::Vec2 middle{box.midX(), box.midY()};
    return node->parent() != nullptr ? node->parent()->convertToWorldSpace(middle) : middle;
}

// A hidden node (a tool not handed out yet) is not there: the step waits for it to show.
bool shown(const rt::Node* node) {
    for (; node != nullptr; node = node->parent())
        if (!node->isVisible()) return false;
    return true;
}

// Its middle within the window: a board sliding in, a button still flying in is not there yet,
// though it is on its way.
bool inWindow(const rt::Node* node) {
    const rt::Vec2 middle = worldMiddle(node);
    const rt::Size window = rt::director().winSize();
    return middle.x >= 0 && middle.y >= 0 && middle.x <= window.width && middle.y <= window.height;
}

}  // namespace

HintHand::HintHand(const GameLayer& screen) : m_screen(screen) {}

bool HintHand::enabled() {
    return GrownUpSettings::current().hints;
}

HintHand* HintHand::attach(rt::Node& scene, const GameLayer& screen) {
    if (!enabled()) return nullptr;
    auto hand = std::make_unique<HintHand>(screen);
    hand->m_touchesSeen = rt::director().touchEventCount();
    hand->scheduleUpdate();
    // Above the screen's layer, which is the scene's first child at z 0.
    return scene.addChild(std::move(hand), 1);
}

void HintHand::update(float dt) {
    const std::uint64_t touches = rt::director().touchEventCount();
    // A grown-ups' gate in front of the screen is not the child's to answer.
    const bool gated = parent() != nullptr && GrownUpGate::openOn(*parent()) != nullptr;
    const Hint next = m_screen.isLeaving() || gated ? Hint::none() : m_screen.nextHint();
    // A touch, or a screen with nothing to show yet, starts the idle time again.
    if (touches != m_touchesSeen || !next.shows() || !shown(next.node)) {
        m_touchesSeen = touches;
        m_hint = next;
        m_idle = 0;
        if (m_showing) goAway();
        return;
    }
    // The screen moving on by itself (the range's next board, a tool that has slid into reach)
    // is not the child acting: the idle time goes on, and the hand shows the new step at once.
    m_idle += dt;
    if (!(next == m_hint)) {
        m_hint = next;
        if (m_showing) goAway();
    }
    if (!inWindow(m_hint.node)) {
        if (m_showing) goAway();
        return;
    }
    if (!m_showing) {
        if (m_idle >= kIdleSeconds) startGesture();
        return;
    }
    m_sinceGesture += dt;
    if (m_sinceGesture >= kRepeatSeconds) {
        startGesture();
        return;
    }
    if (m_sinceGesture < kFadeInSeconds + kComeInSeconds) return;
    // A target that moves (a button on a pulsing phone) keeps the pressing finger on it.
    if (m_hint.target == nullptr)
        m_hand->setPosition(worldMiddle(m_hint.node));
    else
        followWithGhost();
}

void HintHand::carryGhostOf(const rt::Node* tool) {
    if (m_ghost != nullptr) {
        m_ghost->removeFromParent();
        m_ghost = nullptr;
    }
    const auto* sprite = dynamic_cast<const rt::Sprite*>(tool);
    if (sprite == nullptr || sprite->texture() == nullptr) return;
    m_ghost = addChild(rt::Sprite::createWithFrame(sprite->spriteFrame()), kGhostZ);
    m_ghost->setFlippedX(sprite->isFlippedX());
    const rt::AffineTransform world = tool->nodeToWorldTransform();
    m_ghost->setScale(std::sqrt(world.a * world.a + world.b * world.b));
    m_ghost->setOpacity(0);
}

void HintHand::followWithGhost() {
    if (m_ghost == nullptr) return;
    m_ghost->setPosition(m_hand->position());
    m_ghost->setOpacity(std::min(m_hand->opacity(), kGhostOpacity));
}

void HintHand::buildHand() {
    m_hand = addChild(rt::Sprite::create(kHandPicture), kHandZ);
    m_hand->setVisible(false);
}

void HintHand::startGesture() {
    if (m_hand == nullptr) buildHand();
    m_showing = true;
    m_sinceGesture = 0;
    m_hand->stopAllActions();
    m_hand->setVisible(true);
    m_hand->setOpacity(0);
    m_hand->setScale(kHandScale);
    const rt::Vec2 from = worldMiddle(m_hint.node);
    m_hand->setPosition(from + kApproach);
    auto comeIn =
        rt::seq(rt::fadeIn(kFadeInSeconds), rt::easeSineOut(rt::moveTo(kComeInSeconds, from)));
    if (m_hint.target == nullptr) {
        m_hand->runAction(
            rt::seq(std::move(comeIn), rt::scaleTo(kPressSeconds, kPressScale),
                    rt::scaleTo(kPressSeconds, kHandScale), rt::scaleTo(kPressSeconds, kPressScale),
                    rt::scaleTo(kPressSeconds, kHandScale), rt::delay(0.5f), rt::fadeOut(0.3f)));
        return;
    }
    const rt::Vec2 to = worldMiddle(m_hint.target) + m_hint.offset;
    carryGhostOf(m_hint.node);
    m_hand->runAction(rt::seq(std::move(comeIn), rt::scaleTo(kPressSeconds, kPressScale),
                              rt::spawn(rt::easeSineInOut(rt::moveTo(kDragSeconds, to)),
                                        rt::repeat(rt::seq(rt::delay(kDragSeconds / kTrailDots),
                                                           rt::call([this] { dropTrailDot(); })),
                                                   kTrailDots - 1)),
                              rt::delay(0.2f), rt::scaleTo(kPressSeconds, kHandScale),
                              rt::delay(0.3f), rt::fadeOut(0.3f)));
}

void HintHand::dropTrailDot() {
    rt::Sprite* dot = addChild(rt::Sprite::create(kTrailPicture), kTrailZ);
    dot->setPosition(m_hand->position());
    dot->setOpacity(kTrailOpacity);
    dot->runAction(rt::seq(rt::fadeTo(kTrailFade, 0), rt::removeSelf()));
}

void HintHand::goAway() {
    m_showing = false;
    m_hand->stopAllActions();
    m_hand->setVisible(false);
    m_ghost = nullptr;
    std::vector<rt::Node*> trail;
    for (const auto& child : children())
        if (child.get() != m_hand) trail.push_back(child.get());
    for (rt::Node* node : trail) node->removeFromParent();
}

}  // namespace orv
