// The output stage measured on its output: the dry path, the echo times, the
// looper, the limiter and the chorus.

#include "OutputStageRig.h"

#include "oscillators/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora::test
{
namespace
{
// Index of the largest magnitude in [from, to).
std::size_t peak_index(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    const auto magnitude_less = [](float a, float b) { return std::abs(a) < std::abs(b); };
    return static_cast<std::size_t>(std::max_element(x.begin() + static_cast<long>(from),
                                                     x.begin() + static_cast<long>(to), magnitude_less)
                                    - x.begin());
}

// A short tone between two sample positions.
std::function<float(int, long)> burst(double rate, long from, long to, float amplitude)
{
    return [=](int, long n)
    {
        if (n < from || n >= to)
            return 0.0f;
        return amplitude * static_cast<float>(std::sin(6.283185307179586 * 500.0 * static_cast<double>(n) / rate));
    };
}
}  // namespace

// With the effect mix at 0 the output is the gained input times a constant,
// however loud the chorus, echo and reverb are set.
TEST_F(OutputStageRig, EffectMixZeroOutputsTheDryGainedSignal)
{
    for (bool stereo : {true, false})
    {
        synth_data->stereo.set_value(stereo ? 1.0f : 0.0f);
        synth_data->effect_bypass.set_value(0.0f);
        synth_data->delay.set_value(0.9f);
        synth_data->get_chr().modulation.set_value(1.0f);
        synth_data->get_verb().dry_wet.set_value(1.0f);
        const auto input = sine(330.0, 0.2f);
        const Recording out = run(48000, input);
        // Past the velocity glide, the gain is 2 × volume.
        const float gain = 2.0f * synth_data->volume.get_value();
        for (std::size_t i = 4800; i < out.left.size(); ++i)
        {
            const float dry = input(0, position - 48000 + static_cast<long>(i));
            const float expected = std::abs(dry) < qf_Delay::SILENCE_LEVEL ? 0.0f : gain * dry;
            ASSERT_NEAR(expected, out.left[i], 1e-3f)
                << "stereo " << stereo << " at " << i;
            ASSERT_EQ(out.right[i], out.left[i]) << "stereo " << stereo << " at " << i;
        }
    }
}

struct EchoCase
{
    int index;
    int delay;
    int heard_after;
};

// At 120 bpm and 48 kHz a bar is 96000 samples; the read position wraps at one
// bar, so the longest lengths sound like one bar. A tempo below 20 bpm keeps the timing.
TEST_F(OutputStageRig, EchoDelaysByItsNoteLengthOfTheBar)
{
    isolate_echo_and_looper();
    // The first block's tempo is taken at once, not glided to from the start-up timing.
    run(block, silence());
    EXPECT_EQ(stage->get_echo_delay(), 24000);
    synth_data->delay.set_value(0.5f);
    constexpr long impulse = 6000;
    for (const EchoCase& c : {EchoCase{11, 24000, 24000}, EchoCase{8, 6000, 6000}, EchoCase{19, 384000, 96000}})
    {
        synth_data->delay_reflexion.set_value(static_cast<float>(c.index));
        runtime_info.bpm = 120.0;
        // Let the delay glide to its new time, then silence the echo memory.
        synth_data->delay.set_value(0.0f);
        run(200000, silence());
        synth_data->delay.set_value(0.5f);
        EXPECT_EQ(stage->get_echo_delay(), c.delay) << c.index;

        runtime_info.bpm = 10.0;
        const long start = position;
        const Recording out = run(static_cast<int>(impulse) + c.heard_after + 2000,
                                  [&](int, long n) { return n == start + impulse ? 0.25f : 0.0f; });
        EXPECT_EQ(stage->get_echo_delay(), c.delay) << "a tempo below 20 keeps the timing";
        const std::size_t first = peak_index(out.left, 0, out.left.size());
        EXPECT_EQ(first, static_cast<std::size_t>(impulse)) << c.index;
        const std::size_t echo = peak_index(out.left, first + 10, out.left.size());
        EXPECT_EQ(echo, first + static_cast<std::size_t>(c.heard_after)) << c.index;
        EXPECT_GT(std::abs(out.left[echo]), 0.2f * std::abs(out.left[first])) << c.index;
    }
}

struct LoopCase
{
    int size_index;
    int bars;
};

// At 240 bpm and 8000 Hz a bar is 8000 samples. A burst recorded once returns
// every loop length; recording fades in over 200 ms; once recording is off
// the loop keeps playing but takes nothing new; a clear empties it.
TEST_F(OutputStageRig, LooperRecordsPlaysAndClears)
{
    for (const LoopCase& c : {LoopCase{17, 1}, LoopCase{18, 2}, LoopCase{19, 4}})
    {
        set_rate(8000.0);
        runtime_info.bpm = 240.0;
        isolate_echo_and_looper();
        synth_data->record_size.set_value(static_cast<float>(c.size_index));
        stage->clear_record();
        run(8000, silence());
        ASSERT_FALSE(stage->is_clear_pending());

        constexpr int bar = 8000;
        const int loop = c.bars * bar;
        const long start = position;
        synth_data->record.set_value(1.0f);
        run(800, silence());
        EXPECT_NEAR(stage->get_recording_gain(), 0.5f, 0.01f) << "halfway through the 200 ms fade-in";

        const long burst_start = start + 2000;
        const auto first_burst = burst(rate, burst_start, burst_start + 1000, 0.2f);
        Recording out = run(4000 - 800, first_burst);
        synth_data->record.set_value(0.0f);
        // A second burst once recording has faded out must not be recorded.
        const long second_start = start + 6000;
        const Recording rest = run(3 * 4 * bar,
                                   [&](int channel, long n)
                                   { return first_burst(channel, n) + burst(rate, second_start, second_start + 1000, 0.2f)(channel, n); });
        out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());

        const auto window_rms = [&](long from) { return rms(out.left, static_cast<std::size_t>(from - start - 800), 1000); };
        const double original = window_rms(burst_start);
        ASSERT_GT(original, 0.1) << c.bars;
        for (int repeat = 1; repeat * loop <= 2 * 4 * bar; ++repeat)
            EXPECT_NEAR(window_rms(burst_start + repeat * loop), original, 0.1 * original)
                << c.bars << " bars, repeat " << repeat;
        EXPECT_LT(window_rms(burst_start + loop + loop / 4), 1e-3) << c.bars;
        EXPECT_LT(window_rms(second_start + loop), 1e-3) << c.bars;

        stage->clear_record();
        const Recording after = run(2 * 4 * bar, silence());
        EXPECT_LT(rms(after.left, 0, after.left.size()), 1e-4) << c.bars;
        EXPECT_FALSE(stage->is_clear_pending());
    }
}

