#pragma once

// The lane operations of SimdLanes.h and LaneShaping.h, eight lanes wide, for
// the engine's 256-bit paths. Each is compiled for those lanes and inlines
// into a caller marked VELKORA_AVX2_TARGET; they do the very IEEE operations of
// the narrower lanes. The comparisons are ordered (false where either side is
// NaN), as in C++.

#include "common/CpuFeatures.h"

#if VELKORA_SIMD_HAS_AVX2

#include "common/LaneArctangent.h"
#include "common/LaneShaping.h"
#include "common/SimdLanes.h"
#include "common/SoftShaping.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velkora::wide
{
inline constexpr int LANE_COUNT = 8;
inline constexpr int ALL_LANE_BITS = (1 << LANE_COUNT) - 1;

VELKORA_WIDE_INLINE __m256 c(float value)
{
    return _mm256_set1_ps(value);
}
VELKORA_WIDE_INLINE __m256 add(__m256 a, __m256 b)
{
    return _mm256_add_ps(a, b);
}
VELKORA_WIDE_INLINE __m256 sub(__m256 a, __m256 b)
{
    return _mm256_sub_ps(a, b);
}
VELKORA_WIDE_INLINE __m256 mul(__m256 a, __m256 b)
{
    return _mm256_mul_ps(a, b);
}
VELKORA_WIDE_INLINE __m256 div(__m256 a, __m256 b)
{
    return _mm256_div_ps(a, b);
}
VELKORA_WIDE_INLINE __m256 less(__m256 a, __m256 b)
{
    return _mm256_cmp_ps(a, b, _CMP_LT_OQ);
}
VELKORA_WIDE_INLINE __m256 less_equal(__m256 a, __m256 b)
{
    return _mm256_cmp_ps(a, b, _CMP_LE_OQ);
}
VELKORA_WIDE_INLINE __m256 greater_equal(__m256 a, __m256 b)
{
    return _mm256_cmp_ps(a, b, _CMP_GE_OQ);
}
VELKORA_WIDE_INLINE __m256 equal(__m256 a, __m256 b)
{
    return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}
VELKORA_WIDE_INLINE __m256 both(__m256 a, __m256 b)
{
    return _mm256_and_ps(a, b);
}
VELKORA_WIDE_INLINE __m256 either(__m256 a, __m256 b)
{
    return _mm256_or_ps(a, b);
}
// a and not b.
VELKORA_WIDE_INLINE __m256 but_not(__m256 a, __m256 b)
{
    return _mm256_andnot_ps(b, a);
}
VELKORA_WIDE_INLINE __m256 inverse(__m256 m)
{
    return _mm256_xor_ps(m, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
}
VELKORA_WIDE_INLINE __m256 abs(__m256 a)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a);
}
VELKORA_WIDE_INLINE __m256 select(__m256 m, __m256 a, __m256 b)
{
    return _mm256_or_ps(_mm256_and_ps(m, a), _mm256_andnot_ps(m, b));
}
VELKORA_WIDE_INLINE __m256 zero_where(__m256 m, __m256 a)
{
    return _mm256_andnot_ps(m, a);
}
VELKORA_WIDE_INLINE int bits(__m256 m)
{
    return _mm256_movemask_ps(m);
}
VELKORA_WIDE_INLINE bool same_bits(__m256 a, __m256 b)
{
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b))) == -1;
}

// Counts up where m holds (wrapping like the scalar int), restarts at zero elsewhere.
VELKORA_WIDE_INLINE __m256i count_where(__m256 m, __m256i counter)
{
    return _mm256_and_si256(_mm256_castps_si256(m), _mm256_sub_epi32(counter, _mm256_set1_epi32(-1)));
}
VELKORA_WIDE_INLINE __m256i zero_where(__m256 m, __m256i a)
{
    return _mm256_andnot_si256(_mm256_castps_si256(m), a);
}
VELKORA_WIDE_INLINE __m256i add(__m256i a, std::int32_t n)
{
    return _mm256_add_epi32(a, _mm256_set1_epi32(n));
}
VELKORA_WIDE_INLINE __m256 greater(__m256i a, std::int32_t limit)
{
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, _mm256_set1_epi32(limit)));
}

VELKORA_WIDE_INLINE __m256 flush(__m256 x)
{
    return zero_where(less(abs(x), c(soft::FLUSH_THRESHOLD)), x);
}
VELKORA_WIDE_INLINE __m256 finite(__m256 x)
{
    return less_equal(abs(x), c(std::numeric_limits<float>::max()));
}
VELKORA_WIDE_INLINE __m256 clean(__m256 x)
{
    const __m256 magnitude = abs(x);
    const __m256 kept = both(greater_equal(magnitude, c(soft::FLUSH_THRESHOLD)),
                             less_equal(magnitude, c(std::numeric_limits<float>::max())));
    return both(kept, x);
}
VELKORA_WIDE_INLINE __m256 softsum(__m256 a, __m256 b)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sum = add(a, b);
    const __m256 product = mul(a, b);
    return select(both(less(zero, a), less(zero, b)), sub(sum, product),
                  select(both(less(a, zero), less(b, zero)), add(sum, product), sum));
}

// std::clamp(x, lo, hi), NaN passing through.
VELKORA_WIDE_INLINE __m256 clamp(__m256 x, float lo, float hi)
{
    const __m256 low = c(lo);
    const __m256 high = c(hi);
    return select(less(x, low), low, select(less(high, x), high, x));
}

