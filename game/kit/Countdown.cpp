/*
 * Runs a timed count of pictures and sounds on a layer, then calls back. create() has to come
 * before start(), since each step uses the sprite pointers it stores. The layer owns those
 * sprites, while the queued steps capture this object, so both must outlive the running sequence.
 */
#include "game/kit/Countdown.h"

#include "runtime/action/Actions.h"
#include "runtime/app/Director.h"
#include "runtime/services/Audio.h"

namespace orv {

namespace {
constexpr float kStep = 0.8f;
const char* const kImages[4] = {"exercise scene/one.png", "exercise scene/two.png",
                                "exercise scene/three.png", "exercise scene/Go.png"};
}  // namespace

void Countdown::create(rt::Node* layer) {
    const rt::Size window = rt::director().winSize();
    // On a 640 x 960 window this gives (320, 622).
    create(layer, {0.5f * window.width, 0.647917f * window.height});
}

void Countdown::create(rt::Node* layer, rt::Vec2 position, int z) {
    for (int i = 0; i < 4; ++i) {
        m_images[i] = layer->addChild(rt::Sprite::create(kImages[i]), z);
        m_images[i]->setPosition(position);
        m_images[i]->setOpacity(0);
    }
}

void Countdown::one() {
    rt::director().audio().playEffect("sounds/numberCount.mp3");
    // Nothing raises the opacity from 0 first: the flash relies on fadeOut beginning at full
    // opacity.
    m_images[0]->runAction(rt::fadeOut(kStep));
}

void Countdown::two() {
    rt::director().audio().playEffect("sounds/numberCount.mp3");
    m_images[1]->runAction(rt::fadeOut(kStep));
}

void Countdown::three() {
    rt::director().audio().playEffect("sounds/numberCount.mp3");
    rt::director().audio().playEffect("sounds/readyGo.mp3");
    m_images[2]->runAction(rt::fadeOut(kStep));
}

void Countdown::go() {
    m_images[3]->runAction(rt::fadeOut(kStep));
}

void Countdown::start(rt::Node* runner, std::function<void()> gameStart) {
    // Each delay matches one fade, so a picture is gone when the next appears: steps at 0, 0.8,
    // 1.6 and 2.4 s.
    runner->runAction(
        rt::seq(rt::call([this] { one(); }), rt::delay(kStep), rt::call([this] { two(); }),
                rt::delay(kStep), rt::call([this] { three(); }), rt::delay(kStep),
                rt::call([this] { go(); }), rt::delay(kStep), rt::call(std::move(gameStart))));
}

}  // namespace orv
