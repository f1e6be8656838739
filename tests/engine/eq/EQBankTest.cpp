// The EQ bank on a master synth data, fed by hand-written filter-mix signals,
// measured on its output spectrum.

#include "eq/EQBank.h"
#include "eq/EQProcessor.h"
#include "common/EngineBuffers.h"
#include "common/RuntimeInfo.h"

#include "StageRigSupport.h"

#include "oscillators/SignalAnalysis.h"

#include "data/EQData.h"
#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"
#include "parameters/SmoothManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace velkora::test
{
namespace
{
constexpr double two_pi = 6.283185307179586;

class EQRig : public testing::Test
{
protected:
    static constexpr int block = 256;

    EQRig()
    {
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        bank = std::make_unique<EQBank>(&notifyer, *synth_data, synth_data->get_eq(), buffers,
                                        synth_data->get_sine_table().data(), synth_data->get_cosine_table().data(),
                                        synth_data->get_exp_table().data());
        notifyer.set_block_size(block);
        buffers.set_block_size(block);
        set_rate(48000.0);
        // Undriven unless a test asks for drive.
        synth_data->distortion.set_value(0.0f);
    }

    void set_rate(double new_rate)
    {
        notifyer.set_sample_rate(new_rate);
        rate = new_rate;
    }

    EQData& eq() { return synth_data->get_eq(); }

    void solo_band(int band)
    {
        for (int k = 0; k < EQData::BAND_COUNT; ++k)
            eq().velocity[k].set_value(k == band ? 1.0f : 0.0f);
    }

    struct Recording
    {
        std::vector<float> left;
        std::vector<float> right;
    };

    // Runs samples through the bank with the filter mix given by source(channel, n).
    Recording run(int samples, const std::function<float(int, long)>& source)
    {
        Recording out;
        for (int done = 0; done < samples; done += block)
        {
            const int count = std::min(block, samples - done);
            fill_channels(buffers, EngineBuffers::FILTER_MIX, 2, position, count, source);
            smooth_to_plain_values(*synth_data, count);
            bank->process(count);
            const float* left = buffers.read(EngineBuffers::FILTER_MIX, 0);
            const float* right = buffers.read(EngineBuffers::FILTER_MIX, 1);
            out.left.insert(out.left.end(), left, left + count);
            out.right.insert(out.right.end(), right, right + count);
            position += count;
        }
        return out;
    }

    std::function<float(int, long)> sine(double hz, float amplitude)
    {
        return [=, this](int, long n)
        { return amplitude * static_cast<float>(std::sin(two_pi * hz * static_cast<double>(n) / rate)); };
    }

    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::unique_ptr<EQBank> bank;
    double rate = 0.0;
    long position = 0;
};

// Mean power of the averaged spectrum between two frequencies.
double band_power(const std::vector<double>& power, double rate, std::size_t n, double from_hz, double to_hz)
{
    const auto bin = [&](double hz) { return static_cast<std::size_t>(hz / rate * static_cast<double>(n)); };
    double sum = 0.0;
    std::size_t bins = 0;
    for (std::size_t k = bin(from_hz); k <= bin(to_hz) && k < power.size(); ++k, ++bins)
        sum += power[k];
    return bins > 0 ? sum / static_cast<double>(bins) : 0.0;
}
}  // namespace

TEST_F(EQRig, MixZeroPassesTheFilterMixDrivenAndClippedOnly)
{
    eq().mix.set_value(0.0f);
    solo_band(3);
    const auto input = sine(440.0, 0.5f);
    const Recording plain = run(4096, input);
    for (std::size_t i = 0; i < plain.left.size(); ++i)
        ASSERT_NEAR(plain.left[i], input(0, static_cast<long>(i)), 1e-7f) << i;

    // Driven: the same tone saturates towards the clip but keeps its sign and stays within it.
    synth_data->distortion.set_value(1.0f);
    synth_data->effect_bypass.set_value(1.0f);
    const Recording driven = run(4096, sine(440.0, 2.0f));
    for (std::size_t i = 0; i < driven.left.size(); ++i)
    {
        const float x = input(0, position - 4096 + static_cast<long>(i));
        ASSERT_LE(std::abs(driven.left[i]), 1.2f);
        if (std::abs(x) > 0.05f)
        {
            ASSERT_EQ(std::signbit(driven.left[i]), std::signbit(x)) << i;
        }
    }
    EXPECT_GT(rms(driven.left, 0, 4096), 0.7);
}

// White noise through one raised band: its spectrum stands well above the
// regions two octaves away on either side. The band's low pass, tuned like the
// filters', has its corner an octave below the upper edge, so the band stands
// out less than its edges alone would suggest.
TEST_F(EQRig, ASingleRaisedBandShowsItsBandInTheSpectrum)
{
    constexpr std::size_t n = 8192;
    constexpr int frames = 12;
    for (int band : {1, 3, 5})
    {
        solo_band(band);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
        const Recording out = run(static_cast<int>(n) * frames, [&](int, long) { return noise(random); });
        std::vector<double> power(n / 2 + 1, 0.0);
        for (int frame = 2; frame < frames; ++frame)
        {
            const auto magnitudes = spectrum(out.left, static_cast<std::size_t>(frame) * n, n);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] += magnitudes[k] * magnitudes[k];
        }
        const EQProcessor& processor = bank->get_processor(0);
        const double lower = processor.get_lower_edge(band);
        const double upper = processor.get_upper_edge(band);
        const double inside = band_power(power, rate, n, lower * 1.1, upper / 1.1);
        const double below = band_power(power, rate, n, lower / 8.0, lower / 4.0);
        const double above = band_power(power, rate, n, upper * 4.0, upper * 8.0);
        EXPECT_GT(10.0 * std::log10(inside / below), 10.0) << "band " << band;
        EXPECT_GT(10.0 * std::log10(inside / above), 15.0) << "band " << band;
    }
}

