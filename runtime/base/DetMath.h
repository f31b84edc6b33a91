#pragma once

namespace rt::dmath {

// Sine, cosine, powers and arc tangent computed by this code alone, with nothing but IEEE
// additions, multiplications and divisions in double precision (the build forbids fused
// multiply-adds), so every platform gets the same bits: the C libraries of Linux, Android and the
// browser each round these functions their own way, and their results reach node positions
// through rotations, eases and particles. Accurate to within one unit in the last place of a
// float, and correctly rounded in nearly every case.

float sin(float radians);
float cos(float radians);
// Both at once, for an angle in degrees; multiples of 90 degrees give exact 0 and +-1.
void sinCosDegrees(float degrees, float& sine, float& cosine);
// 2 to the power x.
float exp2(float x);
// base to the power exponent; a negative base needs a whole exponent (else NaN), as in std::pow.
float pow(float base, float exponent);
// The angle of (x, y) in radians, in [-pi, pi].
float atan2(float y, float x);

}  // namespace rt::dmath
