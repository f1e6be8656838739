/*
 * Checks the LFO's output against its tempo-synced clock, its speed table, its wave shaping and
 * its lane widths. A fixture owns everything the LFO reads, and the tests steer it by setting
 * parameters and moving the clock position before asking for samples. Most tests render long
 * stretches and measure them by where the signal rises through the midpoint or how long it stays
 * near 0 and 1. The last one calls the LFO directly, because it needs the same block computed
 * repeatedly by different code paths and compared bit for bit.
 */
#include "modulators/LFO.h"
#include "common/CpuFeatures.h"

#include "data/LFOData.h"
#include "data/LookupTables.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"
#include "common/RuntimeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr int block = 512;
// An index into the speed table, not a length: at 120 bpm and 48 kHz it gives four beats of 24000
// samples, a cycle of 96000.
constexpr int one_bar = 6;

class Oscillator
{
public:
    explicit Oscillator(double rate, double bpm = 120.0)
    {
        notifyer.set_sample_rate(rate);
        notifyer.set_block_size(block);
        info.bpm = bpm;
        set(one_bar, 0.0f, 0.0f);
    }

    void set(int speed, float wave, float phase)
    {
        data.speed.set_value(static_cast<float>(speed));
        data.wave.set_value(wave);
        data.phase.set_value(phase);
        // A glide time of 0 puts the smoothed values at the new setting at once. render() does no
        // smoothing itself, so without these two calls it would not see the change.
        data.wave_smoothed.smooth_value(0.0f, block);
        data.phase_smoothed.smooth_value(0.0f, block);
    }

    // count samples from clock position clock, in stretches the way the voice
    // asks for them: the clock stays at the block start, start moves.
    std::vector<float> render(std::int64_t clock, int count)
    {
        std::vector<float> out(static_cast<std::size_t>(count));
        for (int done = 0; done < count; done += block)
        {
            info.arp_clock = clock + done;
            const int n = std::min(block, count - done);
            // For a full block this gives stretches of 170 and 342 samples. With a count of 1 the
            // split is 0, so the first call gets an empty stretch and the second writes the
            // sample.
            const int split = n / 3;
            lfo.process(out.data() + done, 0, split);
            lfo.process(out.data() + done + split, split, n - split);
        }
        return out;
    }

    // Declaration order matters: the later members are built with pointers or references to the
    // earlier ones, so the notifyer comes first and the LFO last.
    RuntimeNotifyer notifyer;
    SmoothManager manager{&notifyer};
    LFOData data{LFOData::LFO_PREFIX, 0, &manager, &notifyer};
    RuntimeInfo info;
    std::vector<float> sine = make_sine_table();
    LFO lfo{&notifyer, data, info, sine.data()};
};

// Returns the index of the first sample at or above 0.5 after one below it. A sine starting at
// exactly 0.5 has no sample before it, so its start is not counted.
std::vector<int> upward_crossings(const std::vector<float>& out)
{
    std::vector<int> crossings;
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.5f && out[i] >= 0.5f)
            crossings.push_back(static_cast<int>(i));
    return crossings;
}

// Share of the samples spent between the two plateaus of the square.
double edge_share(const std::vector<float>& out)
{
    const auto edges = std::count_if(out.begin(), out.end(), [](float v) { return v > 0.05f && v < 0.95f; });
    return static_cast<double>(edges) / static_cast<double>(out.size());
}
}  // namespace

TEST(LFOTest, OneBarAt120BpmAnd48kHzRepeatsEvery96000SamplesOfTheClock)
{
    Oscillator o(48000.0);
    // Crossings fall near 96000, 192000 and 288000; the extra 1000 samples bring the third one
    // inside the buffer.
    const auto out = o.render(0, 3 * 96000 + 1000);
    EXPECT_EQ(out.front(), 0.5f);
    const auto crossings = upward_crossings(out);
    ASSERT_GE(crossings.size(), 3u);
    for (std::size_t k = 1; k < crossings.size(); ++k)
        EXPECT_NEAR(crossings[k] - crossings[k - 1], 96000, 1);
    // A quarter cycle in: the top of the sine.
    EXPECT_NEAR(out[24000], 1.0f, 1e-6f);
    // A tolerance of 0 demands that the stored value equals the last rendered sample exactly.
    EXPECT_NEAR(o.lfo.get_last_value(), out.back(), 0.0f);
}

TEST(LFOTest, PhaseFollowsTheAbsoluteClockAndThePhaseOffset)
{
    Oscillator o(48000.0);
    const auto from_zero = o.render(0, 96000);
    // Starting at any position gives the same samples as running up to it.
    for (const std::int64_t position : {std::int64_t{1000}, std::int64_t{50000}, std::int64_t{96000 * 1000 + 1000}})
    {
        SCOPED_TRACE(position);
        const auto jumped = o.render(position, 2000);
        // The largest position is 1000 modulo 96000, so it must match the first case a thousand
        // cycles later. The highest index stays below 52000, inside the reference cycle.
        for (std::size_t i = 0; i < jumped.size(); i += 97)
            EXPECT_NEAR(jumped[i], from_zero[static_cast<std::size_t>(position % 96000) + i], 1e-3f);
    }
    // A quarter phase offset starts at the top.
    o.set(one_bar, 0.0f, 0.25f);
    EXPECT_NEAR(o.render(0, 1).front(), 1.0f, 1e-6f);
}