TEST_F(EQRig, StereoOffLeavesTheRightChannelUntouched)
{
    synth_data->stereo.set_value(0.0f);
    const Recording out = run(1024, [](int channel, long) { return channel == 0 ? 0.3f : 0.123f; });
    for (float sample : out.right)
        ASSERT_EQ(sample, 0.123f);

    // Once the left side's history has rung out of the lowest bands, both sides match.
    synth_data->stereo.set_value(1.0f);
    const Recording stereo = run(16384, sine(1000.0, 0.3f));
    EXPECT_NEAR(rms(stereo.right, 12288, 4096), rms(stereo.left, 12288, 4096), 1e-4);
}

TEST_F(EQRig, TheTopBandReachesHalfTheRate)
{
    for (double band_rate : {44100.0, 96000.0})
    {
        set_rate(band_rate);
        EXPECT_FLOAT_EQ(bank->get_processor(0).get_upper_edge(EQData::BAND_COUNT - 1),
                        static_cast<float>(band_rate / 2.0));
        EXPECT_FLOAT_EQ(bank->get_processor(1).get_lower_edge(EQData::BAND_COUNT - 1), 2637.02f);
    }
}

// With a band's envelope switched on its level follows the envelope from the
// trigger; with it off the level is the plain slider value.
TEST_F(EQRig, BandEnvelopesShapeTheirBandLevels)
{
    constexpr int band = 2;
    eq().velocity[band].set_value(0.8f);
    eq().hold[band].set_value(0.0f);
    eq().get_band_env(band).attack.set_value(0.1f);
    bank->trigger();
    run(block, sine(250.0, 0.2f));
    const float* level = buffers.read(EngineBuffers::EQ_BAND_LEVELS, band);
    EXPECT_LT(level[0], 0.2f);
    EXPECT_GT(level[block - 1], level[0]);
    const float* held = buffers.read(EngineBuffers::EQ_BAND_LEVELS, 0);
    EXPECT_FLOAT_EQ(held[block - 1], 0.5f);
}

// Extreme settings at the extreme rates stay finite and bounded.
TEST_F(EQRig, ExtremeSettingsStayFiniteAtEveryRate)
{
    for (double extreme_rate : {8000.0, 192000.0})
    {
        set_rate(extreme_rate);
        synth_data->shape.set_value(1.0f);
        synth_data->distortion.set_value(1.0f);
        for (int k = 0; k < EQData::BAND_COUNT; ++k)
            eq().velocity[k].set_value(1.0f);
        const Recording out = run(20000, sine(extreme_rate / 2.1, 1.0f));
        for (float sample : out.left)
        {
            ASSERT_TRUE(std::isfinite(sample));
            ASSERT_LE(std::abs(sample), 1.2f);
        }
    }
}

// A non-finite sample must not leave a band's ladder or biquad holding it.
TEST_F(EQRig, NonFiniteInputLeavesNoBandPoisoned)
{
    for (int k = 0; k < EQData::BAND_COUNT; ++k)
        eq().velocity[k].set_value(0.8f);
    for (float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        run(block, [poison](int, long) { return poison; });
        const Recording after = run(8 * block, sine(440.0, 0.3f));
        for (float sample : after.left)
            ASSERT_TRUE(std::isfinite(sample));
        EXPECT_GT(rms(after.left, 4 * block, 4 * block), 0.05) << poison;
    }
}
}  // namespace velkora::test
