#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELKORA_SIMD_HAS_SSE2 1
#else
#define VELKORA_SIMD_HAS_SSE2 0
#endif

// For the per-sample steps of a lane kernel, whose state must stay in registers.
#if defined(__GNUC__)
#define VELKORA_LANES_INLINE [[gnu::always_inline]] inline
#else
#define VELKORA_LANES_INLINE inline
#endif

// The same for the lambdas of a sample loop.
#if defined(__GNUC__)
#define VELKORA_LANES_LAMBDA __attribute__((always_inline))
#else
#define VELKORA_LANES_LAMBDA
#endif

// Turns a short loop over groups of lanes into straight code, so that the
// groups' vectors stay in registers and their chains interleave.
#define VELKORA_LANES_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VELKORA_LANES_UNROLL(n) VELKORA_LANES_PRAGMA(unroll n)
#elif defined(__GNUC__)
#define VELKORA_LANES_UNROLL(n) VELKORA_LANES_PRAGMA(GCC unroll n)
#else
#define VELKORA_LANES_UNROLL(n)
#endif

namespace velkora
{
// Four float lanes for kernels that must give the same bits on every path:
// each operation is the single IEEE operation of the scalar code, lane by lane,
// and nothing is fused or reordered. Kernels are templates over a lane set
// (ScalarLanes or Sse2Lanes, the same interface) so that a test can run both;
// DefaultLanes is what the engine uses.
//
// The ISO mode of the build (-std=c++20) keeps GCC from fusing a * b + c even
// where the target has FMA; a GNU-mode or -ffp-contract=fast build could fuse
// differently in the two paths and in the code they must match.
namespace simd
{
inline constexpr int WIDTH = 4;

namespace scalar
{
struct Floats
{
    float v[WIDTH];
};
// All bits set in a lane that holds, as the vector compares give.
struct Mask
{
    std::uint32_t v[WIDTH];
};
struct Ints
{
    std::int32_t v[WIDTH];
};

inline constexpr std::uint32_t ALL_BITS = ~0u;

template <typename Op> VELKORA_LANES_INLINE Floats each(Floats a, Floats b, Op op)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = op(a.v[i], b.v[i]);
    return out;
}
template <typename Op> VELKORA_LANES_INLINE Mask compare(Floats a, Floats b, Op op)
{
    Mask out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = op(a.v[i], b.v[i]) ? ALL_BITS : 0u;
    return out;
}
template <typename Op> VELKORA_LANES_INLINE Mask combine(Mask a, Mask b, Op op)
{
    Mask out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = op(a.v[i], b.v[i]);
    return out;
}

VELKORA_LANES_INLINE Floats operator+(Floats a, Floats b)
{
    return each(a, b,
                [](float x, float y)
                {
                    return x + y;
                });
}
VELKORA_LANES_INLINE Floats operator-(Floats a, Floats b)
{
    return each(a, b,
                [](float x, float y)
                {
                    return x - y;
                });
}
VELKORA_LANES_INLINE Floats operator*(Floats a, Floats b)
{
    return each(a, b,
                [](float x, float y)
                {
                    return x * y;
                });
}
VELKORA_LANES_INLINE Floats operator/(Floats a, Floats b)
{
    return each(a, b,
                [](float x, float y)
                {
                    return x / y;
                });
}
VELKORA_LANES_INLINE Mask operator<(Floats a, Floats b)
{
    return compare(a, b,
                   [](float x, float y)
                   {
                       return x < y;
                   });
}
VELKORA_LANES_INLINE Mask operator>(Floats a, Floats b)
{
    return compare(a, b,
                   [](float x, float y)
                   {
                       return x > y;
                   });
}
VELKORA_LANES_INLINE Mask operator<=(Floats a, Floats b)
{
    return compare(a, b,
                   [](float x, float y)
                   {
                       return x <= y;
                   });
}
VELKORA_LANES_INLINE Mask operator>=(Floats a, Floats b)
{
    return compare(a, b,
                   [](float x, float y)
                   {
                       return x >= y;
                   });
}
VELKORA_LANES_INLINE Mask operator==(Floats a, Floats b)
{
    return compare(a, b,
                   [](float x, float y)
                   {
                       return x == y;
                   });
}

VELKORA_LANES_INLINE Mask operator&(Mask a, Mask b)
{
    return combine(a, b,
                   [](std::uint32_t x, std::uint32_t y)
                   {
                       return x & y;
                   });
}
VELKORA_LANES_INLINE Mask operator|(Mask a, Mask b)
{
    return combine(a, b,
                   [](std::uint32_t x, std::uint32_t y)
                   {
                       return x | y;
                   });
}
VELKORA_LANES_INLINE Mask operator~(Mask a)
{
    return combine(a, a,
                   [](std::uint32_t x, std::uint32_t)
                   {
                       return ~x;
                   });
}

// The sign bit flipped, as unary minus does, NaN included.
VELKORA_LANES_INLINE Floats operator-(Floats a)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = -a.v[i];
    return out;
}
// std::copysign(0.0f, a): a zero with a's sign.
VELKORA_LANES_INLINE Floats signed_zero(Floats a)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = std::copysign(0.0f, a.v[i]);
    return out;
}
// The sign bit cleared, as std::abs does, NaN included.
VELKORA_LANES_INLINE Floats abs(Floats a)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = std::fabs(a.v[i]);
    return out;
}
VELKORA_LANES_INLINE Floats select(Mask m, Floats a, Floats b)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = std::bit_cast<float>((std::bit_cast<std::uint32_t>(a.v[i]) & m.v[i])
                                        | (std::bit_cast<std::uint32_t>(b.v[i]) & ~m.v[i]));
    return out;
}
// Zero (+0) where m holds, a elsewhere.
VELKORA_LANES_INLINE Floats zero_where(Mask m, Floats a)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a.v[i]) & ~m.v[i]);
    return out;
}
// One bit per lane, lane 0 lowest.
VELKORA_LANES_INLINE int bits(Mask m)
{
    int out = 0;
    for (int i = 0; i < WIDTH; ++i)
        out |= static_cast<int>(m.v[i] & 1u) << i;
    return out;
}

