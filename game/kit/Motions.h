#pragma once

#include <functional>

#include "runtime/action/Actions.h"

// The small looping motions that screens give their nodes, with the values most screens use as
// defaults. Each returns a fresh action for one node.
namespace orv {

// Forever: scale to `to`, then to `back`, `seconds` each (the "tap me" throb of buttons).
rt::ActionPtr pulse(float to = 0.9f, float back = 1.0f, float seconds = 0.5f);
// Forever: wait, swell to `peak` and settle back to 1 (a button that nudges now and then).
rt::ActionPtr bump(float wait = 2.0f, float peak = 1.2f, float seconds = 0.2f);
// Forever: fade out, stay gone `goneFor`, fade in, stay `backFor`. An eye lid that fades out
// opens the eyes, so a lid blinks with (3, 0.5); a lamp flashes with (2, 0.5).
rt::ActionPtr blink(float goneFor = 3.0f, float backFor = 0.5f, float fade = 0.1f);
// Forever: move to `reach` right of `start`, then `reach` left of it.
rt::ActionPtr sway(rt::Vec2 start, float reach = 10, float seconds = 0.3f);
// Forever: move to `reach` below `start`, then `reach` above it.
rt::ActionPtr bob(rt::Vec2 start, float reach = 10, float seconds = 1.0f);
// Forever: rotate to `degrees`, then to -`degrees` (a ringing bell, a shaking machine).
rt::ActionPtr rock(float degrees = 3, float seconds = 0.3f);
// Forever: one full turn every `seconds` (wheels turn anticlockwise as a car drives left).
rt::ActionPtr spin(float seconds, float degrees = -360);

// Scale to 1.1, 0.9 and 1.0, 0.1 s each: how popups and buttons appear.
rt::ActionPtr pop();
rt::ActionPtr popThen(std::function<void()> then);
// Scale to 1 under bounce-out: how the mini-games' popups grow in.
rt::ActionPtr growIn(float seconds = 1.0f);

}  // namespace orv
