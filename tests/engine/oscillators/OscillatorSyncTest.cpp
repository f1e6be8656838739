// Phase: key sync's reset with its crossfade, and the second oscillators'
// hard sync to the master's cycle.

#include "OscillatorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkora
{
namespace
{
using test::OscillatorRig;

constexpr double rate = 48000.0;

// One rig has a past and the other starts new on the same note. Once the crossfade is over, the
// past must leave no trace in any oscillator. The waves are 1, 1.5 and 2, which keeps clear of
// noise, where samples could not be compared.
TEST(KeySync, AResetRestartsEveryOscillatorFromPhaseZeroAfterAShortCrossfade)
{
    OscillatorRig played(rate);
    OscillatorRig fresh(rate);
    for (OscillatorRig* rig : {&played, &fresh})
        for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
            rig->osc(index).wave.set_value(0.5f * static_cast<float>(index + 2));
    played.play(60.0f);
    played.render(777);
    // A glide still running at the reset is abandoned.
    played.synth_data->glide.set_value(1.0f);
    played.play(64.0f);
    played.render(100);
    const float before = played.output(0).back();
    played.reset_phase();
    played.clear_recordings();
    played.render(2048);

    fresh.play(64.0f);
    fresh.render(2048);

    EXPECT_NEAR(played.output(0).front(), before, 0.05f) << "the crossfade starts from the last sample";
    // 1 ms at 48 kHz is 48 samples, so samples 48 to 2047 are compared.
    const int crossfade = static_cast<int>(rate * 0.001);
    for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
        for (std::size_t n = static_cast<std::size_t>(crossfade); n < 2048; ++n)
            ASSERT_NEAR(played.output(index)[n], fresh.output(index)[n], 1e-4f)
                << "oscillator " << index << " sample " << n;
}

// Runs of exact zeros in the second oscillator's sawtooth: it is waiting.
struct Waits
{
    int master_cycles = 0;
    int ending_at_master_cycle = 0;
    int runs = 0;
    // Starts above any real run, so the first one replaces it. Without runs it stays at 2^30 and
    // longest at 0, so check runs before using either.
    int shortest = 1 << 30;
    int longest = 0;
};

// Scans from settle on and closes a run at the first nonzero sample, which is also where the
// master's flag is looked up. A run still open at the end of the recording is not counted.
Waits waits_of(const OscillatorRig& rig, int index, std::size_t settle)
{
    Waits waits;
    const auto& out = rig.output(index);
    int run = 0;
    for (std::size_t n = settle; n < out.size(); ++n)
    {
        const bool master_cycle = rig.sync_flags[n] != 0.0f;
        waits.master_cycles += master_cycle ? 1 : 0;
        if (out[n] == 0.0f)
        {
            ++run;
            continue;
        }
        // A single zero may be the sawtooth passing through 0, so a wait needs at least two in a
        // row.
        if (run >= 2)
        {
            ++waits.runs;
            waits.ending_at_master_cycle += master_cycle ? 1 : 0;
            waits.shortest = std::min(waits.shortest, run);
            waits.longest = std::max(waits.longest, run);
        }
        run = 0;
    }
    return waits;
}

TEST(HardSync, AtAFifthTheSecondOscillatorRestartsAtEveryMasterCycleAtUnisonItRunsFree)
{
    OscillatorRig rig(rate);
    rig.osc(1).wave.set_value(2.0f);
    rig.osc(2).wave.set_value(2.0f);
    rig.osc(1).octave.set_value(7.0f);
    rig.play(69.0f);
    rig.render(static_cast<int>(rate));

    const std::size_t settle = 1000;
    const Waits fifth = waits_of(rig, 1, settle);
    // 47000 samples at about 109.1 per cycle hold about 430 master cycles. One run fewer is
    // allowed below, as the recording can stop during a wait.
    EXPECT_GT(fifth.master_cycles, 400);
    EXPECT_GE(fifth.runs, fifth.master_cycles - 1);
    EXPECT_EQ(fifth.ending_at_master_cycle, fifth.runs) << "each wait ends as the master's cycle begins";
    // Its own cycle is 2^(-7/12) of the master's: it waits for the rest.
    const double master_period = rate / 440.0;
    // 109.09 * (1 - 0.6674) is about 36.3 samples, so with the tolerance of 2 each wait may last
    // 35 to 38.
    const double expected = master_period * (1.0 - std::exp2(-7.0 / 12.0));
    EXPECT_NEAR(fifth.shortest, expected, 2.0);
    EXPECT_NEAR(fifth.longest, expected, 2.0);

    EXPECT_EQ(waits_of(rig, 2, settle).runs, 0) << "transpose 0 with sync on runs freely";
}

TEST(HardSync, WithoutSyncAUnisonTransposeLinesUpWithTheMasterOnce)
{
    OscillatorRig rig(rate);
    rig.osc(1).wave.set_value(2.0f);
    rig.osc(1).sync.set_value(0.0f);
    rig.osc(1).octave.set_value(5.0f);
    rig.play(69.0f);
    rig.render(4800);
    EXPECT_EQ(waits_of(rig, 1, 0).runs, 0);

    rig.osc(1).octave.set_value(0.0f);
    rig.clear_recordings();
    // Half a second holds about 220 master cycles. Only one may end a wait: after lining up, the
    // oscillator keeps pace by itself. Scanning from sample 0 catches a wait that begins at once.
    rig.render(static_cast<int>(rate / 2));
    const Waits once = waits_of(rig, 1, 0);
    EXPECT_EQ(once.runs, 1);
    EXPECT_EQ(once.ending_at_master_cycle, 1);
}
}  // namespace
}  // namespace velkora
