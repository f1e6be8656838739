#pragma once

#include "common/CpuFeatures.h"
#include "common/SimdLanes.h"
#include "common/VectorSine.h"

#include <array>

// The impulse trains' sines for a whole span: vector_sine::sine for every
// angle, with its bits. Each lane runs only the polynomial it needs, sine or
// cosine (the terms are picked per lane from a table), and several pairs go
// through each step together, so that their chains overlap.
// Every lane does the very operations of the polynomial it needs, in the same
// order, so the result is the same.
namespace velkora::blit_sines
{
#if VELKORA_SIMD_HAS_SSE2
namespace detail
{
namespace vs = vector_sine::detail;

constexpr int TERM_COUNT = 7;
constexpr int LANES = 2;
// The choice is _mm_movemask_pd of the lanes taking the cosine.
constexpr int CHOICES = 4;
constexpr int LANE_0_COSINE = 1;
constexpr int LANE_1_COSINE = 2;

// Terms per pair of lanes, for each choice of sine or cosine in either lane.
struct Terms
{
    alignas(16) double pair[CHOICES][TERM_COUNT][LANES];
};

constexpr Terms make_terms()
{
    Terms t{};
    for (int choice = 0; choice < CHOICES; ++choice)
        for (int k = 0; k < TERM_COUNT; ++k)
        {
            t.pair[choice][k][0] = (choice & LANE_0_COSINE) != 0 ? vs::COSINE_TERMS[k] : vs::SINE_TERMS[k];
            t.pair[choice][k][1] = (choice & LANE_1_COSINE) != 0 ? vs::COSINE_TERMS[k] : vs::SINE_TERMS[k];
        }
    return t;
}
inline constexpr Terms TERMS = make_terms();

// Pairs handled through each step together.
constexpr int GROUP = 4;

template <int pairs> inline void sine_pairs(const double* angles, double* out)
{
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i two = _mm_set1_epi32(2);
    const __m128i four = _mm_set1_epi32(4);
    // Held through the polynomial: its argument, its sum, and how each lane
    // finishes (sine: z + (z zz) sum; cosine: (1 - zz / 2) + (zz zz) sum).
    __m128d zz[pairs], sum[pairs], head[pairs], tail[pairs], sign[pairs];
    const double(*terms[pairs])[LANES];
    VELKORA_LANES_UNROLL(8)
    for (int p = 0; p < pairs; ++p)
    {
        const __m128d angle = _mm_loadu_pd(angles + LANES * p);
        const __m128d x = _mm_andnot_pd(sign_bit, angle);
        const __m128i octant = _mm_andnot_si128(
            one, _mm_add_epi32(_mm_cvttpd_epi32(_mm_mul_pd(x, _mm_set1_pd(vs::FOUR_OVER_PI))), one));
        const __m128d y = _mm_cvtepi32_pd(octant);
        const __m128d z = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(y, _mm_set1_pd(vs::QUARTER_PI_HIGH))),
                                                _mm_mul_pd(y, _mm_set1_pd(vs::QUARTER_PI_MIDDLE))),
                                     _mm_mul_pd(y, _mm_set1_pd(vs::QUARTER_PI_LOW)));
        zz[p] = _mm_mul_pd(z, z);
        const __m128i wide = _mm_shuffle_epi32(octant, _MM_SHUFFLE(1, 1, 0, 0));
        const __m128d use_cosine = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(wide, two), two));
        const __m128d flip = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(wide, four), four));
        const __m128d sine_tail = _mm_mul_pd(z, zz[p]);
        const __m128d cosine_head = _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(vs::HALF), zz[p]));
        const __m128d cosine_tail = _mm_mul_pd(zz[p], zz[p]);
        head[p] = _mm_or_pd(_mm_and_pd(use_cosine, cosine_head), _mm_andnot_pd(use_cosine, z));
        tail[p] = _mm_or_pd(_mm_and_pd(use_cosine, cosine_tail), _mm_andnot_pd(use_cosine, sine_tail));
        sign[p] = _mm_xor_pd(_mm_and_pd(sign_bit, angle), _mm_and_pd(sign_bit, flip));
        terms[p] = TERMS.pair[_mm_movemask_pd(use_cosine)];
        sum[p] = _mm_load_pd(terms[p][TERM_COUNT - 1]);
    }
    VELKORA_LANES_UNROLL(8)
    for (int k = TERM_COUNT - 2; k >= 0; --k)
    {
        VELKORA_LANES_UNROLL(8)
        for (int p = 0; p < pairs; ++p)
            sum[p] = _mm_add_pd(_mm_load_pd(terms[p][k]), _mm_mul_pd(zz[p], sum[p]));
    }
    VELKORA_LANES_UNROLL(8)
    for (int p = 0; p < pairs; ++p)
        _mm_storeu_pd(out + LANES * p, _mm_xor_pd(_mm_add_pd(head[p], _mm_mul_pd(tail[p], sum[p])), sign[p]));
}

