#include "runtime/render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "runtime/render/BandWorkers.h"
#include "runtime/render/RasterQuad.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Kernels for eight pixels at a time, compiled for AVX2 and taken only where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define ORVANTIDE_AVX2_KERNELS 1
#include <immintrin.h>
#else
#define ORVANTIDE_AVX2_KERNELS 0
#endif

namespace rt {

namespace {

using raster::RasterQuad;
using TextureCopy = raster::RasterTextureCache::Entry;

// Everything below reproduces the per-pixel loop of RasterQuad.cpp exactly, with the same float
// expressions evaluated in the same order, so that coverage and sample positions agree to the
// bit; the savings come from work that cannot change a result (finding the covered run of a row
// once, premultiplying once per texture, copying runs that land texel for pixel).

inline bool covers(const RasterQuad& s, float rowS, float rowT, int i) {
    const float sv = rowS + s.dsdx * static_cast<float>(i);
    const float tv = rowT + s.dtdx * static_cast<float>(i);
    return sv >= 0.0f && sv < 1.0f && tv >= 0.0f && tv < 1.0f;
}

// The s half of covers(), for rows along which t does not change.
inline bool coversS(const RasterQuad& s, float rowS, int i) {
    const float sv = rowS + s.dsdx * static_cast<float>(i);
    return sv >= 0.0f && sv < 1.0f;
}

#if ORVANTIDE_AVX2_KERNELS
// The texel row of pixel i, as texelPositions() gives it.
inline std::int32_t texelRow(const RasterQuad& s, float rowS, float rowT, int i, float h) {
    const float fi = static_cast<float>(i);
    const float sv = rowS + s.dsdx * fi;
    const float tv = rowT + s.dtdx * fi;
    float fy = s.fy0 + s.fys * sv + s.fyt * tv;
    fy = fy >= -1.0f ? (fy > h ? h : fy) : -1.0f;
    return static_cast<std::int32_t>(fy * 256.0f + 1024.0f) - 1024;
}
#endif

// With finite inputs s and t are monotonic along a row (float rounding preserves order), so the
// covered pixels form one run: the per-pixel test only has to be made at its two ends.
#if defined(__SSE2__)
constexpr bool kSeparable = true;
#else
constexpr bool kSeparable = false;
#endif

bool finite(const RasterQuad& s) {
    const float values[] = {s.p0x, s.p0y, s.dsdx, s.dsdy, s.dtdx, s.dtdy,
                            s.fx0, s.fxs, s.fxt,  s.fy0,  s.fys,  s.fyt};
    for (float v : values) {
        if (!std::isfinite(v) || std::fabs(v) > 1e30f) return false;
    }
    return true;
}

// Sample positions of pixels first .. first + count - 1 of a row in 24.8 texels, clamped as the
// bilinear sampler clamps them. The vector loop does the same single-precision operations in the
// same order as the scalar one (for finite values max/min clamp exactly as the comparisons do), so
// both give the same integers.
void texelPositions(const RasterQuad& s, float rowS, float rowT, int first, int count, float w,
                    float h, std::int32_t* outX, std::int32_t* outY) {
    int k = 0;
#if defined(__SSE2__)
    const __m128 vRowS = _mm_set1_ps(rowS), vRowT = _mm_set1_ps(rowT);
    const __m128 vDsdx = _mm_set1_ps(s.dsdx), vDtdx = _mm_set1_ps(s.dtdx);
    const __m128 vFx0 = _mm_set1_ps(s.fx0), vFxs = _mm_set1_ps(s.fxs), vFxt = _mm_set1_ps(s.fxt);
    const __m128 vFy0 = _mm_set1_ps(s.fy0), vFys = _mm_set1_ps(s.fys), vFyt = _mm_set1_ps(s.fyt);
    const __m128 vLow = _mm_set1_ps(-1.0f), vW = _mm_set1_ps(w), vH = _mm_set1_ps(h);
    const __m128 vScale = _mm_set1_ps(256.0f), vBias = _mm_set1_ps(1024.0f);
    const __m128i vUnbias = _mm_set1_epi32(1024);
    for (; k + 4 <= count; k += 4) {
        const __m128 fi =
            _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + k), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 sv = _mm_add_ps(vRowS, _mm_mul_ps(vDsdx, fi));
        const __m128 tv = _mm_add_ps(vRowT, _mm_mul_ps(vDtdx, fi));
        __m128 fx = _mm_add_ps(_mm_add_ps(vFx0, _mm_mul_ps(vFxs, sv)), _mm_mul_ps(vFxt, tv));
        __m128 fy = _mm_add_ps(_mm_add_ps(vFy0, _mm_mul_ps(vFys, sv)), _mm_mul_ps(vFyt, tv));
        fx = _mm_min_ps(_mm_max_ps(fx, vLow), vW);
        fy = _mm_min_ps(_mm_max_ps(fy, vLow), vH);
        const __m128i ix =
            _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(fx, vScale), vBias)), vUnbias);
        const __m128i iy =
            _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(fy, vScale), vBias)), vUnbias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outX + k), ix);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outY + k), iy);
    }
#endif
    for (; k < count; ++k) {
        const float fi = static_cast<float>(first + k);
        const float sv = rowS + s.dsdx * fi;
        const float tv = rowT + s.dtdx * fi;
        float fx = s.fx0 + s.fxs * sv + s.fxt * tv;
        float fy = s.fy0 + s.fys * sv + s.fyt * tv;
        fx = fx >= -1.0f ? (fx > w ? w : fx) : -1.0f;  // a NaN to the edge, as max/min do
        fy = fy >= -1.0f ? (fy > h ? h : fy) : -1.0f;
        outX[k] = static_cast<std::int32_t>(fx * 256.0f + 1024.0f) - 1024;
        outY[k] = static_cast<std::int32_t>(fy * 256.0f + 1024.0f) - 1024;
    }
}

// True when the run samples one texel row, texel for pixel, with no filtering and no clamping.
bool straightRun(const std::int32_t* xs, const std::int32_t* ys, int count, const TextureCopy& t) {
    if (((xs[0] | ys[0]) & 255) != 0) return false;
    const int x = xs[0] >> 8, y = ys[0] >> 8;
    if (x < 0 || y < 0 || y >= t.height || x + count > t.width) return false;
    for (int k = 1; k < count; ++k) {
        if (xs[k] != xs[0] + 256 * k || ys[k] != ys[0]) return false;
    }
    return true;
}

