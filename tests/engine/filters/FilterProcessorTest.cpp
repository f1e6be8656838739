/*
 * Plays a test signal through the filter stages of the FilterRig fixture and checks what arrives
 * in the engine buffers. Each test sets stage parameters through flt, then run renders the source
 * and returns one channel of the chosen buffer, of which the tone tests measure only a settled
 * part. Settings persist between the cases of a test, so each case sets again what it varies.
 */
#include "FilterRig.h"

#include "oscillators/SignalAnalysis.h"

#include <cmath>

namespace velkora::test
{
namespace
{
constexpr double tone_hz = 1000.0;
constexpr float tone_amplitude = 0.5f;

// Needs n to be no larger than x.size(), otherwise the start iterator falls before the beginning.
std::vector<float> tail(const std::vector<float>& x, std::size_t n)
{
    return {x.end() - static_cast<long>(n), x.end()};
}
}  // namespace

// Stage 0 removes the tone; stage 1's lane level sign decides whether it hears
// that silence or the raw oscillator.
TEST_F(FilterRig, StageOneLevelSignChoosesRawOscillatorOrStageZero)
{
    struct Case
    {
        float level;
        double expected_amplitude;
    };
    // A negative level takes the raw oscillator scaled by its magnitude, 0.5 × 0.5 = 0.25, while a
    // positive one takes stage 0's output, here silence.
    for (const Case& c : {Case{-0.5f, 0.25}, Case{0.5f, 0.0}, Case{-1.0f, 0.5}})
    {
        flt(0).filter_type.set_value(FilterPair::LOW_PASS);
        flt(0).cutoff.set_value(0.0f);
        flt(0).input_sustain[0].set_value(1.0f);
        flt(1).filter_type.set_value(FilterPair::PASS);
        flt(1).distortion.set_value(0.0f);
        flt(1).input_sustain[0].set_value(c.level);
        // Lane outputs are stored stage by stage, so index LANE_COUNT is the first lane of stage
        // 1.
        const auto out = run(static_cast<int>(rate), sine_on(0, tone_hz, tone_amplitude), EngineBuffers::LANE_OUTPUTS,
                             FilterProcessor::LANE_COUNT);
        // The type crossfade takes about a fifth of the one-second run, so the last 8192 samples
        // lie well past it.
        const auto settled = tail(out, 8192);
        EXPECT_NEAR(amplitude_at(settled, rate, tone_hz, 0, settled.size()), c.expected_amplitude, 0.01) << c.level;
    }
}

TEST_F(FilterRig, TypesSixAndSevenPlayAsLowPassAndFivePasses)
{
    struct Case
    {
        float setting;
        bool passes;
    };
    // 7.9 checks that fractional settings above 7 still play as low pass.
    for (const Case& c : {Case{1.0f, false}, Case{6.0f, false}, Case{7.9f, false}, Case{5.0f, true}})
    {
        flt(0).filter_type.set_value(c.setting);
        // With the cutoff at its minimum a low pass removes the 1 kHz tone, so the level alone
        // tells low pass from pass.
        flt(0).cutoff.set_value(0.0f);
        flt(0).distortion.set_value(0.0f);
        flt(0).input_sustain[0].set_value(1.0f);
        const auto out =
            run(static_cast<int>(rate), sine_on(0, tone_hz, tone_amplitude), EngineBuffers::LANE_OUTPUTS, 0);
        const auto settled = tail(out, 8192);
        const double level = amplitude_at(settled, rate, tone_hz, 0, settled.size());
        if (c.passes)
            EXPECT_NEAR(level, tone_amplitude, 0.01) << c.setting;
        else
            EXPECT_LT(level, 0.001) << c.setting;
    }
}

TEST_F(FilterRig, MonoFilterMixLeavesRightChannelSilent)
{
    for (bool stereo : {false, true})
    {
        synth_data->stereo.set_value(stereo ? 1.0f : 0.0f);
        flt(0).filter_type.set_value(FilterPair::PASS);
        flt(0).input_sustain[0].set_value(1.0f);
        // The result is discarded: this half second lets the type crossfade finish before either
        // channel is measured.
        run(static_cast<int>(rate) / 2, sine_on(0, tone_hz, tone_amplitude), EngineBuffers::FILTER_MIX, 0);
        const auto left = run(8192, sine_on(0, tone_hz, tone_amplitude), EngineBuffers::FILTER_MIX, 0);
        const auto right = run(8192, sine_on(0, tone_hz, tone_amplitude), EngineBuffers::FILTER_MIX, 1);
        EXPECT_GT(rms(left, 0, left.size()), 0.05) << stereo;
        if (stereo)
            EXPECT_GT(rms(right, 0, right.size()), 0.05);
        else
            EXPECT_EQ(rms(right, 0, right.size()), 0.0);
    }
}

// -1 takes the stage envelope alone, +1 the stage's LFO alone.
TEST_F(FilterRig, AdsrLfoMixChoosesModulationSource)
{
    // Two different levels, so the result shows which source was used.
    lfo_level = 0.8f;
    envelope_level = 0.2f;
    for (float mix : {-1.0f, 0.0f, 1.0f})
    {
        flt(1).adsr_lfo_mix.set_value(mix);
        const auto source = run(block, sine_on(0, tone_hz, tone_amplitude), EngineBuffers::LFO_OUTPUTS, 1);
        // Maps -1..1 to 0..1: mix -1 gives 0.2, 0 gives 0.5 and 1 gives 0.8.
        const float m = (mix + 1.0f) * 0.5f;
        EXPECT_NEAR(source.back(), m * lfo_level + (1.0f - m) * envelope_level, 1e-6f) << mix;
    }
}

// Extreme settings at the extreme rates must stay finite, bounded and free of denormals.
TEST_F(FilterRig, ExtremeSettingsStayFiniteAtEveryRate)
{
    for (double r : {8000.0, 192000.0})
    {
        set_rate(r);
        synth_data->stereo.set_value(1.0f);
        // Stage 0 keeps its extreme settings while later stages are tested, so the load builds up.
        for (int stage = 0; stage < stages; ++stage)
        {
            for (int type : {1, 3, 4})
            {
                flt(stage).filter_type.set_value(static_cast<float>(type));
                flt(stage).cutoff.set_value(1.0f);
                flt(stage).resonance.set_value(1.0f);
                flt(stage).distortion.set_value(1.0f);
                flt(stage).output.set_value(1.0f);
                // The negative level makes later stages take the raw oscillator at full strength
                // instead of the already limited stage before them.
                for (int lane = 0; lane < FilterProcessor::LANE_COUNT; ++lane)
                    flt(stage).input_sustain[lane].set_value(stage == 0 ? 1.0f : -1.0f);
                // A square wave with a 14-sample period at eight times the usual tone amplitude.
                const auto square = [](int, long n) { return (n / 7) % 2 == 0 ? 4.0f : -4.0f; };
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto out = run(4096, square, EngineBuffers::FILTER_MIX, channel);
                    for (float v : out)
                    {
                        ASSERT_TRUE(std::isfinite(v)) << r << " " << type;
                        ASSERT_LE(std::abs(v), 2.0f) << r << " " << type;
                        // The 1e-8 floor is far above the float denormal range, so a decaying tail
                        // has to be flushed to zero long before it gets there.
                        ASSERT_TRUE(v == 0.0f || std::abs(v) >= 1e-8f) << r << " " << type;
                    }
                }
            }
        }
    }
}
}  // namespace velkora::test
