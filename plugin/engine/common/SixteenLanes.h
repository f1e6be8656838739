#pragma once

// The lane operations of WideLanes.h sixteen lanes wide, for the engine's
// 512-bit paths. Each inlines into a caller marked VELKORA_AVX512_TARGET and
// does the very IEEE operations of the narrower lanes; the comparisons give
// masks, ordered (false where either side is NaN) as in C++.

#include "common/CpuFeatures.h"

#if VELKORA_SIMD_HAS_AVX512

#include "common/LaneArctangent.h"
#include "common/LaneShaping.h"
#include "common/SimdLanes.h"
#include "common/SoftShaping.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velkora::sixteen
{
using Mask = __mmask16;
inline constexpr int LANE_COUNT = 16;
inline constexpr Mask LOW_HALF = 0x00FF;
inline constexpr Mask HIGH_HALF = 0xFF00;
inline constexpr Mask ALL_LANES = 0xFFFF;

VELKORA_AVX512_INLINE __m512 c(float value)
{
    return _mm512_set1_ps(value);
}
VELKORA_AVX512_INLINE __m512 add(__m512 a, __m512 b)
{
    return _mm512_add_ps(a, b);
}
VELKORA_AVX512_INLINE __m512 sub(__m512 a, __m512 b)
{
    return _mm512_sub_ps(a, b);
}
VELKORA_AVX512_INLINE __m512 mul(__m512 a, __m512 b)
{
    return _mm512_mul_ps(a, b);
}
VELKORA_AVX512_INLINE __m512 div(__m512 a, __m512 b)
{
    return _mm512_div_ps(a, b);
}
VELKORA_AVX512_INLINE Mask less(__m512 a, __m512 b)
{
    return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ);
}
VELKORA_AVX512_INLINE Mask less_equal(__m512 a, __m512 b)
{
    return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ);
}
VELKORA_AVX512_INLINE Mask greater_equal(__m512 a, __m512 b)
{
    return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ);
}
VELKORA_AVX512_INLINE Mask equal(__m512 a, __m512 b)
{
    return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ);
}
VELKORA_AVX512_INLINE __m512 abs(__m512 a)
{
    // The sign bit cleared, as the narrower lanes clear it.
    return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), _mm512_set1_epi32(0x7fffffff)));
}
// a where m holds, else b.
VELKORA_AVX512_INLINE __m512 select(Mask m, __m512 a, __m512 b)
{
    return _mm512_mask_blend_ps(m, b, a);
}
VELKORA_AVX512_INLINE __m512i select(Mask m, __m512i a, __m512i b)
{
    return _mm512_mask_blend_epi32(m, b, a);
}
VELKORA_AVX512_INLINE __m512 zero_where(Mask m, __m512 a)
{
    return _mm512_maskz_mov_ps(static_cast<Mask>(~m), a);
}
VELKORA_AVX512_INLINE __m512i zero_where(Mask m, __m512i a)
{
    return _mm512_maskz_mov_epi32(static_cast<Mask>(~m), a);
}
// Counts up where m holds (wrapping like the scalar int), restarts at zero elsewhere.
VELKORA_AVX512_INLINE __m512i count_where(Mask m, __m512i counter)
{
    return _mm512_maskz_sub_epi32(m, counter, _mm512_set1_epi32(-1));
}
VELKORA_AVX512_INLINE Mask greater(__m512i a, std::int32_t limit)
{
    return _mm512_cmpgt_epi32_mask(a, _mm512_set1_epi32(limit));
}
VELKORA_AVX512_INLINE Mask same_bits(__m512 a, __m512 b)
{
    return _mm512_cmpeq_epi32_mask(_mm512_castps_si512(a), _mm512_castps_si512(b));
}
VELKORA_AVX512_INLINE __m512 flush(__m512 x)
{
    return zero_where(less(abs(x), c(soft::FLUSH_THRESHOLD)), x);
}
VELKORA_AVX512_INLINE Mask finite(__m512 x)
{
    return less_equal(abs(x), c(std::numeric_limits<float>::max()));
}
VELKORA_AVX512_INLINE __m512 clean(__m512 x)
{
    const __m512 magnitude = abs(x);
    const Mask kept = static_cast<Mask>(greater_equal(magnitude, c(soft::FLUSH_THRESHOLD))
                                        & less_equal(magnitude, c(std::numeric_limits<float>::max())));
    return _mm512_maskz_mov_ps(kept, x);
}
VELKORA_AVX512_INLINE __m512 softsum(__m512 a, __m512 b)
{
    const __m512 zero = _mm512_setzero_ps();
    const __m512 sum = add(a, b);
    const __m512 product = mul(a, b);
    const Mask positive = static_cast<Mask>(less(zero, a) & less(zero, b));
    const Mask negative = static_cast<Mask>(less(a, zero) & less(b, zero));
    return select(positive, sub(sum, product), select(negative, add(sum, product), sum));
}

// Beyond the knee, lane by lane with the scalar soft clip, as the narrow lanes do.
[[gnu::noinline]] inline void knee(float* values)
{
    for (int n = 0; n < LANE_COUNT; ++n)
        values[n] = soft::softclip(values[n]);
}

VELKORA_AVX512_INLINE __m512 softclip(__m512 x)
{
    const float knee_at = LaneShaping<simd::DefaultLanes>::SOFTCLIP_KNEE;
    if ((less(c(knee_at), x) | less(x, c(-knee_at))) == 0) [[likely]]
        return x;
    alignas(64) float values[LANE_COUNT];
    _mm512_store_ps(values, x);
    knee(values);
    return _mm512_load_ps(values);
}

