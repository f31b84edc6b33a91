/*
 * Computes the easing curves as stateless arithmetic on t, with the trigonometry and powers taken
 * from dmath. The in-out curves rescale t and join two half-size pieces at t = 0.5. The back and
 * elastic curves leave the 0 to 1 range on the way, so whatever consumes them must cope with that.
 */
#include "runtime/action/Easing.h"

#include "runtime/base/DetMath.h"

namespace rt::ease {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
}  // namespace

float linear(float t) {
    return t;
}

float sineIn(float t) {
    return 1 - dmath::cos(t * kPi / 2);
}
float sineOut(float t) {
    return dmath::sin(t * kPi / 2);
}
float sineInOut(float t) {
    return -0.5f * (dmath::cos(kPi * t) - 1);
}

float quadIn(float t) {
    return t * t;
}
float quadOut(float t) {
    return -t * (t - 2);
}
// Doubling t gives each half its own parabola: t = 0.75 becomes 1.5, then 0.5, and yields 0.875.
float quadInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t;
    t -= 1;
    return -0.5f * (t * (t - 2) - 1);
}

float cubicIn(float t) {
    return t * t * t;
}
float cubicOut(float t) {
    t -= 1;
    return t * t * t + 1;
}
float cubicInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t;
    t -= 2;
    return 0.5f * (t * t * t + 2);
}

// 2^-10 is about 0.001, not 0, so the start is returned explicitly.
float exponentialIn(float t) {
    return t == 0 ? 0 : dmath::exp2(10 * (t - 1));
}
float exponentialOut(float t) {
    return t == 1 ? 1 : -dmath::exp2(-10 * t) + 1;
}
float exponentialInOut(float t) {
    if (t == 0 || t == 1) return t;
    if (t < 0.5f) return 0.5f * dmath::exp2(10 * (t * 2 - 1));
    return 0.5f * (-dmath::exp2(-10 * (t * 2 - 1)) + 2);
}

// Negative until t reaches about 0.63: at t = 0.5 the result is about -0.088.
float backIn(float t) {
    return t * t * ((kBack + 1) * t - kBack);
}
float backOut(float t) {
    t -= 1;
    return t * t * ((kBack + 1) * t + kBack) + 1;
}
float backInOut(float t) {
    t *= 2;
    if (t < 1) return (t * t * ((kBackInOut + 1) * t - kBackInOut)) / 2;
    t -= 2;
    return (t * t * ((kBackInOut + 1) * t + kBackInOut)) / 2 + 1;
}

// Four parabolas of equal steepness. 7.5625 is 2.75 squared, so the first reaches 1 at t = 1/2.75;
// the later ones dip to 0.75, 0.9375 and 0.984375 and return to 1.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
float bounceIn(float t) {
    return 1 - bounceOut(1 - t);
}
float bounceInOut(float t) {
    if (t < 0.5f) return bounceIn(t * 2) * 0.5f;
    return bounceOut(t * 2 - 1) * 0.5f + 0.5f;
}

// A quarter-period shift puts the sine at -1 when t is 1, so the curve arrives at 1.
float elasticIn(float t) {
    if (t == 0 || t == 1) return t;
    float s = kElasticPeriod / 4;
    t -= 1;
    return -dmath::exp2(10 * t) * dmath::sin((t - s) * kPi * 2 / kElasticPeriod);
}
float elasticOut(float t) {
    if (t == 0 || t == 1) return t;
    float s = kElasticPeriod / 4;
    return dmath::exp2(-10 * t) * dmath::sin((t - s) * kPi * 2 / kElasticPeriod) + 1;
}
float elasticInOut(float t) {
    if (t == 0 || t == 1) return t;
    float period = kElasticPeriod * 1.5f;
    float s = period / 4;
    // Now runs from -1 to 1, with the sign choosing the half.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * dmath::exp2(10 * t) * dmath::sin((t - s) * kPi * 2 / period);
    return dmath::exp2(-10 * t) * dmath::sin((t - s) * kPi * 2 / period) * 0.5f + 1;
}

}  // namespace rt::ease
