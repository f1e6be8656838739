#pragma once

#include <cmath>


// The double sine of the oscillators' impulse trains. The angle is reduced by
// quarter turns against pi / 4 in three parts, then a Taylor polynomial of the
// sine or the cosine runs on the remainder; it stays within a few units in the
// last place of std::sin. oscillators/BlitSines.h runs the same operations in
// vector lanes, with the same bits.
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

inline double horner(const double (&terms)[7], double zz)
{
    double sum = terms[6];
    for (int term = 5; term >= 0; --term)
        sum = terms[term] + zz * sum;
    return sum;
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
}  // namespace velkora::vector_sine
