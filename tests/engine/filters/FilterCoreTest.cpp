#include "filters/AnalogFilter.h"
#include "filters/FilterPair.h"
#include "filters/SoftShaping.h"

#include "oscillators/SignalAnalysis.h"

#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr double TWO_PI = 6.283185307179586;

// Steady-state gain of the pair's low pass for a sine at hz, measured after the transient.
double low_pass_gain(double rate, float cutoff, double hz)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(rate);
    FilterPair pair(&notifyer);
    pair.set_type(FilterPair::LOW_PASS);
    constexpr float amplitude = 0.25f;
    const auto total = static_cast<std::size_t>(rate * 2.0);
    std::vector<float> out(total);
    for (std::size_t i = 0; i < total; ++i)
    {
        pair.update(cutoff, 0.0f);
        const auto x = amplitude * static_cast<float>(std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
        out[i] = pair.low_pass(x);
    }
    const auto half = total / 2;
    return amplitude_at(out, rate, hz, half, half) / amplitude;
}
}  // namespace

// Pass to low pass over a tone far above the floor cutoff: the tone fades out
// linearly over 50 + trunc(0.2 × rate) samples.
TEST(FilterPair, TypeChangeCrossfadesOverFiftySamplesPlusFifthOfASecond)
{
    for (double rate : {44100.0, 48000.0})
    {
        RuntimeNotifyer notifyer;
        notifyer.set_sample_rate(rate);
        FilterPair pair(&notifyer);
        pair.set_type(FilterPair::PASS);
        const int length = 50 + static_cast<int>(0.2 * rate);
        ASSERT_EQ(FilterPair::crossfade_length(rate), length);
        for (int i = 0; i < length; ++i)
            pair.crossfade(0.0f, 0.0f);
        pair.set_type(FilterPair::LOW_PASS);
        EXPECT_EQ(pair.get_crossfade_countdown(), length);

        constexpr double hz = 2000.0;
        std::vector<float> out(static_cast<std::size_t>(2 * length));
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            pair.update(0.0f, 0.0f);
            const auto x = static_cast<float>(std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
            out[i] = pair.crossfade(x, pair.low_pass(x));
        }
        constexpr std::size_t window = 441;
        const auto at = [&](std::size_t centre) { return amplitude_at(out, rate, hz, centre - window / 2, window); };
        EXPECT_NEAR(at(static_cast<std::size_t>(length) / 4), 0.75, 0.05) << rate;
        EXPECT_NEAR(at(static_cast<std::size_t>(length) / 2), 0.5, 0.05) << rate;
        EXPECT_LT(at(static_cast<std::size_t>(length) + window), 0.001) << rate;
        EXPECT_EQ(pair.get_crossfade_countdown(), 0);
    }
}

TEST(FilterCore, CutoffParameterSpansThirtyFiveHzToTwentyTwoKilohertz)
{
    EXPECT_NEAR(AnalogFilter::cutoff_to_hz(0.0f), 35.0f, 0.01f);
    EXPECT_NEAR(AnalogFilter::cutoff_to_hz(1.0f), 22000.0f, 1.0f);
}

// The ladder's tuning puts the measured corner about an octave below the mapped
// frequency; these bounds pin that down so a retuning shows up here.
TEST(FilterCore, LowPassCornerFollowsCutoffExtremes)
{
    constexpr double rate = 44100.0;
    const double floor_passband = low_pass_gain(rate, 0.0f, 2.0);
    EXPECT_GT(decibels(low_pass_gain(rate, 0.0f, 10.0) / floor_passband), -9.0);
    EXPECT_LT(decibels(low_pass_gain(rate, 0.0f, 35.0) / floor_passband), -18.0);
    EXPECT_LT(decibels(low_pass_gain(rate, 0.0f, 140.0) / floor_passband), -60.0);

    const double top_passband = low_pass_gain(rate, 1.0f, 1000.0);
    EXPECT_GT(decibels(low_pass_gain(rate, 1.0f, 10000.0) / top_passband), -9.0);
    EXPECT_LT(decibels(low_pass_gain(rate, 1.0f, 20000.0) / top_passband), -30.0);
}

TEST(FilterCore, TopCutoffStaysStableAtLowRates)
{
    for (double rate : {8000.0, 11025.0, 22050.0})
    {
        const double gain = low_pass_gain(rate, 1.0f, rate / 8.0);
        EXPECT_TRUE(std::isfinite(gain)) << rate;
        EXPECT_LT(gain, 4.0) << rate;
        EXPECT_GT(gain, 0.25) << rate;
    }
}

TEST(FilterCore, RingingLadderDecaysToExactSilence)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(44100.0);
    AnalogFilter filter(&notifyer);
    filter.update(0.5f, 0.5f);
    // A resonant ring must decay through the flush to exact zero, never to denormals.
    filter.tick_low_pass(1.0f);
    for (int i = 0; i < 44100; ++i)
        filter.tick_low_pass(0.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(filter.tick_low_pass(0.0f), 0.0f);
    EXPECT_NE(filter.tick_low_pass(0.5f), 0.0f);
}

TEST(SoftShaping, SumsSaturateAndClipKeepsUnitySpanLinear)
{
    EXPECT_FLOAT_EQ(soft::softsum(0.5f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(soft::softsum(-0.5f, -0.5f), -0.75f);
    EXPECT_FLOAT_EQ(soft::softsum(0.5f, -0.25f), 0.25f);
    EXPECT_FLOAT_EQ(soft::softclip(0.9f), 0.9f);
    EXPECT_FLOAT_EQ(soft::softclip(100.0f), 1.2f);
    EXPECT_FLOAT_EQ(soft::softclip(-100.0f), -1.2f);
    EXPECT_FLOAT_EQ(soft::drive(0.3f, 0.0f), 0.3f);
    EXPECT_NEAR(soft::drive(1.0f, 1.0f), std::atan(20.0f) / 6.66f, 1e-6f);
}
}  // namespace velkora::test