// Two channels of a packed texel in the low bits of two 32-bit lanes, so one multiply weighs both.
inline std::uint64_t lanesRB(std::uint32_t v) {
    return (v & 0xFFu) | (static_cast<std::uint64_t>(v & 0xFF0000u) << 16);
}
inline std::uint64_t lanesGA(std::uint32_t v) {
    return lanesRB(v >> 8);
}

// The bilinear sample at a 24.8 position, premultiplied and packed.
inline std::uint32_t fetch(const TextureCopy& t, std::int32_t ix, std::int32_t iy) {
    const std::uint32_t wx = static_cast<std::uint32_t>(ix & 255),
                        wy = static_cast<std::uint32_t>(iy & 255);
    const std::uint32_t* p = t.at(ix >> 8, iy >> 8);
    if ((wx | wy) == 0) return p[0];
    const std::uint32_t p00 = p[0], p10 = p[1], p01 = p[t.stride], p11 = p[t.stride + 1];
    // Weights add up to 65536, so equal texels mix to themselves.
    if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
    const std::uint64_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
    const std::uint64_t w01 = (256 - wx) * wy, w11 = wx * wy;
    // Each lane stays below 2^24 (255 * 65536 + 32768), so nothing carries into its neighbour.
    constexpr std::uint64_t kHalf = 0x0000800000008000ull, kMask = 0x000000FF000000FFull;
    const std::uint64_t rb = ((lanesRB(p00) * w00 + lanesRB(p10) * w10 + lanesRB(p01) * w01 +
                               lanesRB(p11) * w11 + kHalf) >>
                              16) &
                             kMask;
    const std::uint64_t ga = ((lanesGA(p00) * w00 + lanesGA(p10) * w10 + lanesGA(p01) * w01 +
                               lanesGA(p11) * w11 + kHalf) >>
                              16) &
                             kMask;
    return static_cast<std::uint32_t>(rb | rb >> 16) | static_cast<std::uint32_t>(ga | ga >> 16)
                                                           << 8;
}

inline void blendNormal(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                        std::uint32_t a) {
    if (a == 255) {
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
        dst[3] = 255;
        return;
    }
    const std::uint32_t keep = 255 - a;
    auto over = [keep](std::uint32_t src, std::uint8_t d) {
        const std::uint32_t v = src + raster::div255(d * keep);
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    dst[0] = over(r, dst[0]);
    dst[1] = over(g, dst[1]);
    dst[2] = over(b, dst[2]);
    dst[3] = over(a, dst[3]);
}

inline void blendAdditive(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a) {
    auto add = [](std::uint32_t src, std::uint8_t d) {
        const std::uint32_t v = src + d;
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    dst[0] = add(r, dst[0]);
    dst[1] = add(g, dst[1]);
    dst[2] = add(b, dst[2]);
    dst[3] = add(a, dst[3]);
}

inline std::uint32_t tint(std::uint32_t c, std::uint32_t mul) {
    return (c * mul + 32768u) >> 16;
}

// One premultiplied texel (r | g << 8 | b << 16 | a << 24) tinted by the quad and put over, or
// added to, one pixel: the scalar step of every textured run.
template <bool kAdditive, bool kUntinted>
inline void tintAndBlendTexel(const RasterQuad& s, std::uint32_t p, std::uint8_t* dst) {
    std::uint32_t r = p & 0xFFu, g = (p >> 8) & 0xFFu, b = (p >> 16) & 0xFFu, a = p >> 24;
    if (!kUntinted) {
        r = tint(r, s.mulR);
        g = tint(g, s.mulG);
        b = tint(b, s.mulB);
        a = tint(a, s.mulA);
    }
    if (kAdditive) {
        blendAdditive(dst, r, g, b, a);
    } else {
        blendNormal(dst, r, g, b, a);
    }
}

// Solid quads: the same source at every covered pixel.
void solidRun(const RenderQuad& q, const RasterQuad& s, std::uint8_t* dst, int count) {
    const std::uint32_t r = tint(255, s.mulR), g = tint(255, s.mulG), b = tint(255, s.mulB),
                        a = tint(255, s.mulA);
    // An all-zero source leaves every pixel as it was, in either blend mode.
    if ((r | g | b | a) == 0) return;
    if (q.blend == BlendMode::Additive) {
        for (int k = 0; k < count; ++k, dst += 4) blendAdditive(dst, r, g, b, a);
        return;
    }
    if (a == 255) {
        const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(b), 255};
        for (int k = 0; k < count; ++k, dst += 4) std::memcpy(dst, pixel, 4);
        return;
    }
    for (int k = 0; k < count; ++k, dst += 4) blendNormal(dst, r, g, b, a);
}

#if defined(__SSE2__)
// Two pixels' worth of (premultiplied, bilinear, tinted) source and their blend, eight 16-bit
// lanes, as texturedRun below computes one: the same integers by other steps.
//  - The four-weight sum is regrouped row by row, (256 - wy) ((256 - wx) c00 + wx c10) +
//    wy ((256 - wx) c01 + wx c11), which in integers is the same sum; each row fits 16 bits.
//  - Tinting by 65536 gives the byte itself, as tinting by 65535 does: (c 65535 + 32768) >> 16 = c
//    for every byte c, so the factors fit 16 bits.
//  - A blend over anything: src + (d (255 - a) + 127) / 255, saturated, where the division is
//    ((x + 128) 257) >> 16 (equal for every x a blend can give, 0..65025). For a = 255 it writes
//    the source, and for a fully transparent sample the pixel as it was, as the shortcuts do.
// Two pixels' premultiplied source, eight 16-bit lanes, tinted and blended over `dst`.
template <bool kAdditive, bool kUntinted>
inline __m128i tintAndBlend(__m128i c, __m128i mul, __m128i dst) {
    if (!kUntinted) {
        const __m128i half = _mm_set1_epi32(32768);
        const __m128i lo = _mm_mullo_epi16(c, mul), hi = _mm_mulhi_epu16(c, mul);
        c = _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), half), 16),
                            _mm_srli_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), half), 16));
    }
    if (kAdditive) return _mm_add_epi16(c, dst);  // saturated when packed to bytes
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(dst, keep), _mm_set1_epi16(128));
    return _mm_add_epi16(c, _mm_mulhi_epu16(x, _mm_set1_epi16(257)));
}

