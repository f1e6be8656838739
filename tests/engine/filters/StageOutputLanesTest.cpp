// The stage output and the filter mix across lanes against their sample loops:
// the same bits with and without drive, with moving pans and levels, bad
// samples, signed zeros and block lengths that leave a tail.

#include "filters/StageOutputLanes.h"
#include "filters/StageOutputWideLanes.h"

#include "ReferenceStageOutput.h"

#include "BitComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int SAMPLES = 6000;
// One round is 842 samples. Seven rounds make 5894, and the remaining 106 split into 1, 7, 64 and
// a 255 cut down to 34. The odd sizes leave tails at any lane width above one.
constexpr std::array<int, 6> BLOCK_PATTERN{1, 7, 64, 255, 512, 3};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// Holds both signs of zero and of infinity, and -3e-39, which lies below the smallest normal
// float.
constexpr std::array<float, 8> ODD_VALUES{NaN, INF, -INF, 0.0f, -0.0f, 1e-9f, -3e-39f, 40.0f};

// One set of signals serves both the stage output and the filter mix; the mix leaves output and
// pan unused, the stage output leaves bypass unused.
struct Inputs
{
    std::array<std::vector<float>, 3> lanes;
    std::vector<float> output, distortion, pan, bypass;
};

// Tones beyond unity, bad and tiny samples sprinkled in; drive off for the
// first third, then moving, then on every other sample; the pan still, moving,
// once NaN and a while on signed zeros.
Inputs inputs()
{
    // Built from formulas without random numbers, so a reported index names the same sample on the
    // next run.
    Inputs in;
    const auto n = static_cast<std::size_t>(SAMPLES);
    for (std::size_t lane = 0; lane < in.lanes.size(); ++lane)
    {
        in.lanes[lane].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            in.lanes[lane][i] = static_cast<float>(1.4 * std::sin(0.01 * static_cast<double>((lane + 1) * i)));
        // Lane 0 gets its odd values at 0, 613, 1226 and so on, lane 1 97 samples later and lane 2
        // 194 later. No two lanes have one at the same index, so each odd value meets ordinary
        // tones in the other lanes.
        for (std::size_t k = 0; k < ODD_VALUES.size(); ++k)
            in.lanes[lane][(k * 613 + lane * 97) % n] = ODD_VALUES[k];
    }
    in.output.resize(n);
    // resize fills with zeros, and the loop below relies on that: it writes no distortion before
    // sample 2000.
    in.distortion.resize(n);
    in.pan.resize(n);
    in.bypass.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / SAMPLES;
        in.output[i] = i < n / 2 ? 1.0f : static_cast<float>(0.5 + 0.5 * std::sin(40.0 * t));
        if (i >= n / 3)
            in.distortion[i] = i < 2 * n / 3 ? static_cast<float>(0.5 + 0.5 * std::sin(30.0 * t))
                                             : (i % 2 == 0 ? 0.0f : 0.7f);
        in.pan[i] = i < n / 4 ? 0.3f : static_cast<float>(std::sin(20.0 * t));
        // Switches every 500 samples, so the mix runs with its drive term both on and forced to
        // zero.
        in.bypass[i] = i % 1000 < 500 ? 1.0f : 0.0f;
    }
    // Sample 3000 is the NaN; the signed zeros follow from 3001 to 3039.
    in.pan[n / 2] = NaN;
    // Signed zeros, which the pan cache takes for one position.
    for (std::size_t i = n / 2 + 1; i < n / 2 + 40; ++i)
        in.pan[i] = i % 3 == 0 ? -0.0f : 0.0f;
    return in;
}

template <typename Run> void for_blocks(Run run)
{
    std::size_t next = 0;
    for (int done = 0; done < SAMPLES;)
    {
        // The last block is cut to what is left, so the blocks cover SAMPLES exactly.
        const int count = std::min(BLOCK_PATTERN[next], SAMPLES - done);
        next = (next + 1) % BLOCK_PATTERN.size();
        run(done, count);
        done += count;
    }
}

void expect_same_bits(const std::vector<float>& expected, const std::vector<float>& actual, const std::string& what)
{
    // A negative index means no difference was found.
    const long at = first_difference(expected, actual);
    if (at < 0)
        return;
    const auto i = static_cast<std::size_t>(at);
    // Streams print six significant digits by default, so two values that differ only in their
    // last bits can look alike in this message.
    ADD_FAILURE() << what << " differs first at " << i << ": " << expected[i] << " vs " << actual[i];
}

