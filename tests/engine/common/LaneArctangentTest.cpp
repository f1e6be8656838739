// The lane arctangent gives the library's bits, on the vector and the scalar
// lanes alike: every 251st float bit pattern, plus the neighbourhood of each
// bound where the reduction changes.

#include "common/LaneArctangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace velkora
{
namespace
{
// Results are compared as bit patterns, since float equality would take -0.0 for 0.0; memcpy reads
// the bits without breaking the aliasing rules.
std::uint32_t bits_of(float value)
{
    std::uint32_t out = 0;
    std::memcpy(&out, &value, sizeof(out));
    return out;
}

float from_bits(std::uint32_t pattern)
{
    float out = 0.0f;
    std::memcpy(&out, &pattern, sizeof(out));
    return out;
}

std::vector<float> test_arguments()
{
    std::vector<float> arguments;
    constexpr std::uint64_t STRIDE = 251;
    // The counter is 64 bits wide because 2^32 does not fit in 32: a narrower one would wrap and
    // never end. The stride yields about 17.1 million patterns, among them subnormals and NaNs of
    // both signs.
    for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << 32); pattern += STRIDE)
        arguments.push_back(from_bits(static_cast<std::uint32_t>(pattern)));
    using Bounds = LaneArctangent<simd::ScalarLanes>;
    for (const float bound : {Bounds::TINY, Bounds::NO_REDUCTION_BELOW, Bounds::HALF_ANCHOR_BELOW,
                              Bounds::ONE_ANCHOR_BELOW, Bounds::THREE_HALVES_ANCHOR_BELOW, Bounds::LARGE, 1.0f, 0.5f,
                              1.5f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::infinity()})
    {
        float below = bound;
        float above = bound;
        // The first pass adds the bound itself, the other 63 its neighbours one float further out
        // on each side, with both signs. Once nextafter reaches zero or infinity it stays there
        // and merely repeats a value.
        for (int step = 0; step < 64; ++step)
        {
            for (const float value : {below, above})
            {
                arguments.push_back(value);
                arguments.push_back(-value);
            }
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
        }
    }
    // The check loads WIDTH floats at a time, so the list is padded to a whole number of loads;
    // otherwise the last one would read past the end.
    while (arguments.size() % simd::WIDTH != 0)
        arguments.push_back(0.0f);
    return arguments;
}

template <typename Lanes> void expect_library_bits(const std::vector<float>& arguments)
{
    alignas(16) float out[simd::WIDTH];
    for (std::size_t at = 0; at < arguments.size(); at += simd::WIDTH)
    {
        Lanes::store(out, LaneArctangent<Lanes>::atan(Lanes::load(&arguments[at])));
        for (std::size_t lane = 0; lane < simd::WIDTH; ++lane)
        {
            const float expected = std::atan(arguments[at + lane]);
            // A NaN equals nothing, itself included, and its payload is not compared, so being NaN
            // is enough. The ASSERTs leave this function at the first mismatch instead of
            // reporting up to millions.
            if (std::isnan(expected))
                ASSERT_TRUE(std::isnan(out[lane])) << arguments[at + lane];
            else
                ASSERT_EQ(bits_of(out[lane]), bits_of(expected))
                    << "argument " << arguments[at + lane] << " (bits 0x" << std::hex << bits_of(arguments[at + lane])
                    << ")";
        }
    }
}

TEST(LaneArctangent, ScalarLanesGiveTheLibrarysBits) { expect_library_bits<simd::ScalarLanes>(test_arguments()); }

#if VELKORA_SIMD_HAS_SSE2
TEST(LaneArctangent, VectorLanesGiveTheLibrarysBits) { expect_library_bits<simd::Sse2Lanes>(test_arguments()); }
#endif

// A NaN or a huge argument in one lane leaves the others' results as they are.
TEST(LaneArctangent, ALaneTakenByTheLibraryKeepsItsNeighbours)
{
    using Lanes = simd::DefaultLanes;
    // The ordinary values sit on either side of the two special ones, so a result spilling over in
    // either direction would show in lane 0 or lane 3.
    alignas(16) const float arguments[simd::WIDTH]{0.3f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -2.0f};
    alignas(16) float out[simd::WIDTH];
    Lanes::store(out, LaneArctangent<Lanes>::atan(Lanes::load(arguments)));
    EXPECT_EQ(bits_of(out[0]), bits_of(std::atan(0.3f)));
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(bits_of(out[2]), bits_of(std::atan(1e30f)));
    EXPECT_EQ(bits_of(out[3]), bits_of(std::atan(-2.0f)));
}
}  // namespace
}  // namespace velkora
