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

// Steady-state gain of one of the pair's responses for a sine at hz, measured after the transient.
double response_gain(int type, double rate, float cutoff, double hz)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(rate);
    FilterPair pair(&notifyer);
    pair.set_type(type);
    constexpr float amplitude = 0.25f;
    const auto total = static_cast<std::size_t>(rate * 2.0);
    std::vector<float> out(total);
    for (std::size_t i = 0; i < total; ++i)
    {
        pair.update(cutoff, 0.0f);
        const auto x = amplitude * static_cast<float>(std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
        switch (type)
        {
        case FilterPair::HIGH_PASS: out[i] = pair.high_pass(x); break;
        case FilterPair::BAND_PASS: out[i] = pair.band_pass(x); break;
        default: out[i] = pair.low_pass(x); break;
        }
    }
    const auto half = total / 2;
    return amplitude_at(out, rate, hz, half, half) / amplitude;
}

double low_pass_gain(double rate, float cutoff, double hz)
{
    return response_gain(FilterPair::LOW_PASS, rate, cutoff, hz);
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

// Low pass sums a four-pole and an eight-pole ladder, so at the corner the
// response has fallen by roughly 12 dB; an octave's mistuning either way is far
// outside these bounds. At the top the corner sits just below Nyquist.
TEST(FilterCore, LowPassCornerFollowsCutoffExtremes)
{
    constexpr double rate = 48000.0;
    for (float cutoff : {0.0f, 0.6f})
    {
        const double corner = AnalogFilter::cutoff_to_hz(cutoff);
        const double passband = low_pass_gain(rate, cutoff, corner / 8.0);
        const auto relative_db = [&](double hz) { return decibels(low_pass_gain(rate, cutoff, hz) / passband); };
        EXPECT_GT(relative_db(corner / 2.0), -6.0) << cutoff;
        EXPECT_LT(relative_db(corner), -6.0) << cutoff;
        EXPECT_GT(relative_db(corner), -18.0) << cutoff;
        EXPECT_LT(relative_db(corner * 4.0), -30.0) << cutoff;
    }

    const double top_passband = low_pass_gain(rate, 1.0f, 1000.0);
    EXPECT_GT(decibels(low_pass_gain(rate, 1.0f, 11000.0) / top_passband), -3.0);
    EXPECT_GT(decibels(low_pass_gain(rate, 1.0f, 22000.0) / top_passband), -6.0);
    EXPECT_LT(decibels(low_pass_gain(rate, 0.93f, 22000.0) / top_passband), -6.0);
}

// The high pass is the input minus the ladder: it rises towards the corner and
// passes everything above it. Band pass is that high pass into a low pass.
TEST(FilterCore, HighPassAndBandPassKeepWhatTheirNamesSay)
{
    constexpr double rate = 48000.0;
    constexpr float cutoff = 0.6f;
    const double corner = AnalogFilter::cutoff_to_hz(cutoff);
    const auto gain_db = [&](int type, double hz) { return decibels(response_gain(type, rate, cutoff, hz)); };

    const double high_passband = gain_db(FilterPair::HIGH_PASS, corner * 4.0);
    EXPECT_NEAR(high_passband, 0.0, 1.0);
    EXPECT_LT(gain_db(FilterPair::HIGH_PASS, corner / 8.0), high_passband - 6.0);
    EXPECT_LT(gain_db(FilterPair::HIGH_PASS, corner / 32.0), high_passband - 18.0);

    const double band_peak = gain_db(FilterPair::BAND_PASS, corner / 2.0);
    EXPECT_LT(gain_db(FilterPair::BAND_PASS, corner / 32.0), band_peak - 18.0);
    EXPECT_LT(gain_db(FilterPair::BAND_PASS, corner * 2.0), band_peak - 12.0);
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