// is_reducible for count angles (a multiple of 2) at once; false for non-finite ones.
inline bool all_reducible(const double* angles, int count)
{
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    const __m128d largest = _mm_set1_pd(vs::LARGEST_REDUCED_ANGLE);
    const __m128d all = _mm_cmpeq_pd(largest, largest);
    __m128d reducible = all;
    for (int n = 0; n < count; n += LANES)
        reducible = _mm_and_pd(reducible, _mm_cmplt_pd(_mm_andnot_pd(sign_bit, _mm_loadu_pd(angles + n)), largest));
    return _mm_movemask_pd(reducible) == _mm_movemask_pd(all);
}

// The span's tail, one sample's pairs at a time.
constexpr int SMALL_GROUP = 2;

// Whole groups of pairs from angle n on; answers where they end. A group with
// an angle beyond the reduction takes the scalar sine.
template <int pairs> inline int sine_groups(const double* angles, double* out, int n, int count)
{
    constexpr int group_angles = LANES * pairs;
    for (; n + group_angles <= count; n += group_angles)
    {
        if (all_reducible(angles + n, group_angles))
            sine_pairs<pairs>(angles + n, out + n);
        else
            for (int m = n; m < n + group_angles; ++m)
                out[m] = vector_sine::sine(angles[m]);
    }
    return n;
}
}  // namespace detail
#endif

#if VELKORA_SIMD_HAS_AVX2
// The same in quads of 256-bit lanes; each lane takes its sine or cosine
// terms by a blend instead of the table.
namespace wide
{
namespace vs = vector_sine::detail;

constexpr int LANES = 4;
constexpr int TERM_COUNT = 7;
// Quads handled through each step together.
constexpr int GROUP = 4;

template <int quads> VELKORA_AVX2_TARGET inline void sine_quads(const double* angles, double* out)
{
    const __m256d sign_bit = _mm256_set1_pd(-0.0);
    const __m128i one = _mm_set1_epi32(1);
    const __m256i two = _mm256_set1_epi64x(2);
    const __m256i four = _mm256_set1_epi64x(4);
    __m256d zz[quads], sum[quads], head[quads], tail[quads], sign[quads], use_cosine[quads];
    VELKORA_LANES_UNROLL(8)
    for (int q = 0; q < quads; ++q)
    {
        const __m256d angle = _mm256_loadu_pd(angles + LANES * q);
        const __m256d x = _mm256_andnot_pd(sign_bit, angle);
        const __m128i octant = _mm_andnot_si128(
            one, _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(vs::FOUR_OVER_PI))), one));
        const __m256d y = _mm256_cvtepi32_pd(octant);
        const __m256d z = _mm256_sub_pd(
            _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(y, _mm256_set1_pd(vs::QUARTER_PI_HIGH))),
                          _mm256_mul_pd(y, _mm256_set1_pd(vs::QUARTER_PI_MIDDLE))),
            _mm256_mul_pd(y, _mm256_set1_pd(vs::QUARTER_PI_LOW)));
        zz[q] = _mm256_mul_pd(z, z);
        const __m256i wide_octant = _mm256_cvtepi32_epi64(octant);
        use_cosine[q] = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(wide_octant, two), two));
        const __m256d flip = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(wide_octant, four), four));
        const __m256d sine_tail = _mm256_mul_pd(z, zz[q]);
        const __m256d cosine_head = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_set1_pd(vs::HALF), zz[q]));
        const __m256d cosine_tail = _mm256_mul_pd(zz[q], zz[q]);
        head[q] = _mm256_blendv_pd(z, cosine_head, use_cosine[q]);
        tail[q] = _mm256_blendv_pd(sine_tail, cosine_tail, use_cosine[q]);
        sign[q] = _mm256_xor_pd(_mm256_and_pd(sign_bit, angle), _mm256_and_pd(sign_bit, flip));
        sum[q] = _mm256_blendv_pd(_mm256_set1_pd(vs::SINE_TERMS[TERM_COUNT - 1]),
                                  _mm256_set1_pd(vs::COSINE_TERMS[TERM_COUNT - 1]), use_cosine[q]);
    }
    VELKORA_LANES_UNROLL(8)
    for (int k = TERM_COUNT - 2; k >= 0; --k)
    {
        const __m256d sine_term = _mm256_set1_pd(vs::SINE_TERMS[k]);
        const __m256d cosine_term = _mm256_set1_pd(vs::COSINE_TERMS[k]);
        VELKORA_LANES_UNROLL(8)
        for (int q = 0; q < quads; ++q)
            sum[q] = _mm256_add_pd(_mm256_blendv_pd(sine_term, cosine_term, use_cosine[q]),
                                   _mm256_mul_pd(zz[q], sum[q]));
    }
    VELKORA_LANES_UNROLL(8)
    for (int q = 0; q < quads; ++q)
        _mm256_storeu_pd(out + LANES * q,
                         _mm256_xor_pd(_mm256_add_pd(head[q], _mm256_mul_pd(tail[q], sum[q])), sign[q]));
}