// Counts up where m holds (wrapping like the scalar int), restarts at zero elsewhere.
VELKORA_LANES_INLINE Ints count_where(Mask m, Ints counter)
{
    Ints out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = static_cast<std::int32_t>((static_cast<std::uint32_t>(counter.v[i]) + 1u) & m.v[i]);
    return out;
}
// Adds n to every lane, wrapping like the scalar int.
VELKORA_LANES_INLINE Ints add(Ints a, std::int32_t n)
{
    Ints out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.v[i]) + static_cast<std::uint32_t>(n));
    return out;
}
// Whether every lane holds the same bits in both.
VELKORA_LANES_INLINE bool same_bits(Floats a, Floats b)
{
    for (int i = 0; i < WIDTH; ++i)
        if (std::bit_cast<std::uint32_t>(a.v[i]) != std::bit_cast<std::uint32_t>(b.v[i]))
            return false;
    return true;
}
VELKORA_LANES_INLINE Ints zero_where(Mask m, Ints a)
{
    Ints out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.v[i]) & ~m.v[i]);
    return out;
}
VELKORA_LANES_INLINE Mask greater(Ints a, std::int32_t limit)
{
    Mask out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = a.v[i] > limit ? ALL_BITS : 0u;
    return out;
}
}  // namespace scalar

struct ScalarLanes
{
    using Floats = scalar::Floats;
    using Mask = scalar::Mask;
    using Ints = scalar::Ints;

