/*
 * Builds a card with button children on a layer at scale 0, then scales it through actions; the
 * scale itself is the shown state, so no separate flag has to be kept in step. Touch queries go
 * from buttonAt through hits to button, by index in the order of the spec. The pointers are
 * borrowed from the node tree, and before create the animation calls do nothing, not even run
 * `then`.
 */
#include "game/kit/Popup.h"

#include "game/kit/GameLayer.h"
#include "game/kit/Motions.h"
#include "runtime/action/Actions.h"

namespace orv {

void Popup::create(rt::Node* layer, const Spec& spec) {
    m_card = layer->addChild(rt::Sprite::create(spec.image != nullptr ? spec.image : ""), spec.z);
    m_card->setPosition(spec.at);
    m_card->setScale(0);
    m_buttons.clear();
    for (const Button& b : spec.buttons) {
        rt::Sprite* s =
            m_card->addChild(rt::Sprite::create(b.image != nullptr ? b.image : ""), b.z);
        s->setPosition(b.at);
        s->setVisible(b.visible);
        if (b.member != nullptr) *b.member = s;
        m_buttons.push_back(s);
    }
}

void Popup::growIn(float seconds, float wait, std::function<void()> then) {
    if (m_card == nullptr) return;
    std::vector<rt::ActionPtr> steps;
    if (wait > 0) steps.push_back(rt::delay(wait));
    // Qualified because the member growIn hides the free function. With a wait of 0.5 s and a
    // growth of 1 s, `then` runs at 1.5 s.
    steps.push_back(orv::growIn(seconds));
    if (then) steps.push_back(rt::call(std::move(then)));
    m_card->runAction(rt::seq(std::move(steps)));
}

void Popup::popIn(std::function<void()> then) {
    if (m_card == nullptr) return;
    m_card->runAction(then ? popThen(std::move(then)) : pop());
}

void Popup::shrink(float seconds) {
    if (m_card != nullptr) m_card->runAction(rt::scaleTo(seconds, 0));
}

rt::Sprite* Popup::button(int i) const {
    return i >= 0 && i < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<std::size_t>(i)]
                                                            : nullptr;
}

bool Popup::hits(int i, rt::Vec2 world) const {
    const rt::Sprite* b = button(i);
    return isShown() && b != nullptr && b->isVisible() && GameLayer::hitTest(b, world);
}

int Popup::buttonAt(rt::Vec2 world) const {
    // Where buttons overlap, the lowest index wins, whatever their z.
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i)
        if (hits(i, world)) return i;
    return -1;
}

}  // namespace orv