template <bool kAdditive, bool kUntinted>
inline __m128i sourceAndBlend(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i wx,
                              __m128i wy, __m128i mul, __m128i dst) {
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i ix = _mm_sub_epi16(k256, wx), iy = _mm_sub_epi16(k256, wy);
    const __m128i h0 = _mm_add_epi16(_mm_mullo_epi16(ix, c00), _mm_mullo_epi16(wx, c10));
    const __m128i h1 = _mm_add_epi16(_mm_mullo_epi16(ix, c01), _mm_mullo_epi16(wx, c11));
    const __m128i lo0 = _mm_mullo_epi16(iy, h0), hi0 = _mm_mulhi_epu16(iy, h0);
    const __m128i lo1 = _mm_mullo_epi16(wy, h1), hi1 = _mm_mulhi_epu16(wy, h1);
    const __m128i sumA = _mm_add_epi32(_mm_unpacklo_epi16(lo0, hi0), _mm_unpacklo_epi16(lo1, hi1));
    const __m128i sumB = _mm_add_epi32(_mm_unpackhi_epi16(lo0, hi0), _mm_unpackhi_epi16(lo1, hi1));
    const __m128i c = _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(sumA, half), 16),
                                      _mm_srli_epi32(_mm_add_epi32(sumB, half), 16));
    return tintAndBlend<kAdditive, kUntinted>(c, mul, dst);
}

// Each of four 32-bit lanes' low byte repeated over the four 16-bit lanes of its pixel: the
// first two pixels in `lo`, the last two in `hi`.
inline void spread(__m128i v, __m128i& lo, __m128i& hi) {
    const __m128i w = _mm_packs_epi32(v, v);         // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i pairs = _mm_unpacklo_epi16(w, w);  // w0 w0 w1 w1 w2 w2 w3 w3
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

inline std::uint16_t factor16(std::uint32_t mul) {
    return static_cast<std::uint16_t>(mul > 65535 ? 65535 : mul);
}

inline __m128i factors(const RasterQuad& s) {
    const std::uint16_t mr = factor16(s.mulR), mg = factor16(s.mulG), mb = factor16(s.mulB),
                        ma = factor16(s.mulA);
    return _mm_setr_epi16(static_cast<short>(mr), static_cast<short>(mg), static_cast<short>(mb),
                          static_cast<short>(ma), static_cast<short>(mr), static_cast<short>(mg),
                          static_cast<short>(mb), static_cast<short>(ma));
}

// Four pixels at a time while at least four are left; returns how many it drew.
template <bool kAdditive, bool kUntinted>
int texturedRun4(const RasterQuad& s, const TextureCopy& t, const std::int32_t* xs,
                 const std::int32_t* ys, std::uint8_t* dst, int count) {
    const __m128i zero = _mm_setzero_si128(), low8 = _mm_set1_epi32(255);
    const __m128i mul = factors(s);
    const std::ptrdiff_t stride = t.stride;
    int k = 0;
    for (; k + 4 <= count; k += 4, dst += 16) {
        alignas(16) std::uint32_t q00[4], q10[4], q01[4], q11[4];
        for (int j = 0; j < 4; ++j) {
            const std::uint32_t* p = t.at(xs[k + j] >> 8, ys[k + j] >> 8);
            q00[j] = p[0];
            q10[j] = p[1];
            q01[j] = p[stride];
            q11[j] = p[stride + 1];
        }
        const __m128i v00 = _mm_load_si128(reinterpret_cast<const __m128i*>(q00));
        const __m128i v10 = _mm_load_si128(reinterpret_cast<const __m128i*>(q10));
        const __m128i v01 = _mm_load_si128(reinterpret_cast<const __m128i*>(q01));
        const __m128i v11 = _mm_load_si128(reinterpret_cast<const __m128i*>(q11));
        // Nothing to add anywhere: the four pixels stay as they are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_or_si128(_mm_or_si128(v00, v10), _mm_or_si128(v01, v11)), zero)) == 0xFFFF)
            continue;
        __m128i wxLo, wxHi, wyLo, wyHi;
        spread(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k)), low8), wxLo,
               wxHi);
        spread(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + k)), low8), wyLo,
               wyHi);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i a = sourceAndBlend<kAdditive, kUntinted>(
            _mm_unpacklo_epi8(v00, zero), _mm_unpacklo_epi8(v10, zero),
            _mm_unpacklo_epi8(v01, zero), _mm_unpacklo_epi8(v11, zero), wxLo, wyLo, mul,
            _mm_unpacklo_epi8(d, zero));
        const __m128i b = sourceAndBlend<kAdditive, kUntinted>(
            _mm_unpackhi_epi8(v00, zero), _mm_unpackhi_epi8(v10, zero),
            _mm_unpackhi_epi8(v01, zero), _mm_unpackhi_epi8(v11, zero), wxHi, wyHi, mul,
            _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(a, b));
    }
    return k;
}