// Beyond the knee, lane by lane with the scalar soft clip, as the narrow lanes do.
[[gnu::noinline]] inline void knee(float* values)
{
    for (int n = 0; n < LANE_COUNT; ++n)
        values[n] = soft::softclip(values[n]);
}

VELKORA_WIDE_INLINE __m256 softclip(__m256 x)
{
    const __m256 beyond = either(less(c(LaneShaping<simd::DefaultLanes>::SOFTCLIP_KNEE), x),
                                 less(x, c(-LaneShaping<simd::DefaultLanes>::SOFTCLIP_KNEE)));
    if (bits(beyond) == 0) [[likely]]
        return x;
    alignas(32) float values[LANE_COUNT];
    _mm256_store_ps(values, x);
    knee(values);
    return _mm256_load_ps(values);
}

VELKORA_WIDE_INLINE __m256 negated(__m256 a)
{
    return _mm256_xor_ps(_mm256_set1_ps(-0.0f), a);
}

// An anchor's part by the reduction's masks.
VELKORA_WIDE_INLINE __m256 anchored(const float (&parts)[4], __m256 half_anchor, __m256 one_anchor,
                                    __m256 three_halves_anchor)
{
    return select(half_anchor, c(parts[0]),
                  select(one_anchor, c(parts[1]), select(three_halves_anchor, c(parts[2]), c(parts[3]))));
}

// LaneArctangent::atan, eight lanes wide, with its constants.
[[gnu::noinline]] inline void library_atan(float* values)
{
    for (int n = 0; n < LANE_COUNT; ++n)
        values[n] = std::atan(values[n]);
}

VELKORA_WIDE_INLINE __m256 atan(__m256 x)
{
    using Atan = LaneArctangent<simd::DefaultLanes>;
    const __m256 magnitude = abs(x);
    if (bits(less(magnitude, c(Atan::LARGE))) != ALL_LANE_BITS) [[unlikely]]
    {
        alignas(32) float values[LANE_COUNT];
        _mm256_store_ps(values, x);
        library_atan(values);
        return _mm256_load_ps(values);
    }
    const __m256 unreduced = less(magnitude, c(Atan::NO_REDUCTION_BELOW));
    const __m256 half_anchor = less(magnitude, c(Atan::HALF_ANCHOR_BELOW));
    const __m256 one_anchor = less(magnitude, c(Atan::ONE_ANCHOR_BELOW));
    const __m256 three_halves_anchor = less(magnitude, c(Atan::THREE_HALVES_ANCHOR_BELOW));
    const __m256 one = c(1.0f);
    const __m256 numerator = select(
        unreduced, x,
        select(half_anchor, sub(mul(c(2.0f), magnitude), one),
               select(one_anchor, sub(magnitude, one),
                      select(three_halves_anchor, sub(magnitude, c(Atan::THREE_HALVES)), negated(one)))));
    const __m256 denominator = select(
        unreduced, one,
        select(half_anchor, add(c(2.0f), magnitude),
               select(one_anchor, add(magnitude, one),
                      select(three_halves_anchor, add(one, mul(c(Atan::THREE_HALVES), magnitude)), magnitude))));
    const __m256 t = div(numerator, denominator);

    const __m256 z = mul(t, t);
    const __m256 w = mul(z, z);
    // z * (T0 + w * (T2 + w * (T4 + w * (T6 + w * (T8 + w * T10))))), from the inside out.
    __m256 odd = mul(w, c(Atan::TERMS[10]));
    for (int n = 8; n >= 0; n -= 2)
        odd = n > 0 ? mul(w, add(c(Atan::TERMS[n]), odd)) : mul(z, add(c(Atan::TERMS[n]), odd));
    // w * (T1 + w * (T3 + w * (T5 + w * (T7 + w * T9)))).
    __m256 even = mul(w, c(Atan::TERMS[9]));
    for (int n = 7; n >= 1; n -= 2)
        even = mul(w, add(c(Atan::TERMS[n]), even));
    const __m256 series = add(odd, even);

    const __m256 reduced = sub(
        anchored(Atan::ANCHOR_HIGH, half_anchor, one_anchor, three_halves_anchor),
        sub(sub(mul(t, series), anchored(Atan::ANCHOR_LOW, half_anchor, one_anchor, three_halves_anchor)), t));
    const __m256 signed_reduced = select(less(x, _mm256_setzero_ps()), negated(reduced), reduced);
    const __m256 result = select(unreduced, sub(t, mul(t, series)), signed_reduced);
    return select(less(magnitude, c(Atan::TINY)), x, result);
}

// LaneShaping::atan_scaled: where every lane's amount or argument is zero,
// a zero of the argument's sign times gain and amount.
VELKORA_WIDE_INLINE __m256 atan_scaled(__m256 x, float gain, __m256 amount)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 skipped = both(either(equal(amount, zero), equal(x, zero)), equal(x, x));
    if (bits(skipped) == ALL_LANE_BITS)
        return mul(mul(_mm256_and_ps(_mm256_set1_ps(-0.0f), x), c(gain)), amount);
    return mul(mul(atan(x), c(gain)), amount);
}

// Four floats from each of two places, the first in the low lanes.
VELKORA_WIDE_INLINE __m256 paired(const float* low, const float* high)
{
    return _mm256_set_m128(_mm_loadu_ps(high), _mm_loadu_ps(low));
}
}  // namespace velkora::wide

#endif
