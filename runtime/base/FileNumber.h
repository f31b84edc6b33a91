#pragma once

#include <cmath>

namespace rt {

// Numbers read from asset files may be damaged: NaN, infinite, or far past anything a picture, a
// font or an emitter uses. Turning such a double into a float or an int is undefined behaviour
// (and a NaN size or position would poison everything drawn from it), so loaders pass every
// number through one of these before storing it.
constexpr double kFileNumberLimit = 1.0e7;

// NaN and infinities give `fallback`; anything else is clamped to +-kFileNumberLimit.
inline float fileFloat(double v, float fallback) {
    if (!std::isfinite(v)) return fallback;
    if (v > kFileNumberLimit) v = kFileNumberLimit;
    if (v < -kFileNumberLimit) v = -kFileNumberLimit;
    return static_cast<float>(v);
}

// NaN gives `fallback`; anything else (infinities too) is clamped into [lo, hi], then truncated.
inline int fileInt(double v, int lo, int hi, int fallback) {
    if (std::isnan(v)) return fallback;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace rt
