/*
 * Builds a frame list from numbered atlas names and shows the frame that matches the action's
 * progress, touching the sprite only when that frame changes.
 */
#include "runtime/action/Animate.h"

#include <algorithm>

#include "runtime/app/Director.h"
#include "runtime/resources/FrameName.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/Sprite.h"
#include "runtime/services/Log.h"

namespace rt {

Animation Animation::fromFrames(const std::string& format, int count, float delay) {
    Animation a;
    a.delayPerFrame = delay;
    Director* d = Director::current();
    std::string name, error;
    for (int i = 1; i <= count; ++i) {
        // A bad pattern would fail for each number, so the first failure ends the loop with one
        // error.
        if (!formatFrameName(format, i, name, error)) {
            if (d != nullptr) d->log().error("animation of no frames: " + error);
            return a;
        }
        const SpriteFrame* f = d ? d->resources().spriteFrame(name) : nullptr;
        if (f != nullptr)
            a.frames.push_back(*f);
        else if (d != nullptr)
            d->log().error(std::string("animation frame not found: ") + name);
    }
    return a;
}

// The base class is initialised first, so the duration is read before the frames are moved away: 6
// frames of 0.1 s last 0.6 s.
Animate::Animate(Animation animation)
    : IntervalAction(animation.delayPerFrame * static_cast<double>(animation.frames.size())),
      m_animation(std::move(animation)) {}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    const int n = static_cast<int>(m_animation.frames.size());
    if (sprite == nullptr || n == 0) return;
    // With 6 frames, t = 0.5 gives index 3; t = 1 would give 6 and is held at 5.
    int index = std::min(n - 1, static_cast<int>(t * static_cast<float>(n)));
    if (index != m_shown) {
        sprite->setSpriteFrame(m_animation.frames[static_cast<std::size_t>(index)]);
        m_shown = index;
    }
}

}  // namespace rt