// A row that samples one texel row pair at every pixel (a picture neither turned nor sheared),
// filtered in two passes: first the two texel rows are mixed by the row's vertical weight, once
// per texel column, then each pixel mixes two neighbouring columns. In integers that is the same
// four-weight sum as the one-pass filter, so the same bytes; magnified pictures (particle puffs
// most of all) cover many pixels per column, and the per-pixel work shrinks to one weighted pair.
// The column mixes (at most 255 * 256) are kept biased by -32768 so that they fit the signed
// 16-bit lanes of a multiply-add; the weights add up to 256, so the bias comes back as a constant.
// Returns false, drawing nothing, when the row spans too many columns for that to pay.
template <bool kAdditive, bool kUntinted>
bool separableRun(const RasterQuad& s, const TextureCopy& t, const std::int32_t* xs,
                  std::int32_t iy, std::uint8_t* dst, int count,
                  std::vector<std::uint16_t>& columnMix) {
    int xa = xs[0] >> 8, xb = xs[count - 1] >> 8;
    if (xa > xb) std::swap(xa, xb);  // a mirrored picture runs right to left
    const int columns = xb - xa + 1;
    if (columns > 2 * count + 8) return false;
    const std::size_t need = static_cast<std::size_t>(columns) * 8 + 8;
    if (columnMix.size() < need) columnMix.resize(need);
    std::uint16_t* mix = columnMix.data();
    const __m128i zero = _mm_setzero_si128();
    const std::uint32_t wy = static_cast<std::uint32_t>(iy & 255);
    const __m128i top = _mm_set1_epi16(static_cast<short>(256 - wy)),
                  bottom = _mm_set1_epi16(static_cast<short>(wy));
    const std::uint32_t* row0 = t.at(xa, iy >> 8);
    const std::uint32_t* row1 = row0 + t.stride;
    // Vertical mixes of columns xa .. xb + 1, four 16-bit channels each, written over the pair
    // table below (each entry is read before the pair that overwrites it is written).
    auto vertical = [&](int j) {
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row0[j])), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row1[j])), zero);
        return _mm_add_epi16(_mm_mullo_epi16(a, top), _mm_mullo_epi16(b, bottom));
    };
    // Columns whose mixes are all zero at the ends of the row add nothing: trim them off.
    int nzFirst = columns + 1, nzLast = -1;
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i previous = vertical(0);
    for (int j = 0; j < columns; ++j) {
        const __m128i next = vertical(j + 1);
        const __m128i pair = _mm_unpacklo_epi16(previous, next);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(pair, zero)) != 0xFFFF) {
            if (nzFirst > j) nzFirst = j;
            nzLast = j;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + static_cast<std::ptrdiff_t>(j) * 8),
                         _mm_xor_si128(pair, bias));
        previous = next;
    }
    if (nzLast < 0) return true;  // nothing but transparent texels under the row
    // Pixels sampling only zero pairs at either end leave the target as it was.
    const int lo = xa + nzFirst, hi = xa + nzLast;
    auto inside = [&](int k) {
        const int x = xs[k] >> 8;
        return x >= lo && x <= hi;
    };
    int first = 0, last = count - 1;
    while (first <= last && !inside(first)) ++first;
    while (last >= first && !inside(last)) --last;
    if (first > last) return true;
    dst += static_cast<std::ptrdiff_t>(first) * 4;
    const std::int32_t* px = xs + first;
    const int n = last - first + 1;
    const __m128i mul = factors(s);
    const __m128i round = _mm_set1_epi32((32768 << 8) + 32768);
    auto source = [&](int k) {
        const std::int32_t x = px[k];
        const int wx = x & 255;
        const __m128i weights = _mm_set1_epi32((wx << 16) | (256 - wx));
        const __m128i pair = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(mix + static_cast<std::ptrdiff_t>((x >> 8) - xa) * 8));
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pair, weights), round), 16);
    };
    int k = 0;
    for (; k + 4 <= n; k += 4, dst += 16) {
        const __m128i c01 = _mm_packs_epi32(source(k), source(k + 1));
        const __m128i c23 = _mm_packs_epi32(source(k + 2), source(k + 3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(c01, c23), zero)) == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i a = tintAndBlend<kAdditive, kUntinted>(c01, mul, _mm_unpacklo_epi8(d, zero));
        const __m128i b = tintAndBlend<kAdditive, kUntinted>(c23, mul, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(a, b));
    }
    for (; k < n; ++k, dst += 4) {
        const __m128i c = _mm_packs_epi32(source(k), zero);
        std::uint32_t d;
        std::memcpy(&d, dst, 4);
        const __m128i out = tintAndBlend<kAdditive, kUntinted>(
            c, mul, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero));
        d = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
        std::memcpy(dst, &d, 4);
    }
    return true;
}
#endif

#if ORVANTIDE_AVX2_KERNELS
#define ORVANTIDE_AVX2 __attribute__((target("avx2")))

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2") != 0;
    return yes;
}

ORVANTIDE_AVX2 inline __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// tintAndBlend for four pixels: each 128-bit half of the lanes is worked as there.
template <bool kAdditive, bool kUntinted>
ORVANTIDE_AVX2 inline __m256i tintAndBlend8(__m256i c, __m256i mul, __m256i dst) {
    if (!kUntinted) {
        const __m256i half = _mm256_set1_epi32(32768);
        const __m256i lo = _mm256_mullo_epi16(c, mul), hi = _mm256_mulhi_epu16(c, mul);
        c = _mm256_packs_epi32(
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), half), 16),
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(lo, hi), half), 16));
    }
    if (kAdditive) return _mm256_add_epi16(c, dst);  // saturated when packed to bytes
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(dst, keep), _mm256_set1_epi16(128));
    return _mm256_add_epi16(c, _mm256_mulhi_epu16(x, _mm256_set1_epi16(257)));
}

// Eight pixels' grey sources v0..v7 (32-bit lanes), tinted and blended over the eight pixels
// `d`: v0..v3 | v4..v7 become the channels of pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, the order in
// which the target's bytes unpack.
template <bool kAdditive, bool kUntinted>
ORVANTIDE_AVX2 inline __m256i greyBlend8(__m256i v, __m256i mul, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i words = _mm256_packs_epi32(v, v);
    const __m256i pairsOf = _mm256_unpacklo_epi16(words, words);
    const __m256i c0 = _mm256_unpacklo_epi32(pairsOf, pairsOf);
    const __m256i c1 = _mm256_unpackhi_epi32(pairsOf, pairsOf);
    const __m256i a = tintAndBlend8<kAdditive, kUntinted>(c0, mul, _mm256_unpacklo_epi8(d, zero));
    const __m256i b = tintAndBlend8<kAdditive, kUntinted>(c1, mul, _mm256_unpackhi_epi8(d, zero));
    return _mm256_packus_epi16(a, b);
}

