#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELKORA_VECTOR_SINE_SSE2 1
#endif

// Double sines four at a time for the oscillators' impulse trains. The angle
// is reduced by quarter turns against pi / 4 in three parts, then a Taylor
// polynomial of the sine or the cosine runs on the remainder. The vector path
// and the scalar path do the same operations in the same order, so they give
// the same bits; both stay within a few units in the last place of std::sin.
namespace velkora::vector_sine
{
namespace detail
{
// Beyond this the quarter-turn count no longer fits the exact product with
// the first part of pi / 4; such angles, and non-finite ones, take std::sin.
constexpr double LARGEST_REDUCED_ANGLE = 134217728.0;  // 2^27
constexpr double FOUR_OVER_PI = 1.2732395447351628;
// pi / 4 = QUARTER_PI_HIGH + QUARTER_PI_MIDDLE + QUARTER_PI_LOW to about 1e-31;
// the first two parts hold 24 significant bits each.
constexpr double QUARTER_PI_HIGH = 0.7853981256484985;
constexpr double QUARTER_PI_MIDDLE = 3.774894707930798e-08;
constexpr double QUARTER_PI_LOW = 2.6951514290790595e-15;
// Taylor terms in z^2 beyond the first: the sine to z^15, the cosine to z^16,
// both below half a unit in the last place on |z| <= pi / 4.
constexpr double SINE_TERMS[7] = {-1.0 / 6.0,           1.0 / 120.0,          -1.0 / 5040.0,           1.0 / 362880.0,
                                  -1.0 / 39916800.0,    1.0 / 6227020800.0,   -1.0 / 1307674368000.0};
constexpr double COSINE_TERMS[7] = {1.0 / 24.0,            -1.0 / 720.0,          1.0 / 40320.0,
                                    -1.0 / 3628800.0,      1.0 / 479001600.0,     -1.0 / 87178291200.0,
                                    1.0 / 20922789888000.0};
constexpr double HALF = 0.5;

// Horner's rule written out: the compiler keeps every term in a register.
template <typename Value, typename Add, typename Multiply, typename Constant>
Value horner(const double (&terms)[7], Value zz, Add add, Multiply multiply, Constant constant)
{
    Value sum = constant(terms[6]);
    sum = add(constant(terms[5]), multiply(zz, sum));
    sum = add(constant(terms[4]), multiply(zz, sum));
    sum = add(constant(terms[3]), multiply(zz, sum));
    sum = add(constant(terms[2]), multiply(zz, sum));
    sum = add(constant(terms[1]), multiply(zz, sum));
    return add(constant(terms[0]), multiply(zz, sum));
}

inline double horner(const double (&terms)[7], double zz)
{
    return horner(
        terms, zz, [](double a, double b) { return a + b; }, [](double a, double b) { return a * b; },
        [](double a) { return a; });
}

inline double sine_polynomial(double z, double zz) { return z + z * zz * horner(SINE_TERMS, zz); }

inline double cosine_polynomial(double zz) { return (1.0 - HALF * zz) + zz * zz * horner(COSINE_TERMS, zz); }

inline bool is_reducible(double angle) { return std::fabs(angle) < LARGEST_REDUCED_ANGLE; }
}  // namespace detail

inline double sine(double angle)
{
    using namespace detail;
    if (!is_reducible(angle))
        return std::sin(angle);
    const double x = std::fabs(angle);
    // An even count of eighth turns: the remainder lies within +-pi / 4.
    const int octant = (static_cast<int>(x * FOUR_OVER_PI) + 1) & ~1;
    const auto y = static_cast<double>(octant);
    const double z = ((x - y * QUARTER_PI_HIGH) - y * QUARTER_PI_MIDDLE) - y * QUARTER_PI_LOW;
    const double zz = z * z;
    const double value = (octant & 2) != 0 ? cosine_polynomial(zz) : sine_polynomial(z, zz);
    const bool negative = std::signbit(angle) != ((octant & 4) != 0);
    return negative ? -value : value;
}

#if VELKORA_VECTOR_SINE_SSE2
namespace detail
{
inline __m128d sine_pair(__m128d angle)
{
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    const __m128d x = _mm_andnot_pd(sign_bit, angle);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i two = _mm_set1_epi32(2);
    const __m128i four = _mm_set1_epi32(4);
    const __m128i octant = _mm_andnot_si128(one, _mm_add_epi32(_mm_cvttpd_epi32(_mm_mul_pd(x, _mm_set1_pd(FOUR_OVER_PI))), one));
    const __m128d y = _mm_cvtepi32_pd(octant);
    const __m128d z = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(y, _mm_set1_pd(QUARTER_PI_HIGH))),
                                            _mm_mul_pd(y, _mm_set1_pd(QUARTER_PI_MIDDLE))),
                                 _mm_mul_pd(y, _mm_set1_pd(QUARTER_PI_LOW)));
    const __m128d zz = _mm_mul_pd(z, z);

    const auto add = [](__m128d a, __m128d b) { return _mm_add_pd(a, b); };
    const auto multiply = [](__m128d a, __m128d b) { return _mm_mul_pd(a, b); };
    const auto constant = [](double a) { return _mm_set1_pd(a); };
    const __m128d sine_sum = horner(SINE_TERMS, zz, add, multiply, constant);
    const __m128d cosine_sum = horner(COSINE_TERMS, zz, add, multiply, constant);
    const __m128d sine_value = _mm_add_pd(z, _mm_mul_pd(_mm_mul_pd(z, zz), sine_sum));
    const __m128d cosine_value = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(HALF), zz)),
                                            _mm_mul_pd(_mm_mul_pd(zz, zz), cosine_sum));

    // The two counts sit in the low 32-bit elements; widen each to a 64-bit mask.
    const __m128i wide = _mm_shuffle_epi32(octant, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128d use_cosine = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(wide, two), two));
    const __m128d flip = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(wide, four), four));
    const __m128d value = _mm_or_pd(_mm_and_pd(use_cosine, cosine_value), _mm_andnot_pd(use_cosine, sine_value));
    const __m128d sign = _mm_xor_pd(_mm_and_pd(sign_bit, angle), _mm_and_pd(sign_bit, flip));
    return _mm_xor_pd(value, sign);
}
}  // namespace detail
#endif

// out[n] = sine(angles[n]) for n = 0..3.
inline void sine4(const double* angles, double* out)
{
#if VELKORA_VECTOR_SINE_SSE2
    if (detail::is_reducible(angles[0]) && detail::is_reducible(angles[1]) && detail::is_reducible(angles[2])
        && detail::is_reducible(angles[3]))
    {
        _mm_storeu_pd(out, detail::sine_pair(_mm_loadu_pd(angles)));
        _mm_storeu_pd(out + 2, detail::sine_pair(_mm_loadu_pd(angles + 2)));
        return;
    }
#endif
    for (int n = 0; n < 4; ++n)
        out[n] = sine(angles[n]);
}
}  // namespace velkora::vector_sine
