#include "runtime/base/DetMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace rt::dmath {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoOverPi = 0.63661977236758134308;
// pi / 2 in three parts, the first two with few enough bits that k times them is exact for the
// quadrant counts we meet (|k| < 2^20), so the reduced angle keeps its accuracy.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Mid = 6.07710050630396597660e-11;
constexpr double kPio2Lo = 2.02226624871116645580e-21;
constexpr double kLn2 = 0.69314718055994530942;

bool isNan(double v) {
    return v != v;
}

// Taylor series on [-pi/4, pi/4]; the first term left out is below 2^-53 of the result.
double sinPoly(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 8; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1));
        sum += term;
    }
    return sum;
}
double cosPoly(double x) {
    const double x2 = x * x;
    double term = 1, sum = 1;
    for (int n = 1; n <= 8; ++n) {
        term *= -x2 / ((2.0 * n - 1) * (2.0 * n));
        sum += term;
    }
    return sum;
}

// sin and cos of r + quadrant x pi/2, with r in [-pi/4, pi/4].
void byQuadrant(double r, long quadrant, double& s, double& c) {
    const double ps = sinPoly(r), pc = cosPoly(r);
    switch (((quadrant % 4) + 4) % 4) {
        case 0:
            s = ps, c = pc;
            break;
        case 1:
            s = pc, c = -ps;
            break;
        case 2:
            s = -ps, c = -pc;
            break;
        default:
            s = -pc, c = ps;
            break;
    }
}

void sinCosRadians(double x, double& s, double& c) {
    if (isNan(x) || x == std::numeric_limits<double>::infinity() ||
        x == -std::numeric_limits<double>::infinity()) {
        s = c = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
    byQuadrant(r, static_cast<long>(std::fmod(k, 4.0)), s, c);
}

// 2^k for a whole k within the range of normal doubles, built from its bits (exact).
double powerOfTwo(int k) {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double exp2Double(double x) {
    if (isNan(x)) return x;
    if (x > 1024) return std::numeric_limits<double>::infinity();
    if (x < -1060) return 0;
    const double k = std::floor(x);
    const double f = (x - k) * kLn2;  // in [0, ln 2)
    double term = 1, sum = 1;
    for (int n = 1; n <= 20; ++n) {
        term *= f / n;
        sum += term;
    }
    // Two steps, so that 2^k stays a normal double at both ends of the range.
    const int ki = static_cast<int>(k);
    const int half = ki / 2;
    return sum * powerOfTwo(half) * powerOfTwo(ki - half);
}

// log2 of a positive, finite x.
double log2Double(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // exact: x = m 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double term = s, sum = s;
    for (int n = 1; n <= 14; ++n) {
        term *= s2;
        sum += term / (2 * n + 1);
    }
    return e + 2 * sum / kLn2;
}

// atan on [-1, 1]: folded to |t| <= tan(pi/8) and summed.
double atanUnit(double t) {
    constexpr double kTanPi8 = 0.41421356237309504880;
    double offset = 0;
    if (t > kTanPi8) {
        offset = kPi / 4;
        t = (t - 1) / (t + 1);
    } else if (t < -kTanPi8) {
        offset = -kPi / 4;
        t = (t + 1) / (1 - t);
    }
    const double t2 = t * t;
    double power = t, sum = t;
    for (int n = 1; n <= 24; ++n) {
        power *= -t2;
        sum += power / (2 * n + 1);
    }
    return offset + sum;
}

}  // namespace

float sin(float radians) {
    double s, c;
    sinCosRadians(radians, s, c);
    return static_cast<float>(s);
}

float cos(float radians) {
    double s, c;
    sinCosRadians(radians, s, c);
    return static_cast<float>(c);
}

void sinCosDegrees(float degrees, float& sine, float& cosine) {
    const double d = degrees;
    if (isNan(d) || d == std::numeric_limits<double>::infinity() ||
        d == -std::numeric_limits<double>::infinity()) {
        sine = cosine = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // Whole turns come off exactly; what is left is split into quarter turns and a remainder
    // of at most 45 degrees either way, so right angles come out exact.
    if (d == 0) {  // most nodes are not turned at all
        sine = degrees;
        cosine = 1;
        return;
    }
    double r = std::fmod(d, 360.0);
    const double k = std::floor(r / 90 + 0.5);
    r -= k * 90;
    double s, c;
    byQuadrant(r * (kPi / 180), static_cast<long>(k), s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

float exp2(float x) {
    return static_cast<float>(exp2Double(x));
}

float pow(float base, float exponent) {
    const double b = base, y = exponent;
    if (y == 0) return 1;
    if (isNan(b) || isNan(y)) return std::numeric_limits<float>::quiet_NaN();
    if (b == 1) return 1;
    if (b == 0) return y > 0 ? 0.0f : std::numeric_limits<float>::infinity();
    if (b == std::numeric_limits<double>::infinity()) return y > 0 ? b : 0;
    double sign = 1;
    double magnitude = b;
    if (b < 0) {
        if (y != std::floor(y)) return std::numeric_limits<float>::quiet_NaN();
        if (std::fmod(y, 2.0) != 0) sign = -1;
        magnitude = -b;
        if (magnitude == std::numeric_limits<double>::infinity())
            return static_cast<float>(y > 0 ? sign * magnitude : sign * 0.0);
    }
    return static_cast<float>(sign * exp2Double(y * log2Double(magnitude)));
}

float atan2(float y, float x) {
    const double dy = y, dx = x;
    if (isNan(dy) || isNan(dx)) return std::numeric_limits<float>::quiet_NaN();
    if (dx == 0 && dy == 0)
        return static_cast<float>(std::signbit(dx) ? (std::signbit(dy) ? -kPi : kPi) : dy);
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    // The smaller over the larger keeps the quotient in [-1, 1] (and finite for infinities).
    double a;
    if (ay <= ax) {
        a = ax == std::numeric_limits<double>::infinity() && ay == ax ? kPi / 4 : atanUnit(ay / ax);
    } else {
        a = kPi / 2 - atanUnit(ax / ay);
    }
    if (dx < 0 || (dx == 0 && std::signbit(dx))) a = kPi - a;
    return static_cast<float>(dy < 0 || (dy == 0 && std::signbit(dy)) ? -a : a);
}

}  // namespace rt::dmath