VELKORA_AVX512_INLINE __m512 negated(__m512 a)
{
    return _mm512_xor_ps(c(-0.0f), a);
}

// An anchor's part by the reduction's masks.
VELKORA_AVX512_INLINE __m512 anchored(const float (&parts)[4], Mask half_anchor, Mask one_anchor,
                                      Mask three_halves_anchor)
{
    return select(half_anchor, c(parts[0]),
                  select(one_anchor, c(parts[1]), select(three_halves_anchor, c(parts[2]), c(parts[3]))));
}

[[gnu::noinline]] inline void library_atan(float* values)
{
    for (int n = 0; n < LANE_COUNT; ++n)
        values[n] = std::atan(values[n]);
}

VELKORA_AVX512_INLINE __m512 atan(__m512 x)
{
    using Atan = LaneArctangent<simd::DefaultLanes>;
    const __m512 magnitude = abs(x);
    if (less(magnitude, c(Atan::LARGE)) != ALL_LANES) [[unlikely]]
    {
        alignas(64) float values[LANE_COUNT];
        _mm512_store_ps(values, x);
        library_atan(values);
        return _mm512_load_ps(values);
    }
    const Mask unreduced = less(magnitude, c(Atan::NO_REDUCTION_BELOW));
    const Mask half_anchor = less(magnitude, c(Atan::HALF_ANCHOR_BELOW));
    const Mask one_anchor = less(magnitude, c(Atan::ONE_ANCHOR_BELOW));
    const Mask three_halves_anchor = less(magnitude, c(Atan::THREE_HALVES_ANCHOR_BELOW));
    const __m512 one = c(1.0f);
    const __m512 numerator = select(
        unreduced, x,
        select(half_anchor, sub(mul(c(2.0f), magnitude), one),
               select(one_anchor, sub(magnitude, one),
                      select(three_halves_anchor, sub(magnitude, c(Atan::THREE_HALVES)), negated(one)))));
    const __m512 denominator = select(
        unreduced, one,
        select(half_anchor, add(c(2.0f), magnitude),
               select(one_anchor, add(magnitude, one),
                      select(three_halves_anchor, add(one, mul(c(Atan::THREE_HALVES), magnitude)), magnitude))));
    const __m512 t = div(numerator, denominator);

    const __m512 z = mul(t, t);
    const __m512 w = mul(z, z);
    // z * (T0 + w * (T2 + w * (T4 + w * (T6 + w * (T8 + w * T10))))), from the inside out.
    __m512 odd = mul(w, c(Atan::TERMS[10]));
    for (int n = 8; n >= 0; n -= 2)
        odd = n > 0 ? mul(w, add(c(Atan::TERMS[n]), odd)) : mul(z, add(c(Atan::TERMS[n]), odd));
    // w * (T1 + w * (T3 + w * (T5 + w * (T7 + w * T9)))).
    __m512 even = mul(w, c(Atan::TERMS[9]));
    for (int n = 7; n >= 1; n -= 2)
        even = mul(w, add(c(Atan::TERMS[n]), even));
    const __m512 series = add(odd, even);

    const __m512 reduced = sub(
        anchored(Atan::ANCHOR_HIGH, half_anchor, one_anchor, three_halves_anchor),
        sub(sub(mul(t, series), anchored(Atan::ANCHOR_LOW, half_anchor, one_anchor, three_halves_anchor)), t));
    const __m512 signed_reduced = select(less(x, _mm512_setzero_ps()), negated(reduced), reduced);
    const __m512 result = select(unreduced, sub(t, mul(t, series)), signed_reduced);
    return select(less(magnitude, c(Atan::TINY)), x, result);
}

// LaneShaping::atan_scaled: where every lane's amount or argument is zero,
// a zero of the argument's sign times gain and amount.
VELKORA_AVX512_INLINE __m512 atan_scaled(__m512 x, float gain, __m512 amount)
{
    const __m512 zero = _mm512_setzero_ps();
    const Mask skipped = static_cast<Mask>((equal(amount, zero) | equal(x, zero)) & equal(x, x));
    if (skipped == ALL_LANES)
        return mul(mul(_mm512_and_ps(c(-0.0f), x), c(gain)), amount);
    return mul(mul(atan(x), c(gain)), amount);
}

// _mm512_unpacklo_ps and _mm512_unpackhi_ps: the masked forms, as GCC 12
// builds the plain ones on an undefined vector and then warns of it.
VELKORA_AVX512_INLINE __m512 interleave_low(__m512 a, __m512 b)
{
    return _mm512_maskz_unpacklo_ps(ALL_LANES, a, b);
}
VELKORA_AVX512_INLINE __m512 interleave_high(__m512 a, __m512 b)
{
    return _mm512_maskz_unpackhi_ps(ALL_LANES, a, b);
}

VELKORA_AVX512_INLINE __m512 joined(__m256 low, __m256 high)
{
    return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
}
VELKORA_AVX512_INLINE __m256 low_half(__m512 a)
{
    // Not the cast, which GCC 12 builds on an undefined vector and then warns of.
    return _mm512_extractf32x8_ps(a, 0);
}
VELKORA_AVX512_INLINE __m256 high_half(__m512 a)
{
    return _mm512_extractf32x8_ps(a, 1);
}
}  // namespace velkora::sixteen

#endif
