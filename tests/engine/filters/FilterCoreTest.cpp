/*
 * Measures the filter building blocks sample by sample, with no engine around them. The frequency
 * tests send a sine through a FilterPair and read the gain once the transient is over, while the
 * later ones drive AnalogFilter ladders directly with loud, non-finite or vanishing input and
 * check stability, recovery and silence. The sample rate reaches a filter through its
 * RuntimeNotifyer, and update supplies cutoff and resonance before each tick or series of ticks.
 * The last test pins the shaping functions with fixed values.
 */
#include "filters/AnalogFilter.h"
#include "filters/FilterPair.h"
#include "common/SoftShaping.h"

#include "oscillators/SignalAnalysis.h"

#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
    // Kept well under full scale: the ladder clips, so its gain depends on level and a loud tone
    // would distort the measurement.
    constexpr float amplitude = 0.25f;
    // Two seconds, of which the first is discarded as transient and the second measured.
    const auto total = static_cast<std::size_t>(rate * 2.0);
    std::vector<float> out(total);
    for (std::size_t i = 0; i < total; ++i)
    {
        pair.update(cutoff, 0.0f);
        const auto x = amplitude * static_cast<float>(std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
        // A type other than high or band pass is measured as low pass.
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

// Returns a linear ratio, not decibels; callers divide by a passband gain before converting.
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
        // For example 50 + 8820 = 8870 samples at 44.1 kHz and 50 + 9600 = 9650 at 48 kHz.
        const int length = 50 + static_cast<int>(0.2 * rate);
        ASSERT_EQ(FilterPair::crossfade_length(rate), length);
        // Runs out a fade that selecting PASS may have started, so the next type change begins
        // from a settled state.
        for (int i = 0; i < length; ++i)
            pair.crossfade(0.0f, 0.0f);
        pair.set_type(FilterPair::LOW_PASS);
        // The countdown is full straight after the change; the crossfade calls below are what
        // bring it to zero.
        EXPECT_EQ(pair.get_crossfade_countdown(), length);

        // At cutoff 0 the low pass sits near 35 Hz and removes this tone, so the measured
        // amplitude is the weight of the fading dry signal alone.
        constexpr double hz = 2000.0;
        std::vector<float> out(static_cast<std::size_t>(2 * length));
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            pair.update(0.0f, 0.0f);
            const auto x = static_cast<float>(std::sin(TWO_PI * hz * static_cast<double>(i) / rate));
            out[i] = pair.crossfade(x, pair.low_pass(x));
        }
        constexpr std::size_t window = 441;
        // The window is centred, so the linear fade averages out to its value at the centre: 0.75
        // after a quarter of the length, 0.5 after half.
        const auto at = [&](std::size_t centre) { return amplitude_at(out, rate, hz, centre - window / 2, window); };
        EXPECT_NEAR(at(static_cast<std::size_t>(length) / 4), 0.75, 0.05) << rate;
        EXPECT_NEAR(at(static_cast<std::size_t>(length) / 2), 0.5, 0.05) << rate;
        // This window starts 441 - 220 = 221 samples after the fade has ended, so no dry signal
        // may remain in it.
        EXPECT_LT(at(static_cast<std::size_t>(length) + window), 0.001) << rate;
        EXPECT_EQ(pair.get_crossfade_countdown(), 0);
    }
}

// Pins both ends of the mapping that ladder_corner and the response bounds below are derived from.
TEST(FilterCore, CutoffParameterSpansThirtyFiveHzToTwentyTwoKilohertz)
{
    EXPECT_NEAR(AnalogFilter::cutoff_to_hz(0.0f), 35.0f, 0.01f);
    EXPECT_NEAR(AnalogFilter::cutoff_to_hz(1.0f), 22000.0f, 1.0f);
}

// The tuning polynomial takes the cutoff's frequency relative to the rate, so
// the ladder's corner sits an octave below that frequency.
double ladder_corner(float cutoff)
{
    return AnalogFilter::cutoff_to_hz(cutoff) / 2.0;
}