TEST_F(OutputStageRig, FullScaleInputIsLimitedWithItsKneeAtNineTenths)
{
    synth_data->volume.set_value(1.0f);
    for (bool stereo : {true, false})
    {
        synth_data->stereo.set_value(stereo ? 1.0f : 0.0f);
        for (float mix : {0.0f, 1.0f})
        {
            synth_data->effect_bypass.set_value(mix);
            const Recording out = run(24000, sine(100.0, 1.0f));
            const auto loudest = [](const std::vector<float>& x)
            { return std::abs(x[peak_index(x, 4800, x.size())]); };
            EXPECT_LE(loudest(out.left), 1.0f);
            EXPECT_LE(loudest(out.right), 1.0f);
            EXPECT_GT(loudest(out.left), qf_Delay::LIMITER_KNEE);
        }
    }
}

// Without modulation the chorus passes its input; with full modulation an
// impulse is smeared over the line's 12 ms and fed back.
TEST_F(OutputStageRig, ChorusSmearsAnImpulseOverItsLine)
{
    isolate_echo_and_looper();
    const auto impulse_at = [this](long at) { return [at](int, long n) { return n == at ? 0.25f : 0.0f; }; };
    run(4800, silence());
    Recording plain = run(4800, impulse_at(position + 100));
    EXPECT_LT(rms(plain.left, 200, 4000), 1e-6);

    synth_data->get_chr().modulation.set_value(1.0f);
    run(4800, silence());
    const Recording smeared = run(4800, impulse_at(position + 100));
    const int line = static_cast<int>(48000.0 / 82.41);
    EXPECT_GT(rms(smeared.left, 101, static_cast<std::size_t>(line)), 1e-4);
    for (float sample : smeared.left)
        ASSERT_TRUE(std::isfinite(sample));
}
// One block of non-finite input must not leave the chorus, echo, looper or
// reverb holding it: the stage sounds again at once, with every effect on.
TEST_F(OutputStageRig, NonFiniteInputLeavesNoEffectMemoryPoisoned)
{
    synth_data->get_chr().modulation.set_value(1.0f);
    synth_data->get_verb().dry_wet.set_value(0.5f);
    synth_data->delay.set_value(0.8f);
    synth_data->effect_bypass.set_value(1.0f);
    synth_data->record.set_value(1.0f);
    for (float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        run(block, [poison](int, long) { return poison; });
        const Recording after = run(8 * block, sine(500.0, 0.3f));
        for (float sample : after.left)
            ASSERT_TRUE(std::isfinite(sample));
        EXPECT_GT(rms(after.left, 4 * block, 4 * block), 0.05) << poison;
        EXPECT_GT(rms(after.right, 4 * block, 4 * block), 0.05) << poison;
    }
}
}  // namespace velkora::test