TEST(LFOTest, SpeedTableSetsTheCycleInBars)
{
    struct Case
    {
        int speed;
        double bars;
    };
    constexpr double rate = 48000.0;
    constexpr double samples_per_bar = 96000.0;
    for (const Case c : {Case{3, 4.0}, Case{7, 0.75}, Case{9, 1.0 / 3.0}, Case{16, 1.0 / 64.0}})
    {
        SCOPED_TRACE(c.speed);
        Oscillator o(rate);
        o.set(c.speed, 0.0f, 0.0f);
        const int period = static_cast<int>(std::lround(samples_per_bar * c.bars));
        // Two periods plus a margin hold two crossings. For speed 16 the period is 1500 samples,
        // so they fall near 1500 and 3000 of 4000.
        const auto crossings = upward_crossings(o.render(0, 2 * period + 1000));
        ASSERT_GE(crossings.size(), 2u);
        EXPECT_NEAR(crossings[1] - crossings[0], period, 1);
    }
}

TEST(LFOTest, FullWaveIsNearlySquareWithSteeperEdgesForSlowerSpeeds)
{
    Oscillator fast(48000.0);
    fast.set(one_bar, 1.0f, 0.0f);
    const auto one = fast.render(0, 96000);
    Oscillator slow(48000.0);
    slow.set(3, 1.0f, 0.0f);
    const auto four = slow.render(0, 4 * 96000);

    for (const auto* out : {&one, &four})
    {
        EXPECT_LT(edge_share(*out), 0.02);
        // Half the cycle on each plateau.
        const auto high = std::count_if(out->begin(), out->end(), [](float v) { return v >= 0.95f; });
        EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(out->size()), 0.5, 0.02);
    }
    // Both buffers hold exactly one cycle. Edges that merely stretched with the cycle would give
    // equal shares, so this passes only if they get steeper relative to it.
    EXPECT_LT(edge_share(four), 0.5 * edge_share(one));
}

TEST(LFOTest, OutputStaysWithinZeroAndOne)
{
    for (const double rate : {8000.0, 192000.0})
    {
        // Zero and negative tempos are included on purpose: they must still give finite values in
        // range.
        for (const double bpm : {0.0, -30.0, 20.0, 999.0})
        {
            for (int speed = 0; speed <= 16; speed += 4)
            {
                for (const float wave : {0.0f, 0.3f, 1.0f})
                {
                    Oscillator o(rate, bpm);
                    o.set(speed, wave, 0.7f);
                    const auto out = o.render(std::int64_t{1} << 40, 4096);
                    EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                                            [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }))
                        << "rate " << rate << " bpm " << bpm << " speed " << speed << " wave " << wave;
                }
            }
        }
    }
}
}  // namespace velkora::test

namespace velkora::test
{
// The block form shapes four samples at a time; every sample must still be
// what the single-sample form gives, with the wave standing or moving.
TEST(LFOTest, BlockSamplesMatchTheSingleSampleFormBitForBit)
{
    // 240 samples at 48 kHz, so the glide fits well inside the 512-sample block.
    constexpr float glide_ms = 5.0f;
    struct Case
    {
        float wave;  // -1: moving from 0 to 1
        int speed;
        std::int64_t clock;
    };
    // The last clock crosses 2^52 at its fourth sample, from where a double has no fractional bits
    // left.
    for (const Case c : {Case{0.0f, one_bar, 12345}, Case{0.3f, one_bar, 12345}, Case{1.0f, 16, 12345},
                         Case{-1.0f, one_bar, 12345}, Case{0.3f, 0, std::int64_t{1} << 40},
                         Case{1.0f, 13, (std::int64_t{1} << 52) - 3}})
    {
        const float wave = c.wave;
        Oscillator o(48000.0);
        o.set(c.speed, 0.0f, 0.25f);
        if (wave < 0.0f)
        {
            // Smoothed from 0 to 1 within the block, so spans mix zero and nonzero waves.
            o.data.wave.set_value(1.0f);
            o.data.wave_smoothed.smooth_value(glide_ms, block);
        }
        else
        {
            o.set(c.speed, wave, 0.25f);
        }
        o.info.arp_clock = c.clock;
        std::vector<float> out(block);
        // The block form in the widest lanes the machine has, then in the
        // 256-bit ones, then in the narrower ones.
        o.lfo.process(out.data(), 0, block);
        simd::allow_avx512_lanes(false);
        std::vector<float> wide(block);
        // The clock has not moved since the first call, so this renders the same 512 samples
        // again.
        o.lfo.process(wide.data(), 0, block);
        simd::allow_avx2_lanes(false);
        std::vector<float> narrow(block);
        o.lfo.process(narrow.data(), 0, block);
        // Restored before the first assertion, since a failing ASSERT leaves the test at once and
        // later tests would run with the lanes still switched off.
        simd::allow_avx2_lanes(true);
        simd::allow_avx512_lanes(true);
        // Compares bits rather than values, so even 0.0 against -0.0 counts as a difference.
        ASSERT_EQ(std::memcmp(out.data(), wide.data(), out.size() * sizeof(float)), 0)
            << "wave " << wave << " speed " << c.speed << " clock " << c.clock;
        ASSERT_EQ(std::memcmp(out.data(), narrow.data(), out.size() * sizeof(float)), 0)
            << "wave " << wave << " speed " << c.speed << " clock " << c.clock;
        for (int count = 1; count <= block; ++count)
        {
            // A stretch of count samples from 0 ends at sample count - 1, so the loop checks each
            // position in the block, whichever lane it fell in.
            o.lfo.process_last(0, count);
            const float single = o.lfo.get_last_value();
            ASSERT_EQ(std::memcmp(&single, &out[static_cast<std::size_t>(count - 1)], sizeof(float)), 0)
                << "wave " << wave << " speed " << c.speed << " clock " << c.clock << " sample " << count - 1;
        }
    }
}
}  // namespace velkora::test
