// The oscillators' sine stays within a few units in the last place of the
// library's sine, including the impulse trains' divisors near the multiples
// of pi. (Its vector lanes are held to its bits in the oscillators' tests.)

#include "common/VectorSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace velkora
{
namespace
{
using vector_sine::sine;

std::uint64_t bits(double value)
{
    std::uint64_t out = 0;
    std::memcpy(&out, &value, sizeof(out));
    return out;
}

// Angles as the oscillators make them: phases of a few turns, the harmonics'
// multiples of them, the neighbourhood of every multiple of pi up to far out,
// and the awkward values.
std::vector<double> test_angles()
{
    std::vector<double> angles{0.0,
                               -0.0,
                               1e-300,
                               -1e-300,
                               std::numeric_limits<double>::denorm_min(),
                               1e-9,
                               0.7853981633974483,
                               -0.7853981633974483,
                               1.5707963267948966,
                               3.141592653589793,
                               -3.141592653589793,
                               1e6,
                               -1e6,
                               134217727.0,
                               134217728.0,
                               1e12,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> phase(-3.0 * M_PI, 3.0 * M_PI);
    std::uniform_real_distribution<double> harmonics(1.0, 12001.0);
    for (int n = 0; n < 200000; ++n)
    {
        const double a = phase(random);
        angles.push_back(a);
        angles.push_back(std::floor(harmonics(random)) * a);
    }
    for (int multiple = -4000; multiple <= 4000; ++multiple)
    {
        const double at = multiple * M_PI;
        for (const double offset : {0.0, 1e-15, -1e-15, 1e-12, 1e-8, -1e-5})
            angles.push_back(at + offset);
        angles.push_back(std::nextafter(at, 0.0));
        angles.push_back(std::nextafter(at, 1e300));
    }
    return angles;
}

TEST(VectorSine, StaysWithinAFewUnitsInTheLastPlaceOfTheLibrarySine)
{
    // The reduction carries pi / 4 to about 1e-31, so far from 0 the absolute
    // error grows only with the angle's own rounding of the quarter turns.
    constexpr double ULPS = 4.0;
    constexpr double ABSOLUTE_FLOOR = 1e-18;
    double worst_ulps = 0.0;
    for (const double angle : test_angles())
    {
        const double expected = std::sin(angle);
        const double got = sine(angle);
        if (!std::isfinite(angle))
        {
            EXPECT_TRUE(std::isnan(got)) << angle;
            continue;
        }
        const double ulp = std::nextafter(std::fabs(expected), 2.0) - std::fabs(expected);
        const double error = std::fabs(got - expected);
        ASSERT_LE(error, ULPS * ulp + ABSOLUTE_FLOOR) << "angle " << angle << " sine " << expected;
        if (std::fabs(expected) > 1e-3)
            worst_ulps = std::max(worst_ulps, error / ulp);
    }
    RecordProperty("worst_ulps", std::to_string(worst_ulps));
    EXPECT_LE(worst_ulps, ULPS);
}

TEST(VectorSine, KeepsTheSignOfZeroAndOddSymmetry)
{
    EXPECT_EQ(bits(sine(0.0)), bits(0.0));
    EXPECT_EQ(bits(sine(-0.0)), bits(-0.0));
    for (const double angle : {0.1, 1.0, 2.5, 4.0, 100.0, 12345.678})
        EXPECT_EQ(bits(sine(-angle)), bits(-sine(angle))) << angle;
}
}  // namespace
}  // namespace velkora
