/*
 * Wraps the action classes in short factory functions returning owning pointers, so an animation
 * can be written as one nested expression. Timed steps come back as IntervalPtr, which the easing
 * functions require, while instant and composite actions come back as ActionPtr; an ease therefore
 * goes around a timed step and not around a seq(). A wrapper takes over the pointers it is given,
 * and nothing moves until the finished action is started on a node and advanced.
 */
#pragma once

// The builder vocabulary scenes are written in, e.g.
//   bell->runAction(forever(seq(rotateTo(0.3f, 3), rotateTo(0.3f, -3))));
//   runAction(seq(delay(0.2f), call([this] { showAd(); })));

#include <functional>
#include <memory>
#include <vector>

#include "runtime/action/Animate.h"
#include "runtime/action/CompositeActions.h"
#include "runtime/action/EaseAction.h"
#include "runtime/action/Easing.h"
#include "runtime/action/InstantActions.h"
#include "runtime/action/IntervalActions.h"
#include "runtime/action/ProgressTo.h"

namespace rt {

using ActionPtr = std::unique_ptr<Action>;
using IntervalPtr = std::unique_ptr<IntervalAction>;

// d is the duration in seconds, here and in the timed builders below; IntervalAction turns a
// negative duration into 0.
inline IntervalPtr moveTo(float d, Vec2 to) {
    return std::make_unique<MoveTo>(d, to);
}
inline IntervalPtr moveBy(float d, Vec2 by) {
    return std::make_unique<MoveBy>(d, by);
}
inline IntervalPtr scaleTo(float d, float s) {
    return std::make_unique<ScaleTo>(d, s, s);
}
inline IntervalPtr scaleTo(float d, float sx, float sy) {
    return std::make_unique<ScaleTo>(d, sx, sy);
}
inline IntervalPtr rotateTo(float d, float degrees) {
    return std::make_unique<RotateTo>(d, degrees);
}
inline IntervalPtr rotateBy(float d, float degrees) {
    return std::make_unique<RotateBy>(d, degrees);
}
inline IntervalPtr fadeIn(float d) {
    return std::make_unique<FadeTo>(d, 255, FadeTo::From::Transparent);
}
inline IntervalPtr fadeOut(float d) {
    return std::make_unique<FadeTo>(d, 0, FadeTo::From::Opaque);
}
// opacity is eight bits wide, so a larger number wraps before it arrives: 300 becomes 44.
inline IntervalPtr fadeTo(float d, std::uint8_t opacity) {
    return std::make_unique<FadeTo>(d, opacity);
}
inline IntervalPtr progressTo(float d, float percent) {
    return std::make_unique<ProgressTo>(d, percent);
}
inline IntervalPtr bezierTo(float d, Vec2 c1, Vec2 c2, Vec2 end) {
    return std::make_unique<BezierTo>(d, c1, c2, end);
}
// Builds the same class as bezierTo(); the trailing true is what tells them apart.
inline IntervalPtr bezierBy(float d, Vec2 c1, Vec2 c2, Vec2 end) {
    return std::make_unique<BezierTo>(d, c1, c2, end, true);
}
inline IntervalPtr delay(float d) {
    return std::make_unique<DelayTime>(d);
}
inline IntervalPtr animate(Animation animation) {
    return std::make_unique<Animate>(std::move(animation));
}

// Inside repeat() or forever() the function can run once a round, so whatever it captures must
// stay valid for as long as the action may run.
inline ActionPtr call(std::function<void()> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
inline ActionPtr callN(std::function<void(Node*)> fn) {
    return std::make_unique<CallFuncN>(std::move(fn));
}
inline ActionPtr show() {
    return std::make_unique<SetVisible>(true);
}
inline ActionPtr hide() {
    return std::make_unique<SetVisible>(false);
}
// The first argument of Flip picks the axis, true here and false in flipY().
inline ActionPtr flipX(bool flipped) {
    return std::make_unique<Flip>(true, flipped);
}
inline ActionPtr flipY(bool flipped) {
    return std::make_unique<Flip>(false, flipped);
}
inline ActionPtr place(Vec2 p) {
    return std::make_unique<Place>(p);
}
inline ActionPtr removeSelf() {
    return std::make_unique<RemoveSelf>();
}

namespace detail {
// Ends the recursion below once no arguments are left.
inline void collect(std::vector<ActionPtr>&) {}
template <class First, class... Rest>
void collect(std::vector<ActionPtr>& out, First&& first, Rest&&... rest) {
    // Turns an IntervalPtr into an ActionPtr by taking its pointer, so steps must be temporaries
    // or moved; a named pointer passed as it is does not compile.
    out.push_back(ActionPtr(std::forward<First>(first)));
    collect(out, std::forward<Rest>(rest)...);
}
}  // namespace detail

template <class... A>
ActionPtr seq(A&&... steps) {
    // Filled one by one because a braced list would copy its elements, which unique_ptr forbids.
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(steps));
    detail::collect(v, std::forward<A>(steps)...);
    return std::make_unique<Sequence>(std::move(v));
}
// For steps gathered at run time. Given a vector, the compiler prefers this overload to the
// template, which would try to make the vector itself a single step.
inline ActionPtr seq(std::vector<ActionPtr> steps) {
    return std::make_unique<Sequence>(std::move(steps));
}

// The parts run side by side, and the whole is finished when the last of them is.
template <class... A>
ActionPtr spawn(A&&... parts) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(parts));
    detail::collect(v, std::forward<A>(parts)...);
    return std::make_unique<Spawn>(std::move(v));
}