VELKORA_AVX2_TARGET inline bool all_reducible(const double* angles, int count)
{
    const __m256d sign_bit = _mm256_set1_pd(-0.0);
    const __m256d largest = _mm256_set1_pd(vs::LARGEST_REDUCED_ANGLE);
    __m256d reducible = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int n = 0; n < count; n += LANES)
        reducible = _mm256_and_pd(
            reducible, _mm256_cmp_pd(_mm256_andnot_pd(sign_bit, _mm256_loadu_pd(angles + n)), largest, _CMP_LT_OQ));
    return _mm256_movemask_pd(reducible) == (1 << LANES) - 1;
}

// Whole groups of quads from angle 0 on; answers where they end.
VELKORA_AVX2_TARGET inline int sine_groups(const double* angles, double* out, int count)
{
    constexpr int group_angles = LANES * GROUP;
    int n = 0;
    for (; n + group_angles <= count; n += group_angles)
    {
        if (all_reducible(angles + n, group_angles))
            sine_quads<GROUP>(angles + n, out + n);
        else
            for (int m = n; m < n + group_angles; ++m)
                out[m] = vector_sine::sine(angles[m]);
    }
    for (; n + LANES <= count; n += LANES)
    {
        if (all_reducible(angles + n, LANES))
            sine_quads<1>(angles + n, out + n);
        else
            for (int m = n; m < n + LANES; ++m)
                out[m] = vector_sine::sine(angles[m]);
    }
    return n;
}
}  // namespace wide
#endif

#if VELKORA_SIMD_HAS_AVX512
// The same in eights of 512-bit lanes, each lane's terms chosen by its mask.
// The masked forms of the conversions keep GCC from building on undefined vectors.
namespace avx512
{
namespace vs = vector_sine::detail;

constexpr int LANES = 8;
constexpr int TERM_COUNT = 7;
constexpr __mmask8 ALL = 0xFF;
// Eights handled through each step together.
constexpr int GROUP = 2;

template <int eights> VELKORA_AVX512_TARGET inline void sine_eights(const double* angles, double* out)
{
    const __m512i sign_bit = _mm512_castpd_si512(_mm512_set1_pd(-0.0));
    const __m512i magnitude_bits = _mm512_set1_epi64(0x7fffffffffffffff);
    const __m256i one = _mm256_set1_epi32(1);
    const __m512i two = _mm512_set1_epi64(2);
    const __m512i four = _mm512_set1_epi64(4);
    __m512d zz[eights], sum[eights], head[eights], tail[eights];
    __m512i sign[eights];
    __mmask8 use_cosine[eights];
    VELKORA_LANES_UNROLL(8)
    for (int e = 0; e < eights; ++e)
    {
        const __m512d angle = _mm512_loadu_pd(angles + LANES * e);
        const __m512d x = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(angle), magnitude_bits));
        const __m256i octant = _mm256_andnot_si256(
            one,
            _mm256_add_epi32(_mm512_maskz_cvttpd_epi32(ALL, _mm512_mul_pd(x, _mm512_set1_pd(vs::FOUR_OVER_PI))), one));
        const __m512d y = _mm512_maskz_cvtepi32_pd(ALL, octant);
        const __m512d z = _mm512_sub_pd(
            _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(y, _mm512_set1_pd(vs::QUARTER_PI_HIGH))),
                          _mm512_mul_pd(y, _mm512_set1_pd(vs::QUARTER_PI_MIDDLE))),
            _mm512_mul_pd(y, _mm512_set1_pd(vs::QUARTER_PI_LOW)));
        zz[e] = _mm512_mul_pd(z, z);
        const __m512i wide_octant = _mm512_maskz_cvtepi32_epi64(ALL, octant);
        use_cosine[e] = _mm512_cmpeq_epi64_mask(_mm512_and_si512(wide_octant, two), two);
        const __mmask8 flip = _mm512_cmpeq_epi64_mask(_mm512_and_si512(wide_octant, four), four);
        const __m512d sine_tail = _mm512_mul_pd(z, zz[e]);
        const __m512d cosine_head = _mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(_mm512_set1_pd(vs::HALF), zz[e]));
        const __m512d cosine_tail = _mm512_mul_pd(zz[e], zz[e]);
        head[e] = _mm512_mask_blend_pd(use_cosine[e], z, cosine_head);
        tail[e] = _mm512_mask_blend_pd(use_cosine[e], sine_tail, cosine_tail);
        sign[e] = _mm512_xor_si512(_mm512_and_si512(sign_bit, _mm512_castpd_si512(angle)),
                                   _mm512_maskz_mov_epi64(flip, sign_bit));
        sum[e] = _mm512_mask_blend_pd(use_cosine[e], _mm512_set1_pd(vs::SINE_TERMS[TERM_COUNT - 1]),
                                      _mm512_set1_pd(vs::COSINE_TERMS[TERM_COUNT - 1]));
    }
    VELKORA_LANES_UNROLL(8)
    for (int k = TERM_COUNT - 2; k >= 0; --k)
    {
        const __m512d sine_term = _mm512_set1_pd(vs::SINE_TERMS[k]);
        const __m512d cosine_term = _mm512_set1_pd(vs::COSINE_TERMS[k]);
        VELKORA_LANES_UNROLL(8)
        for (int e = 0; e < eights; ++e)
            sum[e] = _mm512_add_pd(_mm512_mask_blend_pd(use_cosine[e], sine_term, cosine_term),
                                   _mm512_mul_pd(zz[e], sum[e]));
    }
    VELKORA_LANES_UNROLL(8)
    for (int e = 0; e < eights; ++e)
        _mm512_storeu_pd(out + LANES * e,
                         _mm512_castsi512_pd(_mm512_xor_si512(
                             _mm512_castpd_si512(_mm512_add_pd(head[e], _mm512_mul_pd(tail[e], sum[e]))), sign[e])));
}