    static Floats broadcast(float x) { return {{x, x, x, x}}; }
    static Floats set(float a, float b, float c, float d) { return {{a, b, c, d}}; }
    static Floats load(const float* in) { return {{in[0], in[1], in[2], in[3]}}; }
    static Ints zeros() { return {{0, 0, 0, 0}}; }
    static void store(float* out, Floats a)
    {
        for (int i = 0; i < WIDTH; ++i)
            out[i] = a.v[i];
    }
};

#if VELKORA_SIMD_HAS_SSE2
namespace sse2
{
struct Floats
{
    __m128 v;
};
struct Mask
{
    __m128 v;
};
struct Ints
{
    __m128i v;
};

inline Floats operator+(Floats a, Floats b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline Floats operator-(Floats a, Floats b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline Floats operator*(Floats a, Floats b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline Floats operator/(Floats a, Floats b)
{
    return {_mm_div_ps(a.v, b.v)};
}
// Ordered comparisons: false where either side is NaN, as in C++.
inline Mask operator<(Floats a, Floats b)
{
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline Mask operator>(Floats a, Floats b)
{
    return {_mm_cmpgt_ps(a.v, b.v)};
}
inline Mask operator<=(Floats a, Floats b)
{
    return {_mm_cmple_ps(a.v, b.v)};
}
inline Mask operator>=(Floats a, Floats b)
{
    return {_mm_cmpge_ps(a.v, b.v)};
}
inline Mask operator==(Floats a, Floats b)
{
    return {_mm_cmpeq_ps(a.v, b.v)};
}

inline Mask operator&(Mask a, Mask b)
{
    return {_mm_and_ps(a.v, b.v)};
}
inline Mask operator|(Mask a, Mask b)
{
    return {_mm_or_ps(a.v, b.v)};
}
inline Mask operator~(Mask a)
{
    return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))};
}

inline Floats operator-(Floats a)
{
    return {_mm_xor_ps(_mm_set1_ps(-0.0f), a.v)};
}
inline Floats signed_zero(Floats a)
{
    return {_mm_and_ps(_mm_set1_ps(-0.0f), a.v)};
}
inline Floats abs(Floats a)
{
    return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
inline Floats select(Mask m, Floats a, Floats b)
{
    return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))};
}
inline Floats zero_where(Mask m, Floats a)
{
    return {_mm_andnot_ps(m.v, a.v)};
}
inline int bits(Mask m)
{
    return _mm_movemask_ps(m.v);
}

inline Ints count_where(Mask m, Ints counter)
{
    const __m128i next = _mm_sub_epi32(counter.v, _mm_set1_epi32(-1));
    return {_mm_and_si128(_mm_castps_si128(m.v), next)};
}
inline Ints zero_where(Mask m, Ints a)
{
    return {_mm_andnot_si128(_mm_castps_si128(m.v), a.v)};
}
inline Ints add(Ints a, std::int32_t n)
{
    return {_mm_add_epi32(a.v, _mm_set1_epi32(n))};
}
inline bool same_bits(Floats a, Floats b)
{
    constexpr int ALL_BYTES = 0xFFFF;
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v))) == ALL_BYTES;
}
inline Mask greater(Ints a, std::int32_t limit)
{
    return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, _mm_set1_epi32(limit)))};
}
}  // namespace sse2

struct Sse2Lanes
{
    using Floats = sse2::Floats;
    using Mask = sse2::Mask;
    using Ints = sse2::Ints;

    static Floats broadcast(float x) { return {_mm_set1_ps(x)}; }
    static Floats set(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    static Floats load(const float* in) { return {_mm_loadu_ps(in)}; }
    static Ints zeros() { return {_mm_setzero_si128()}; }
    static void store(float* out, Floats a) { _mm_storeu_ps(out, a.v); }
};
#endif

#if VELKORA_SIMD_HAS_SSE2 && !defined(VELKORA_SIMD_SCALAR)
using DefaultLanes = Sse2Lanes;
#else
using DefaultLanes = ScalarLanes;
#endif
}  // namespace simd
}  // namespace velkora

