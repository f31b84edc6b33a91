/*
 * Composes scale, move, fade and rotate actions into short motions, most of them repeating without
 * end.
 */
#include "game/kit/Motions.h"

namespace orv {

rt::ActionPtr pulse(float to, float back, float seconds) {
    // Both scales are absolute, so a node resting at another scale, say 0.5, is taken to these
    // values.
    return rt::forever(rt::seq(rt::scaleTo(seconds, to), rt::scaleTo(seconds, back)));
}

rt::ActionPtr bump(float wait, float peak, float seconds) {
    return rt::forever(
        rt::seq(rt::delay(wait), rt::scaleTo(seconds, peak), rt::scaleTo(seconds, 1.0f)));
}

rt::ActionPtr blink(float goneFor, float backFor, float fade) {
    // One round with the defaults lasts 0.1 + 3 + 0.1 + 0.5 = 3.7 s.
    return rt::forever(
        rt::seq(rt::fadeOut(fade), rt::delay(goneFor), rt::fadeIn(fade), rt::delay(backFor)));
}

rt::ActionPtr sway(rt::Vec2 start, float reach, float seconds) {
    // From `start` the first leg covers `reach`, later ones twice that in the same time: 10, then
    // 20 units.
    return rt::forever(rt::seq(rt::moveTo(seconds, {start.x + reach, start.y}),
                               rt::moveTo(seconds, {start.x - reach, start.y})));
}

rt::ActionPtr bob(rt::Vec2 start, float reach, float seconds) {
    return rt::forever(rt::seq(rt::moveTo(seconds, {start.x, start.y - reach}),
                               rt::moveTo(seconds, {start.x, start.y + reach})));
}

rt::ActionPtr rock(float degrees, float seconds) {
    return rt::forever(rt::seq(rt::rotateTo(seconds, degrees), rt::rotateTo(seconds, -degrees)));
}

rt::ActionPtr spin(float seconds, float degrees) {
    // Turns relative to the current angle, so each round continues from the last.
    return rt::forever(rt::rotateBy(seconds, degrees));
}

rt::ActionPtr pop() {
    return rt::seq(rt::scaleTo(0.1f, 1.1f), rt::scaleTo(0.1f, 0.9f), rt::scaleTo(0.1f, 1.0f));
}

rt::ActionPtr popThen(std::function<void()> then) {
    return rt::seq(pop(), rt::call(std::move(then)));
}

rt::ActionPtr growIn(float seconds) {
    // Sets only the end scale; the node must start smaller for growth to show.
    return rt::easeBounceOut(rt::scaleTo(seconds, 1.0f));
}

}  // namespace orv