inline ActionPtr repeat(ActionPtr inner, int times) {
    return std::make_unique<Repeat>(std::move(inner), times);
}
// Does not finish by itself, so a step placed after it in a seq() is not reached.
inline ActionPtr forever(ActionPtr inner) {
    return std::make_unique<Repeat>(std::move(inner), Repeat::kForever);
}

// The named easings below differ only in the curve they pass here. The result is an IntervalPtr
// again, so it can itself be eased.
inline IntervalPtr eased(IntervalPtr inner, EaseFunction fn) {
    return std::make_unique<EaseAction>(std::move(inner), fn);
}
inline IntervalPtr easeSineIn(IntervalPtr a) {
    return eased(std::move(a), ease::sineIn);
}
inline IntervalPtr easeSineOut(IntervalPtr a) {
    return eased(std::move(a), ease::sineOut);
}
inline IntervalPtr easeSineInOut(IntervalPtr a) {
    return eased(std::move(a), ease::sineInOut);
}
inline IntervalPtr easeBackIn(IntervalPtr a) {
    return eased(std::move(a), ease::backIn);
}
inline IntervalPtr easeBackOut(IntervalPtr a) {
    return eased(std::move(a), ease::backOut);
}
inline IntervalPtr easeBackInOut(IntervalPtr a) {
    return eased(std::move(a), ease::backInOut);
}
inline IntervalPtr easeBounceIn(IntervalPtr a) {
    return eased(std::move(a), ease::bounceIn);
}
inline IntervalPtr easeBounceOut(IntervalPtr a) {
    return eased(std::move(a), ease::bounceOut);
}
inline IntervalPtr easeBounceInOut(IntervalPtr a) {
    return eased(std::move(a), ease::bounceInOut);
}
inline IntervalPtr easeExponentialIn(IntervalPtr a) {
    return eased(std::move(a), ease::exponentialIn);
}
inline IntervalPtr easeExponentialOut(IntervalPtr a) {
    return eased(std::move(a), ease::exponentialOut);
}
inline IntervalPtr easeExponentialInOut(IntervalPtr a) {
    return eased(std::move(a), ease::exponentialInOut);
}
inline IntervalPtr easeElasticOut(IntervalPtr a) {
    return eased(std::move(a), ease::elasticOut);
}
inline IntervalPtr easeQuadInOut(IntervalPtr a) {
    return eased(std::move(a), ease::quadInOut);
}

}  // namespace rt