// Path: StageOutputLanes<L> or StageOutputWideLanes.
template <typename Path> void expect_stage_output_bits(const char* path)
{
    const Inputs in = inputs();
    for (const bool single : {false, true})
    {
        const auto n = static_cast<std::size_t>(SAMPLES);
        std::vector<float> left(n), right(n), expected_left(n), expected_right(n);
        // Both versions run on the same block inside one callback, so their block boundaries
        // match. That matters because the reference starts a new pan cache with each call.
        for_blocks(
            [&](int offset, int count)
            {
                ReferenceStageOutput::write_stage_output(
                    single, in.lanes[0].data() + offset, in.lanes[1].data() + offset, in.lanes[2].data() + offset,
                    in.output.data() + offset, in.distortion.data() + offset, in.pan.data() + offset,
                    expected_left.data() + offset, expected_right.data() + offset, count);
                StageOutputSignals signals;
                for (std::size_t lane = 0; lane < signals.lanes.size(); ++lane)
                    signals.lanes[lane] = in.lanes[lane].data() + offset;
                // With a count of 1 the other two lane pointers are still set, which mirrors the
                // reference call: it also receives all three lanes and reads only the first.
                signals.lane_count = single ? 1 : StageOutputSignals::MAX_LANES;
                signals.output = in.output.data() + offset;
                signals.distortion = in.distortion.data() + offset;
                signals.pan = in.pan.data() + offset;
                signals.left = left.data() + offset;
                signals.right = right.data() + offset;
                Path::write_stage_output(signals, count);
            });
        const std::string what = std::string(path) + (single ? ", one lane" : ", three lanes");
        expect_same_bits(expected_left, left, what + ", left");
        expect_same_bits(expected_right, right, what + ", right");
    }

    const auto n = static_cast<std::size_t>(SAMPLES);
    std::vector<float> mix(n), expected_mix(n);
    // The mix takes three lanes in either case, so it runs once, outside the loop over single.
    for_blocks(
        [&](int offset, int count)
        {
            ReferenceStageOutput::write_filter_mix(in.lanes[0].data() + offset, in.lanes[1].data() + offset,
                                                   in.lanes[2].data() + offset, in.bypass.data() + offset,
                                                   in.distortion.data() + offset, expected_mix.data() + offset, count);
            Path::write_filter_mix(
                {in.lanes[0].data() + offset, in.lanes[1].data() + offset, in.lanes[2].data() + offset},
                in.bypass.data() + offset, in.distortion.data() + offset, mix.data() + offset, count);
        });
    expect_same_bits(expected_mix, mix, std::string(path) + ", filter mix");
}
}  // namespace

TEST(StageOutputLanes, ScalarLanesGiveTheBitsOfTheSampleLoops)
{
    // The scalar test needs no processor feature, so it runs on any build, including those where
    // the vector tests below are compiled out.
    expect_stage_output_bits<StageOutputLanes<simd::ScalarLanes>>("scalar lanes");
}

#if VELKORA_SIMD_HAS_SSE2
TEST(StageOutputLanes, VectorLanesGiveTheBitsOfTheSampleLoops)
{
    expect_stage_output_bits<StageOutputLanes<simd::Sse2Lanes>>("SSE2 lanes");
}
#endif

#if VELKORA_SIMD_HAS_AVX2
TEST(StageOutputLanes, WideLanesGiveTheBitsOfTheSampleLoops)
{
    // Being compiled in does not mean the processor can run it. GTEST_SKIP returns from the test,
    // so nothing below executes.
    if (!simd::avx2_supported())
        GTEST_SKIP() << "no 256-bit lanes on this processor";
    // With 512-bit lanes where the processor has them, then without.
    expect_stage_output_bits<StageOutputWideLanes>("widest lanes");
    // The switch outlives this test. The destructor turns 512-bit lanes back on however the scope
    // is left, so later tests in the process are not narrowed.
    struct WidestLanesRestored
    {
        ~WidestLanesRestored() { simd::allow_avx512_lanes(true); }
    } restored;
    // Must come after the first run and after restored exists, or the first run would lose its
    // widest lanes or the setting might not be put back.
    simd::allow_avx512_lanes(false);
    expect_stage_output_bits<StageOutputWideLanes>("AVX2 lanes");
}
#endif
}  // namespace velkora::test