// Low pass sums a four-pole and an eight-pole ladder, so at the corner the
// response has fallen by roughly 12 dB; an octave's mistuning either way is far
// outside these bounds.
TEST(FilterCore, LowPassCornerFollowsCutoffExtremes)
{
    constexpr double rate = 48000.0;
    for (float cutoff : {0.0f, 0.6f})
    {
        const double corner = ladder_corner(cutoff);
        // At cutoff 0 the corner is 17.5 Hz and this reference tone about 2.2 Hz, so the measured
        // second holds only some two cycles. A shorter run in response_gain would make this
        // reading unreliable.
        const double passband = low_pass_gain(rate, cutoff, corner / 8.0);
        const auto relative_db = [&](double hz) { return decibels(low_pass_gain(rate, cutoff, hz) / passband); };
        EXPECT_GT(relative_db(corner / 2.0), -6.0) << cutoff;
        EXPECT_LT(relative_db(corner), -6.0) << cutoff;
        EXPECT_GT(relative_db(corner), -18.0) << cutoff;
        EXPECT_LT(relative_db(corner * 4.0), -30.0) << cutoff;
    }

    // At the top the corner sits at a quarter of the rate.
    const double top_passband = low_pass_gain(rate, 1.0f, 1000.0);
    // These tones are half, one and two times the 11000 Hz that ladder_corner gives for cutoff 1.
    EXPECT_GT(decibels(low_pass_gain(rate, 1.0f, 5500.0) / top_passband), -3.0);
    EXPECT_GT(decibels(low_pass_gain(rate, 1.0f, 11000.0) / top_passband), -18.0);
    EXPECT_LT(decibels(low_pass_gain(rate, 1.0f, 22000.0) / top_passband), -30.0);
}

TEST(FilterCore, HighPassAndBandPassKeepWhatTheirNamesSay)
{
    constexpr double rate = 48000.0;
    constexpr float cutoff = 0.6f;
    const double corner = ladder_corner(cutoff);
    // Unlike the low-pass test, this yields absolute gain, so the high pass can be held to unity
    // in its passband.
    const auto gain_db = [&](int type, double hz) { return decibels(response_gain(type, rate, cutoff, hz)); };

    const double high_passband = gain_db(FilterPair::HIGH_PASS, corner * 4.0);
    EXPECT_NEAR(high_passband, 0.0, 1.0);
    EXPECT_LT(gain_db(FilterPair::HIGH_PASS, corner / 8.0), high_passband - 6.0);
    EXPECT_LT(gain_db(FilterPair::HIGH_PASS, corner / 32.0), high_passband - 18.0);

    // The reference is an octave below the corner. The lower tone lies four octaves under it and
    // the upper one two octaves over it, so the low-pass side has to fall faster per octave.
    const double band_peak = gain_db(FilterPair::BAND_PASS, corner / 2.0);
    EXPECT_LT(gain_db(FilterPair::BAND_PASS, corner / 32.0), band_peak - 18.0);
    EXPECT_LT(gain_db(FilterPair::BAND_PASS, corner * 2.0), band_peak - 12.0);
}