// separableRun for a grey picture, whose four channels are one: a single channel is filtered,
// eight pixels to one multiply-add, and spread over the four only to be tinted and blended.
// `index` holds each pixel's texel column + 1 and `weights` its pair of horizontal weights,
// (256 - wx) | wx << 16; `pairs` has room for a texel row of the copy. Where the columns rise
// along the row, firstAt[c] is the first pixel whose column is c or more (for every c from the
// first pixel's column to one past the last's); null otherwise.
template <bool kAdditive, bool kUntinted>
ORVANTIDE_AVX2 void greyRun(const RasterQuad& s, const TextureCopy& t, const std::int32_t* index,
                            const std::int32_t* weights, std::int32_t iy, std::uint8_t* dst,
                            int count, std::int32_t* pairs, const int* firstAt) {
    int xa = index[0], xb = index[count - 1];
    if (xa > xb) std::swap(xa, xb);
    const std::uint32_t wy = static_cast<std::uint32_t>(iy & 255), wt = 256 - wy;
    const std::uint32_t* row0 = t.at(-1, iy >> 8);
    const std::uint32_t* row1 = row0 + t.stride;
    // Pair j: the vertical mixes of columns j and j + 1 (index units), each biased by -32768,
    // eight columns at a time (the copy and `pairs` have room for the lanes past the row's end;
    // those are never read).
    int nzFirst = xb + 1, nzLast = -1;
    {
        const __m256i low = _mm256_set1_epi32(255), flip = _mm256_set1_epi32(0x8000);
        const __m256i top = _mm256_set1_epi32(static_cast<int>(wt)),
                      bottom = _mm256_set1_epi32(static_cast<int>(wy));
        const __m256i zero = _mm256_setzero_si256();
        for (int j = xa; j <= xb; j += 8) {
            // Within 0..255 and 0..256, each product fits the low 16 bits of its 32-bit lane.
            const __m256i v0 = _mm256_add_epi32(
                _mm256_mullo_epi16(_mm256_and_si256(load8(row0 + j), low), top),
                _mm256_mullo_epi16(_mm256_and_si256(load8(row1 + j), low), bottom));
            const __m256i v1 = _mm256_add_epi32(
                _mm256_mullo_epi16(_mm256_and_si256(load8(row0 + j + 1), low), top),
                _mm256_mullo_epi16(_mm256_and_si256(load8(row1 + j + 1), low), bottom));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + j),
                                _mm256_or_si256(_mm256_xor_si256(v0, flip),
                                                _mm256_slli_epi32(_mm256_xor_si256(v1, flip), 16)));
            unsigned nonzero = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
                                   _mm256_cmpeq_epi32(_mm256_or_si256(v0, v1), zero)))) &
                               0xFFu;
            if (xb - j < 7) nonzero &= (1u << (xb - j + 1)) - 1;
            if (nonzero != 0) {
                if (nzFirst > xb) nzFirst = j + __builtin_ctz(nonzero);
                nzLast = j + 31 - __builtin_clz(nonzero);
            }
        }
    }
    if (nzLast < 0) return;
    // The columns run one way along the row: the pixels reading a nonzero pair are one run.
    int first = 0, last = count - 1;
    if (firstAt != nullptr) {
        first = firstAt[nzFirst];
        last = firstAt[nzLast + 1] - 1;
    } else if (index[0] <= index[count - 1]) {
        first = static_cast<int>(std::lower_bound(index, index + count, nzFirst) - index);
        last = static_cast<int>(std::upper_bound(index, index + count, nzLast) - index) - 1;
    } else {
        const auto down = std::greater<std::int32_t>();
        first = static_cast<int>(std::lower_bound(index, index + count, nzLast, down) - index);
        last = static_cast<int>(std::upper_bound(index, index + count, nzFirst, down) - index) - 1;
    }
    if (first > last) return;
    dst += static_cast<std::ptrdiff_t>(first) * 4;
    index += first;
    weights += first;
    const int n = last - first + 1;
    const std::uint16_t mr = factor16(s.mulR), mg = factor16(s.mulG), mb = factor16(s.mulB),
                        ma = factor16(s.mulA);
    const __m256i mul = _mm256_set1_epi64x(static_cast<long long>(
        mr | static_cast<std::uint64_t>(mg) << 16 | static_cast<std::uint64_t>(mb) << 32 |
        static_cast<std::uint64_t>(ma) << 48));
    const __m256i round = _mm256_set1_epi32((32768 << 8) + 32768);
    const __m256i zero = _mm256_setzero_si256();
    int k = 0;
    for (; k + 8 <= n; k += 8, dst += 32) {
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + k));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + k));
        // Magnified, eight pixels read a handful of neighbouring pairs: one load and a shuffle
        // rather than eight separate reads.
        const int base = std::min(index[k], index[k + 7]);
        __m256i pr;
        if (std::max(index[k], index[k + 7]) - base <= 7) {
            pr = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + base)),
                _mm256_sub_epi32(idx, _mm256_set1_epi32(base)));
        } else {
            pr = _mm256_i32gather_epi32(pairs, idx, 4);
        }
        const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pr, w), round), 16);
        if (_mm256_testz_si256(v, v)) continue;  // nothing to add at any of the eight
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                            greyBlend8<kAdditive, kUntinted>(v, mul, d));
    }
    // The last few pixels of the row, through a mask: nothing outside the run is read or written.
    if (k < n) {
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i idx = _mm256_maskload_epi32(index + k, mask);
        const __m256i w = _mm256_maskload_epi32(weights + k, mask);
        const __m256i pr = _mm256_mask_i32gather_epi32(zero, pairs, idx, mask, 4);
        const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pr, w), round), 16);
        if (!_mm256_testz_si256(v, mask)) {
            int* out = reinterpret_cast<int*>(dst);
            const __m256i d = _mm256_maskload_epi32(out, mask);
            _mm256_maskstore_epi32(out, mask, greyBlend8<kAdditive, kUntinted>(v, mul, d));
        }
    }
}
#endif

// A run whose samples all sit on texel centres of one row: filtering gives each texel itself, so
// the source is the premultiplied copy's row, tinted and blended as texturedRun does.
template <bool kAdditive, bool kUntinted>
void alignedRun(const RasterQuad& s, const std::uint32_t* src, std::uint8_t* dst, int count) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = factors(s);
    for (; k + 4 <= count; k += 4, dst += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const __m128i a = tintAndBlend<kAdditive, kUntinted>(_mm_unpacklo_epi8(v, zero), mul,
                                                             _mm_unpacklo_epi8(d, zero));
        const __m128i b = tintAndBlend<kAdditive, kUntinted>(_mm_unpackhi_epi8(v, zero), mul,
                                                             _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(a, b));
    }
#endif
    for (; k < count; ++k, dst += 4) {
        const std::uint32_t p = src[k];
        if (p != 0) tintAndBlendTexel<kAdditive, kUntinted>(s, p, dst);
    }
}

template <bool kAdditive, bool kUntinted>
void texturedRun(const RasterQuad& s, const TextureCopy& t, const std::int32_t* xs,
                 const std::int32_t* ys, std::uint8_t* dst, int count) {
#if defined(__SSE2__)
    const int done = texturedRun4<kAdditive, kUntinted>(s, t, xs, ys, dst, count);
    xs += done;
    ys += done;
    dst += static_cast<std::ptrdiff_t>(done) * 4;
    count -= done;
#endif
    for (int k = 0; k < count; ++k, dst += 4) {
        const std::uint32_t p = fetch(t, xs[k], ys[k]);
        // A fully transparent sample changes nothing.
        if (p != 0) tintAndBlendTexel<kAdditive, kUntinted>(s, p, dst);
    }
}

}  // namespace

Rasterizer::Rasterizer() = default;
Rasterizer::~Rasterizer() = default;

void Rasterizer::setThreads(int threads) {
    threads = std::max(0, threads);
    if (threads == m_threads) return;
    m_threads = threads;
    m_workers.reset();
    if (threads > 1) m_workers = std::make_unique<raster::BandWorkers>(threads);
    m_scratch.resize(static_cast<std::size_t>(m_workers ? m_workers->threads() : 1));
}

