// The whole plug-in heard through the harness: a note at its pitch, loud
// settings held within the limiter, and a released voice falling silent.

#include "PluginHarnessFixture.h"

#include "oscillators/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace harness_test
{
namespace
{
using velkora::test::rms;
using velkora::test::semitones_between;
using velkora::test::zero_crossing_frequency;

constexpr unsigned frames = 512;

class PluginSound : public PluginThroughHarness
{
protected:
    // Oscillator 1 into the first filter, the arpeggiator off: a key sounds as it is played.
    std::vector<std::string> playable()
    {
        return {set("ARP Active", 0.0), set("F1 OSC1 Input", 1.0)};
    }

    // Blocks of equal size: the setup events in the first, a key held for
    // held_blocks, then released for the rest.
    std::string phrase(const std::vector<std::string>& setup, int key, int held_blocks, int total_blocks, double rate)
    {
        std::string input;
        for (int index = 0; index < total_blocks; ++index)
        {
            std::vector<std::string> events;
            if (index == 0)
            {
                events = setup;
                events.push_back("0 1 " + std::to_string(key) + " 100");
            }
            if (index == held_blocks)
                events.push_back("0 0 " + std::to_string(key) + " 0");
            input += block(frames, events, 120.0, index * frames / rate * 2.0);
        }
        return input;
    }

    static int blocks_for(double seconds, double rate) { return static_cast<int>(seconds * rate / frames); }
};

TEST_F(PluginSound, ANoteIsHeardAtItsPitchWithTheArpeggiatorOff)
{
    constexpr double rate = 48000.0;
    for (const auto& [key, hz] : {std::pair{57, 220.0}, std::pair{69, 440.0}})
    {
        // The effect chain off, so that only the filtered oscillator is measured.
        std::vector<std::string> setup = playable();
        setup.push_back(set("FX All Mix", 0.0));
        const int total = blocks_for(1.0, rate);
        const HarnessResult result = run({"48000"}, phrase(setup, key, total, total, rate));
        ASSERT_EQ(result.exit_code, 0);
        const std::vector<float> left = channel_of(result, frames, 0);
        const auto half = static_cast<std::size_t>(rate / 2);
        EXPECT_GT(rms(left, half, half - frames), 0.05) << key;
        const double measured = zero_crossing_frequency(left, rate, half, left.size());
        EXPECT_NEAR(semitones_between(hz, measured), 0.0, 0.05) << key << ": " << measured << " Hz";
    }
}

// Every stage at its loudest, with resonance, drive and feedback, at the
// extreme rates: finite and within ±1.
TEST_F(PluginSound, LoudestSettingsStayWithinTheLimiter)
{
    for (double rate : {8000.0, 48000.0, 192000.0})
    {
        std::vector<std::string> setup = playable();
        for (const char* name :
             {"F1 OSC2 Input", "F1 OSC3 Input", "F1 Reso", "F1 Dist", "F2 Reso", "F3 Reso", "EQ All Reso", "FX Dist",
              "FX Chorus", "FX DelayFBack", "FX ReverbRoom", "MASTER Volume", "EQ1 Gain", "EQ4 Gain", "EQ7 Gain",
              "F2 OSC1 Input", "F3 OSC1 Input"})
            setup.push_back(set(name, 1.0));
        const int held = blocks_for(3.0, rate);
        const int total = held + blocks_for(2.0, rate);
        const HarnessResult result = run({std::to_string(static_cast<int>(rate))}, phrase(setup, 45, held, total, rate),
                                         std::chrono::milliseconds(300000));
        ASSERT_EQ(result.exit_code, 0) << rate;
        const std::vector<float> samples = samples_of(result);
        for (float sample : samples)
            ASSERT_TRUE(std::isfinite(sample) && std::abs(sample) <= 1.0f) << rate;
        const std::vector<float> left = channel_of(result, frames, 0);
        EXPECT_GT(rms(left, static_cast<std::size_t>(rate), static_cast<std::size_t>(rate)), 0.05) << rate;
    }
}

// Once the release and the reverb have died away, the voice counts four bars
// (8 s at 120 bpm) of silence and stops: from then on the output is exact zero.
TEST_F(PluginSound, AReleasedVoiceFallsSilentAfterItsTail)
{
    constexpr double rate = 48000.0;
    const int held = blocks_for(1.0, rate);
    const int total = held + blocks_for(8.0 + 2.0 + 1.0, rate);
    const HarnessResult result = run({"48000"}, phrase(playable(), 60, held, total, rate));
    ASSERT_EQ(result.exit_code, 0);
    const std::vector<float> left = channel_of(result, frames, 0);
    EXPECT_GT(rms(left, static_cast<std::size_t>(rate / 2), static_cast<std::size_t>(rate / 2)), 0.05);
    const auto last_second = static_cast<std::size_t>(rate);
    for (std::size_t index = left.size() - last_second; index < left.size(); ++index)
        ASSERT_EQ(left[index], 0.0f) << index;
}
}  // namespace
}  // namespace harness_test