namespace velkora::simd
{
// Whole-lane integer loads and stores, for kernels whose counters live
// outside the lanes between blocks.
template <typename Lanes> struct IntLanes;

template <> struct IntLanes<ScalarLanes>
{
    static ScalarLanes::Ints load(const std::int32_t* in) { return {{in[0], in[1], in[2], in[3]}}; }
    static void store(std::int32_t* out, ScalarLanes::Ints a)
    {
        for (int i = 0; i < WIDTH; ++i)
            out[i] = a.v[i];
    }
};

#if VELKORA_SIMD_HAS_SSE2
template <> struct IntLanes<Sse2Lanes>
{
    static Sse2Lanes::Ints load(const std::int32_t* in)
    {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))};
    }
    static void store(std::int32_t* out, Sse2Lanes::Ints a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.v); }
};
#endif
}  // namespace velkora::simd

// Conversions between float and int lanes: for index arithmetic on values
// already known to lie within the int range.
namespace velkora::simd
{
namespace scalar
{
// Rounds towards zero, as static_cast<int> does.
VELKORA_LANES_INLINE Ints truncate(Floats a)
{
    Ints out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = static_cast<std::int32_t>(a.v[i]);
    return out;
}
VELKORA_LANES_INLINE Floats to_floats(Ints a)
{
    Floats out;
    for (int i = 0; i < WIDTH; ++i)
        out.v[i] = static_cast<float>(a.v[i]);
    return out;
}
}  // namespace scalar

#if VELKORA_SIMD_HAS_SSE2
namespace sse2
{
inline Ints truncate(Floats a)
{
    return {_mm_cvttps_epi32(a.v)};
}
inline Floats to_floats(Ints a)
{
    return {_mm_cvtepi32_ps(a.v)};
}
}  // namespace sse2
#endif
}  // namespace velkora::simd

namespace velkora::simd
{
// Four rows of four lanes turned into four columns.
template <typename Lanes>
VELKORA_LANES_INLINE void transpose(typename Lanes::Floats& a, typename Lanes::Floats& b, typename Lanes::Floats& c,
                                    typename Lanes::Floats& d)
{
    alignas(16) float rows[WIDTH][WIDTH];
    Lanes::store(rows[0], a);
    Lanes::store(rows[1], b);
    Lanes::store(rows[2], c);
    Lanes::store(rows[3], d);
    a = Lanes::set(rows[0][0], rows[1][0], rows[2][0], rows[3][0]);
    b = Lanes::set(rows[0][1], rows[1][1], rows[2][1], rows[3][1]);
    c = Lanes::set(rows[0][2], rows[1][2], rows[2][2], rows[3][2]);
    d = Lanes::set(rows[0][3], rows[1][3], rows[2][3], rows[3][3]);
}

#if VELKORA_SIMD_HAS_SSE2
template <>
VELKORA_LANES_INLINE void transpose<Sse2Lanes>(Sse2Lanes::Floats& a, Sse2Lanes::Floats& b, Sse2Lanes::Floats& c,
                                               Sse2Lanes::Floats& d)
{
    _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v);
}
#endif
}  // namespace velkora::simd

namespace velkora::simd
{
// ((lane 0 + lane 1) + lane 2) + lane 3: a scalar loop's running sum over the lanes.
VELKORA_LANES_INLINE float sum_in_lane_order(scalar::Floats a)
{
    return ((a.v[0] + a.v[1]) + a.v[2]) + a.v[3];
}

#if VELKORA_SIMD_HAS_SSE2
inline float sum_in_lane_order(sse2::Floats a)
{
    const __m128 second = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 third = _mm_movehl_ps(a.v, a.v);
    const __m128 fourth = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(_mm_add_ss(a.v, second), third), fourth));
}
#endif
}  // namespace velkora::simd