void Rasterizer::draw(const RenderList& list, Image& target, Size designSize) {
    m_havePrevious = false;
    if (target.width <= 0 || target.height <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(target.width) * target.height * 4;
    if (target.rgba.size() != bytes) target.rgba.resize(bytes);
    if (!(designSize.width > 0) || !(designSize.height > 0)) {
        raster::clear(target, list.clearColor);
        return;
    }
    const float scaleX = static_cast<float>(target.width) / designSize.width;
    const float scaleY = static_cast<float>(target.height) / designSize.height;
    prepare(list, target, scaleX, scaleY);
    m_damage.assign(1, Box{0, 0, target.width - 1, target.height - 1});
    paint(list.clearColor, target);
}

namespace {

bool sameQuad(const RenderQuad& a, const RenderQuad& b) {
    // Bits, not values: -0 and 0, or two NaNs, may land differently.
    return a.texture == b.texture && std::memcmp(a.pos, b.pos, sizeof a.pos) == 0 &&
           std::memcmp(a.uv, b.uv, sizeof a.uv) == 0 && a.color == b.color && a.blend == b.blend;
}

const std::uint8_t* pixelsOf(const RenderQuad& q) {
    return q.texture != nullptr ? q.texture->image.rgba.data() : nullptr;
}

}  // namespace

void Rasterizer::addDamage(const Box& b) {
    auto area = [](const Box& r) {
        return static_cast<long long>(r.x1 - r.x0 + 1) * static_cast<long long>(r.y1 - r.y0 + 1);
    };
    auto unite = [](const Box& a, const Box& c) {
        return Box{std::min(a.x0, c.x0), std::min(a.y0, c.y0), std::max(a.x1, c.x1),
                   std::max(a.y1, c.y1)};
    };
    Box box = b;
    // Overlapping or touching boxes become one, so that no pixel is drawn twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < m_damage.size(); ++i) {
            const Box& d = m_damage[i];
            if (box.x0 <= d.x1 + 1 && d.x0 <= box.x1 + 1 && box.y0 <= d.y1 + 1 &&
                d.y0 <= box.y1 + 1) {
                box = unite(box, d);
                m_damage.erase(m_damage.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    // A few boxes at most: past that, the new one joins the box it grows least.
    constexpr std::size_t kMaxBoxes = 8;
    if (m_damage.size() >= kMaxBoxes) {
        std::size_t best = 0;
        long long bestGrowth = -1;
        for (std::size_t i = 0; i < m_damage.size(); ++i) {
            const long long growth = area(unite(box, m_damage[i])) - area(m_damage[i]);
            if (bestGrowth < 0 || growth < bestGrowth) {
                bestGrowth = growth;
                best = i;
            }
        }
        const Box joined = unite(box, m_damage[best]);
        m_damage.erase(m_damage.begin() + static_cast<std::ptrdiff_t>(best));
        addDamage(joined);
        return;
    }
    m_damage.push_back(box);
}

void Rasterizer::remember(const RenderList& list, const Image& target, Size designSize) {
    m_previous.assign(list.quads().begin(), list.quads().end());
    m_previousPixels.resize(m_previous.size());
    for (std::size_t i = 0; i < m_previous.size(); ++i)
        m_previousPixels[i] = pixelsOf(m_previous[i]);
    m_previousTarget = &target;
    m_previousBuffer = target.rgba.data();
    m_previousWidth = target.width;
    m_previousHeight = target.height;
    m_previousDesign = designSize;
    m_previousClear = list.clearColor;
    m_previousBoxes.swap(m_boxes);
    m_havePrevious = true;
}

void Rasterizer::drawChanges(const RenderList& list, Image& target, Size designSize) {
    const bool comparable =
        m_havePrevious && m_previousTarget == &target && target.width == m_previousWidth &&
        target.height == m_previousHeight && target.rgba.data() == m_previousBuffer &&
        target.rgba.size() == static_cast<std::size_t>(target.width) * target.height * 4 &&
        designSize == m_previousDesign && list.clearColor == m_previousClear &&
        designSize.width > 0 && designSize.height > 0;
    if (!comparable) {
        draw(list, target, designSize);
        remember(list, target, designSize);
        return;
    }
    const float scaleX = static_cast<float>(target.width) / designSize.width;
    const float scaleY = static_cast<float>(target.height) / designSize.height;
    const std::span<const RenderQuad> now = list.quads();
    const std::vector<RenderQuad>& was = m_previous;
    auto same = [&](std::size_t iNow, std::size_t iWas) {
        return sameQuad(now[iNow], was[iWas]) && pixelsOf(now[iNow]) == m_previousPixels[iWas];
    };
    // A pixel whose covering quads, in order, are the same in both lists is the same. Quads
    // common to the start and the end of both lists are left out; in between, two runs of the
    // same length are compared quad by quad, and anything else counts whole.
    std::size_t head = 0;
    while (head < now.size() && head < was.size() && same(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < was.size() - head &&
           same(now.size() - 1 - tail, was.size() - 1 - tail))
        ++tail;
    m_damage.clear();
    if (head == now.size() && head == was.size()) return;  // the very frame again
    // What a quad drew, and will draw: its pixels as set up for drawing (none if it is not drawn).
    prepare(list, target, scaleX, scaleY);
    auto damage = [&](const Box& b) {
        if (b.x0 <= b.x1) addDamage(b);
    };
    const std::size_t nowEnd = now.size() - tail, wasEnd = was.size() - tail;
    if (nowEnd - head == wasEnd - head) {
        for (std::size_t i = head; i < nowEnd; ++i) {
            if (same(i, i)) continue;
            damage(m_boxes[i]);
            damage(m_previousBoxes[i]);
        }
    } else {
        for (std::size_t i = head; i < nowEnd; ++i) damage(m_boxes[i]);
        for (std::size_t i = head; i < wasEnd; ++i) damage(m_previousBoxes[i]);
    }
    if (!m_damage.empty()) paint(list.clearColor, target);
    remember(list, target, designSize);
}

void Rasterizer::prepare(const RenderList& list, const Image& target, float scaleX, float scaleY) {
    m_prepared.clear();
    m_rows.clear();
    m_boxes.assign(list.size(), Box{0, 0, -1, -1});
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RenderQuad& q = list.quads()[i];
        if (!raster::drawable(q)) continue;
        Prepared p;
        if (!raster::setUpQuad(q, scaleX, scaleY, target.width, target.height, p.s)) continue;
        m_boxes[i] = {p.s.visitX0, p.s.y0, p.s.visitX1, p.s.y1};
        p.quad = &q;
        p.finite = finite(p.s);
        // The copies are made here, on one thread, so that drawing only reads them.
        if (p.finite && q.texture != nullptr) p.texture = &m_textures.get(*q.texture);
        m_prepared.push_back(p);
        m_rows.push_back({p.s.y0, p.s.y1});
    }
}

namespace {

// Rows a band holds: small enough for the bands to share out a frame whose busy part is a few
// puffs, large enough that a quad's per-band setup stays a small part of drawing it.
constexpr int kBandRows = 16;
// Frames whose changed pixels are fewer than this are drawn on the calling thread alone: waking
// the workers would cost more than it saves.
constexpr long long kThreadedArea = 32 * 1024;

void fill(Image& target, const Color4B& c, int x0, int y0, int x1, int y1) {
    const std::uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = target.pixel(x0, y);
        std::memcpy(row, pixel, 4);
        // Doubling copies: a few memcpy calls rather than one a pixel.
        const int count = x1 - x0 + 1;
        for (int done = 1; done < count;) {
            const int n = std::min(done, count - done);
            std::memcpy(row + static_cast<std::ptrdiff_t>(done) * 4, row,
                        static_cast<std::size_t>(n) * 4);
            done += n;
        }
    }
}

}  // namespace

void Rasterizer::paint(Color4B clearColor, Image& target) {
    if (m_scratch.empty()) m_scratch.resize(1);
    long long area = 0;
    for (const Box& d : m_damage)
        area += static_cast<long long>(d.x1 - d.x0 + 1) * static_cast<long long>(d.y1 - d.y0 + 1);
    if (!m_workers || area < kThreadedArea) {
        for (const Box& d : m_damage) {
            fill(target, clearColor, d.x0, d.y0, d.x1, d.y1);
            drawPrepared(target, d, m_scratch[0]);
        }
        return;
    }
    // Every band draws every quad clipped to it: each pixel gets the very arithmetic it gets on
    // one thread, so the bytes do not depend on the number of threads.
    const int bands = (target.height + kBandRows - 1) / kBandRows;
    m_workers->run(bands, [&](int band, int slot) {
        const int top = band * kBandRows, bottom = std::min(target.height - 1, top + kBandRows - 1);
        for (const Box& d : m_damage) {
            const Box clip{d.x0, std::max(d.y0, top), d.x1, std::min(d.y1, bottom)};
            if (clip.y0 > clip.y1) continue;
            fill(target, clearColor, clip.x0, clip.y0, clip.x1, clip.y1);
            drawPrepared(target, clip, m_scratch[static_cast<std::size_t>(slot)]);
        }
    });
}

namespace {

template <bool kA, bool kU>
struct Blend {
    static constexpr bool kAdditive = kA;
    static constexpr bool kUntinted = kU;
};

// The one place a quad's blend and tint become the template arguments its runs are compiled for:
// `draw` is called with a Blend<additive, untinted>.
template <typename Draw>
decltype(auto) withBlend(bool additive, bool untinted, Draw&& draw) {
    if (additive) return untinted ? draw(Blend<true, true>{}) : draw(Blend<true, false>{});
    return untinted ? draw(Blend<false, true>{}) : draw(Blend<false, false>{});
}

}  // namespace

struct Rasterizer::Run {
    const RenderQuad& q;
    const RasterQuad& s;
    const TextureCopy* t;
    bool additive, untinted;
    float tw, th;             // the texture copy's size, 0 for a solid quad
    int span;                 // x1 - x0
    int clipFirst, clipLast;  // the clip's columns, relative to x0
    int yStart, yEnd;
    float cx0;  // the first column's centre relative to the quad's origin
    // Neither turned nor sheared, on screen or in the picture: a column's texel x is the same on
    // every row (the terms the other axis adds are zeros) and a row's texel y the same at every
    // pixel, so the columns are worked out once for the quad.
    bool separable;
    bool grey = false;
    int sepFirst = 0, sepLast = -1;  // a separable quad's covered columns
};

Rasterizer::Run Rasterizer::runOf(const Prepared& p, const Box& clip) {
    const RasterQuad& s = p.s;
    const TextureCopy* t = p.texture;
    return Run{*p.quad,
               s,
               t,
               p.quad->blend == BlendMode::Additive,
               s.mulR == 65536 && s.mulG == 65536 && s.mulB == 65536 && s.mulA == 65536,
               t != nullptr ? static_cast<float>(t->width) : 0.0f,
               t != nullptr ? static_cast<float>(t->height) : 0.0f,
               s.x1 - s.x0,
               std::max(clip.x0, s.visitX0) - s.x0,
               std::min(clip.x1, s.visitX1) - s.x0,
               std::max(s.y0, clip.y0),
               std::min(s.y1, clip.y1),
               static_cast<float>(s.x0) + 0.5f - s.p0x,
               kSeparable && t != nullptr && !s.texelAligned && s.dsdy == 0.0f && s.dtdx == 0.0f &&
                   s.fxt == 0.0f && s.fys == 0.0f};
}

bool Rasterizer::findColumns(Run& r, Scratch& scratch) {
    const RasterQuad& s = r.s;
    // t is the same along a row, so the columns covered are the same on every row covered at all.
    const int from = std::max(0, r.clipFirst), to = std::min(r.span, r.clipLast);
    const float cy = static_cast<float>(r.yStart) + 0.5f - s.p0y;
    const float rowS = r.cx0 * s.dsdx + cy * s.dsdy;
    r.sepFirst = 0;
    r.sepLast = r.span;
    raster::narrowSpan(rowS, s.dsdx, r.sepFirst, r.sepLast);
    r.sepFirst = std::max(r.sepFirst, r.clipFirst);
    r.sepLast = std::min(r.sepLast, r.clipLast);
    while (r.sepFirst <= r.sepLast && !coversS(s, rowS, r.sepFirst)) ++r.sepFirst;
    while (r.sepLast >= r.sepFirst && !coversS(s, rowS, r.sepLast)) --r.sepLast;
    if (r.sepFirst > r.sepLast) return false;
    if (from <= to)
        texelPositions(s, r.cx0 * s.dsdx + cy * s.dsdy, r.cx0 * s.dtdx + cy * s.dtdy, from,
                       to - from + 1, r.tw, r.th, scratch.columns.data() + from,
                       scratch.texelY.data());
#if ORVANTIDE_AVX2_KERNELS
    r.grey = r.t->grey && haveAvx2();
    if (r.grey) {
        const std::size_t room = static_cast<std::size_t>(r.t->stride) + 16;
        if (scratch.pairs.size() < room) scratch.pairs.resize(room);
        for (int c = from; c <= to; ++c) {
            const std::int32_t x = scratch.columns[static_cast<std::size_t>(c)];
            scratch.index[static_cast<std::size_t>(c)] = (x >> 8) + 1;
            scratch.weights[static_cast<std::size_t>(c)] = (x & 255) << 16 | (256 - (x & 255));
        }
    }
#endif
    return true;
}

void Rasterizer::drawGreyRows([[maybe_unused]] const Run& r, [[maybe_unused]] Image& target,
                              [[maybe_unused]] Scratch& scratch) {
#if ORVANTIDE_AVX2_KERNELS
    const RasterQuad& s = r.s;
    const std::int32_t* index = scratch.index.data() + r.sepFirst;
    const std::int32_t* weights = scratch.weights.data() + r.sepFirst;
    std::int32_t* pairs = scratch.pairs.data();
    const int count = r.sepLast - r.sepFirst + 1;
    const int* firstAt = nullptr;
    if (index[0] <= index[count - 1]) {
        const int from = index[0], to = index[count - 1] + 1;
        if (scratch.firstAt.size() < static_cast<std::size_t>(to) + 1)
            scratch.firstAt.resize(static_cast<std::size_t>(to) + 1);
        for (int c = from, k = 0; c <= to; ++c) {
            while (k < count && index[k] < c) ++k;
            scratch.firstAt[static_cast<std::size_t>(c)] = k;
        }
        firstAt = scratch.firstAt.data();
    }
    for (int y = r.yStart; y <= r.yEnd; ++y) {
        const float cy = static_cast<float>(y) + 0.5f - s.p0y;
        const float rowS = r.cx0 * s.dsdx + cy * s.dsdy;
        const float rowT = r.cx0 * s.dtdx + cy * s.dtdy;
        if (!covers(s, rowS, rowT, r.sepFirst)) continue;
        const std::int32_t iy = texelRow(s, rowS, rowT, r.sepFirst, r.th);
        std::uint8_t* dst = target.pixel(s.x0 + r.sepFirst, y);
        withBlend(r.additive, r.untinted, [&](auto b) {
            greyRun<decltype(b)::kAdditive, decltype(b)::kUntinted>(s, *r.t, index, weights, iy,
                                                                    dst, count, pairs, firstAt);
        });
    }
#endif
}

void Rasterizer::drawRow(const Run& r, int y, Image& target, Scratch& scratch) {
    const RasterQuad& s = r.s;
    const TextureCopy* t = r.t;
    const float cy = static_cast<float>(y) + 0.5f - s.p0y;
    const float rowS = r.cx0 * s.dsdx + cy * s.dsdy;
    const float rowT = r.cx0 * s.dtdx + cy * s.dtdy;
    int first = 0, last = r.span;
    raster::narrowSpan(rowS, s.dsdx, first, last);
    raster::narrowSpan(rowT, s.dtdx, first, last);
    first = std::max(first, r.clipFirst);
    last = std::min(last, r.clipLast);
    while (first <= last && !covers(s, rowS, rowT, first)) ++first;
    while (last >= first && !covers(s, rowS, rowT, last)) --last;
    if (first > last) return;
    const int count = last - first + 1;
    std::uint8_t* dst = target.pixel(s.x0 + first, y);
    if (t == nullptr) {
        solidRun(r.q, s, dst, count);
        return;
    }
    std::int32_t* xs = scratch.texelX.data();
    std::int32_t* ys = scratch.texelY.data();
#if defined(__SSE2__)
    if (r.separable) {
        std::int32_t iy = 0, ignored = 0;
        texelPositions(s, rowS, rowT, first, 1, r.tw, r.th, &ignored, &iy);
        const std::int32_t* columns = scratch.columns.data() + first;
        const bool drawn = withBlend(r.additive, r.untinted, [&](auto b) {
            return separableRun<decltype(b)::kAdditive, decltype(b)::kUntinted>(
                s, *t, columns, iy, dst, count, scratch.columnMix);
        });
        if (drawn) return;
    }
#endif
    if (s.texelAligned) {
        const int tx = s.x0 + first + s.texelDx, ty = y + s.texelDy;
        // Every sample sits on a texel centre: the source is the copy's texel row itself.
        if (tx >= 0 && ty >= 0 && ty < t->height && tx + count <= t->width) {
            if (t->opaque && r.untinted && !r.additive) {
                std::memcpy(dst, r.q.texture->image.pixel(tx, ty),
                            static_cast<std::size_t>(count) * 4);
            } else {
                withBlend(r.additive, r.untinted, [&](auto b) {
                    alignedRun<decltype(b)::kAdditive, decltype(b)::kUntinted>(s, t->at(tx, ty),
                                                                               dst, count);
                });
            }
            return;
        }
        for (int k = 0; k < count; ++k) {
            xs[k] = (tx + k) * 256;
            ys[k] = ty * 256;
        }
    } else {
        texelPositions(s, rowS, rowT, first, count, r.tw, r.th, xs, ys);
    }
    // Opaque texels drawn untinted over anything replace it: the run is a copy of a texel row.
    if (t->opaque && r.untinted && !r.additive && straightRun(xs, ys, count, *t)) {
        std::memcpy(dst, r.q.texture->image.pixel(xs[0] >> 8, ys[0] >> 8),
                    static_cast<std::size_t>(count) * 4);
        return;
    }
    withBlend(r.additive, r.untinted, [&](auto b) {
        texturedRun<decltype(b)::kAdditive, decltype(b)::kUntinted>(s, *t, xs, ys, dst, count);
    });
}

void Rasterizer::drawPrepared(Image& target, const Box& clip, Scratch& scratch) const {
    if (scratch.texelX.size() < static_cast<std::size_t>(target.width)) {
        scratch.texelX.resize(static_cast<std::size_t>(target.width));
        scratch.texelY.resize(static_cast<std::size_t>(target.width));
        scratch.columns.resize(static_cast<std::size_t>(target.width));
        scratch.index.resize(static_cast<std::size_t>(target.width));
        scratch.weights.resize(static_cast<std::size_t>(target.width));
    }
    for (std::size_t i = 0; i < m_prepared.size(); ++i) {
        // Clipping only skips pixels: every pixel drawn is computed from the quad as it is.
        if (m_rows[i].y1 < clip.y0 || m_rows[i].y0 > clip.y1) continue;
        const Prepared& p = m_prepared[i];
        if (p.s.visitX1 < clip.x0 || p.s.visitX0 > clip.x1) continue;
        if (!p.finite) {
            raster::drawQuadPerPixel(*p.quad, p.s, target, clip.x0, clip.y0, clip.x1, clip.y1);
            continue;
        }
        Run r = runOf(p, clip);
        if (r.separable && !findColumns(r, scratch)) continue;
        if (r.grey) {
            drawGreyRows(r, target, scratch);
            continue;
        }
        for (int y = r.yStart; y <= r.yEnd; ++y) drawRow(r, y, target, scratch);
    }
}

}  // namespace rt