VELKORA_AVX512_TARGET inline bool all_reducible(const double* angles, int count)
{
    const __m512i magnitude_bits = _mm512_set1_epi64(0x7fffffffffffffff);
    const __m512d largest = _mm512_set1_pd(vs::LARGEST_REDUCED_ANGLE);
    __mmask8 reducible = ALL;
    for (int n = 0; n < count; n += LANES)
    {
        const __m512d magnitude = _mm512_castsi512_pd(
            _mm512_and_si512(_mm512_castpd_si512(_mm512_loadu_pd(angles + n)), magnitude_bits));
        reducible = static_cast<__mmask8>(reducible & _mm512_cmp_pd_mask(magnitude, largest, _CMP_LT_OQ));
    }
    return reducible == ALL;
}

// Whole groups of eights from angle 0 on; answers where they end.
VELKORA_AVX512_TARGET inline int sine_groups(const double* angles, double* out, int count)
{
    constexpr int group_angles = LANES * GROUP;
    int n = 0;
    for (; n + group_angles <= count; n += group_angles)
    {
        if (all_reducible(angles + n, group_angles))
            sine_eights<GROUP>(angles + n, out + n);
        else
            for (int m = n; m < n + group_angles; ++m)
                out[m] = vector_sine::sine(angles[m]);
    }
    for (; n + LANES <= count; n += LANES)
    {
        if (all_reducible(angles + n, LANES))
            sine_eights<1>(angles + n, out + n);
        else
            for (int m = n; m < n + LANES; ++m)
                out[m] = vector_sine::sine(angles[m]);
    }
    return n;
}
}  // namespace avx512
#endif

// out[n] = vector_sine::sine(angles[n]) for n = 0 .. count - 1.
inline void sines(const double* angles, double* out, int count)
{
    int n = 0;
#if VELKORA_SIMD_HAS_AVX512
    if (simd::avx512_lanes())
        n = avx512::sine_groups(angles, out, count);
#endif
#if VELKORA_SIMD_HAS_AVX2
    if (simd::avx2_lanes())
        n += wide::sine_groups(angles + n, out + n, count - n);
#endif
#if VELKORA_SIMD_HAS_SSE2
    n = detail::sine_groups<detail::GROUP>(angles, out, n, count);
    n = detail::sine_groups<detail::SMALL_GROUP>(angles, out, n, count);
#endif
    for (; n < count; ++n)
        out[n] = vector_sine::sine(angles[n]);
}

// The scalar path: the same bits one angle at a time.
inline void scalar_sines(const double* angles, double* out, int count)
{
    for (int n = 0; n < count; ++n)
        out[n] = vector_sine::sine(angles[n]);
}
}  // namespace velkora::blit_sines
