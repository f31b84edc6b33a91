/*
 * Builds a card with two buttons, pops it up and hit-tests the buttons; create() must come first,
 * since the other methods use its sprites.
 */
#include "game/kit/WellDonePopup.h"

#include "game/kit/GameLayer.h"

namespace orv {

void WellDonePopup::create(rt::Node* layer) {
    m_popup = layer->addChild(rt::Sprite::create("exercise scene/welldone-popup.png"), 22);
    m_popup->setPosition(320, 519);
    m_popup->setScale(0);
    // A child of the card, so it scales with it from 0 and is placed in its space.
    m_replay = m_popup->addChild(rt::Sprite::create("exercise scene/replay.png"), 1);
    m_replay->setPosition(93, 100);
    m_next = m_popup->addChild(rt::Sprite::create("exercise scene/next.png"), 1);
    m_next->setPosition(350, 100);
}

void WellDonePopup::show(std::function<void()> wellFun) {
    m_popup->runAction(popThen(std::move(wellFun)));
}

bool WellDonePopup::hitsReplay(rt::Vec2 world) const {
    return GameLayer::hitTest(m_replay, world);
}

bool WellDonePopup::hitsNext(rt::Vec2 world) const {
    return GameLayer::hitTest(m_next, world);
}

}  // namespace orv
