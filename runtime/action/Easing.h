#pragma once

// Easing curves: pure functions from progress t in [0, 1] to eased progress, 0 -> 0 and 1 -> 1.
namespace rt::ease {

float linear(float t);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
// Overshoot 1.70158; in-out uses 1.70158 x 1.525.
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float elasticIn(float t);
float elasticOut(float t);
float elasticInOut(float t);

}  // namespace rt::ease