// Full-scale square waves and noise at every rate the harness accepts, every
// cutoff and resonance: the ladder must stay stable on its own, without ever
// needing its recovery from a non-finite state.
TEST(FilterCore, LadderStaysStableAtEveryRateCutoffAndResonance)
{
    // The same level as softclip's ceiling.
    constexpr float amplitude = 1.2f;
    constexpr int seconds_in_samples_divisor = 4;
    for (double rate : {8000.0, 9800.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 96000.0,
                        192000.0})
        for (float cutoff : {0.0f, 0.5f, 0.8f, 0.9f, 0.95f, 1.0f})
            for (float resonance : {0.0f, 0.7f, 1.0f})
                for (double hz : {32.7, 523.25, 4186.0, 0.0})
                {
                    // New filters for each combination keep one setting's ringing out of the next,
                    // and the fixed seed makes the noise repeatable.
                    RuntimeNotifyer notifyer;
                    notifyer.set_sample_rate(rate);
                    AnalogFilter first(&notifyer);
                    AnalogFilter second(&notifyer);
                    AnalogFilter high(&notifyer);
                    juce::Random noise(7);
                    const int total = static_cast<int>(rate) / seconds_in_samples_divisor;
                    float peak = 0.0f;
                    for (int i = 0; i < total; ++i)
                    {
                        first.update(cutoff, resonance);
                        second.update(cutoff, resonance);
                        high.update(cutoff, resonance);
                        const double phase = std::fmod(hz * i / rate, 1.0);
                        const float x = hz > 0.0 ? (phase < 0.5 ? amplitude : -amplitude)
                                                 : amplitude * (2.0f * noise.nextFloat() - 1.0f);
                        // Covers two low passes in series, then a high pass followed by a low
                        // pass.
                        const float low = second.tick_low_pass(first.tick_low_pass(x));
                        const float band = second.tick_low_pass(high.tick_high_pass(x));
                        peak = std::max({peak, std::abs(low), std::abs(band)});
                    }
                    // Finite output is not enough, since a ladder that blew up and reset itself
                    // would also give it. The recovery count tells the two apart.
                    const int recoveries = first.get_recoveries() + second.get_recoveries() + high.get_recoveries();
                    ASSERT_EQ(recoveries, 0) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance
                                             << ", tone " << hz;
                    ASSERT_TRUE(std::isfinite(peak));
                }
}

TEST(FilterCore, NonFiniteInputOrStateRecoversAtOnce)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(44100.0);
    for (float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()})
    {
        // Each poison value meets a new filter at full resonance, charged by 100 samples so that
        // there is state to corrupt.
        AnalogFilter filter(&notifyer);
        filter.update(0.7f, 1.0f);
        for (int i = 0; i < 100; ++i)
            filter.tick_low_pass(0.5f);
        // Huge finite values overflow the cubic clip into infinities inside the ladder.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(filter.tick_low_pass(poison))) << poison;
        // The same filter goes on, so the high pass has to cope with whatever state the poisoned
        // low-pass ticks left.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(filter.tick_high_pass(poison))) << poison;
        float peak = 0.0f;
        // A 441 Hz square wave for a tenth of a second shows that the filter passes signal again.
        for (int i = 0; i < 4410; ++i)
            peak = std::max(peak, std::abs(filter.tick_low_pass(i % 100 < 50 ? 0.5f : -0.5f)));
        // A filter stuck at zero fails here, and so does one stuck at NaN, because std::max then
        // keeps the old peak of 0. Infinity is left to the next check.
        EXPECT_GT(peak, 0.1f) << poison;
        EXPECT_TRUE(std::isfinite(peak)) << poison;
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
    // Exact equality over 200 samples rules out both a tiny residue and a ring that merely crosses
    // zero.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(filter.tick_low_pass(0.0f), 0.0f);
    // The silence must not be a latched state: new input is heard on the very next tick.
    EXPECT_NE(filter.tick_low_pass(0.5f), 0.0f);
}

TEST(SoftShaping, SumsSaturateAndClipKeepsUnitySpanLinear)
{
    // Equal signs follow a + b - ab in magnitude, 0.5 + 0.5 - 0.25 = 0.75, while opposite signs
    // simply add.
    EXPECT_FLOAT_EQ(soft::softsum(0.5f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(soft::softsum(-0.5f, -0.5f), -0.75f);
    EXPECT_FLOAT_EQ(soft::softsum(0.5f, -0.25f), 0.25f);
    EXPECT_FLOAT_EQ(soft::softclip(0.9f), 0.9f);
    EXPECT_FLOAT_EQ(soft::softclip(100.0f), 1.2f);
    EXPECT_FLOAT_EQ(soft::softclip(-100.0f), -1.2f);
    // Zero drive returns the input unchanged. Full drive turns 1.0 into about 0.228, so it lowers
    // the peak level as well as saturating.
    EXPECT_FLOAT_EQ(soft::drive(0.3f, 0.0f), 0.3f);
    EXPECT_NEAR(soft::drive(1.0f, 1.0f), std::atan(20.0f) / 6.66f, 1e-6f);
}
}  // namespace velkora::test
