/*
 * Fills the window with a flat colour, pops one picture in above it and turns input on last. A tap
 * and the back key take the same exit, and leave() ignores the second once the first has begun.
 */
#include "kit/ComingSoonScene.h"

namespace orv {

bool ComingSoonScene::init() {
    if (!initLayer()) return false;
    auto backdrop = rt::Sprite::createUntextured(rt::Rect(0, 0, winSize().width, winSize().height));
    backdrop->setColor({31, 58, 104});
    backdrop->setPosition(rel(0.5f, 0.5f));
    addChild(std::move(backdrop));
    addSprite("common/coming-soon.png", rel(0.5f, 0.5f), 1)->runAction(pop());
    enableTouchAndBack();
    return true;
}

void ComingSoonScene::onTouchesBegan(const std::vector<rt::Touch*>&) {
    leave("SelectionScene", Transition::Direct, kWithClick);
}

void ComingSoonScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct, kWithClick);
}

}  // namespace orv
