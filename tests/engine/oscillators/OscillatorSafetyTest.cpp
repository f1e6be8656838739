// The audio-thread contract: no allocation, and finite, normal samples at the
// extreme rates with extreme notes and every control at its limits.

#include "OscillatorRig.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace velkora
{
namespace
{
using test::count_allocations;
using test::OscillatorRig;

// Odd and even rounds swap most controls between two settings. The wave moves through seven
// positions from 0 to 3 in halves, shifted by one per oscillator: round 5 gives 2.5, 3 and 0. LFO
// modulation is on every third round, so it meets both even rounds (0, 6) and odd ones (3, 9).
void set_everything_extreme(OscillatorRig& rig, int round)
{
    const bool odd = round % 2 != 0;
    rig.synth_data->octave_offset.set_value(odd ? 2.0f : -2.0f);
    rig.synth_data->glide.set_value(odd ? 1.0f : 0.00002f);
    rig.fm().fm_multi.set_value(odd ? 1.0f : 0.0f);
    rig.fm().fm_swing.set_value(1.0f);
    rig.fm().fm_phase.set_value(odd ? 1.0f : 0.3f);
    rig.fm().master_shift.set_value(odd ? 1.0f : 0.5f);
    rig.fm().sync.set_value(odd ? 1.0f : 0.0f);
    for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
    {
        rig.osc(index).wave.set_value(static_cast<float>((round + index) % 7) * 0.5f);
        rig.osc(index).fm_power.set_value(1.0f);
        // Transposes in semitones: oscillator 1 goes three octaves up while the other two go three
        // octaves down.
        rig.osc(index).octave.set_value(index == 1 ? 36.0f : -36.0f);
        rig.osc(index).sync.set_value(odd ? 1.0f : 0.0f);
        rig.osc(index).is_lfo_mod.set_value(round % 3 == 0 ? 1.0f : 0.0f);
        rig.lfo_values[static_cast<std::size_t>(index)] = odd ? 1.0f : -1.0f;
        rig.lfo_depths[static_cast<std::size_t>(index)] = odd ? 1.0f : -1.0f;
    }
}

TEST(AudioThread, ProcessingNotesAndResetsNeverAllocate)
{
    OscillatorRig rig(48000.0);
    set_everything_extreme(rig, 1);
    rig.play(60.0f);
    // Eight blocks run before counting starts, so whatever the first blocks allocate, the
    // recordings included, stays out of the count.
    rig.render(4096);
    const long allocations = count_allocations(
        [&]
        {
            for (int round = 0; round < 20; ++round)
            {
                rig.master->set_note(static_cast<float>(40 + round), 0);
                rig.second(1).set_note(static_cast<float>(40 + round), 0);
                rig.second(2).set_note(static_cast<float>(40 + round), 0);
                if (round % 5 == 0)
                    rig.reset_phase();
                // render() would not do here: it appends to the recording vectors, whose growth
                // allocates.
                rig.process_block(rig.block);
            }
        });
    EXPECT_EQ(allocations, 0);
}

class ExtremeRates : public testing::TestWithParam<double>
{
};

TEST_P(ExtremeRates, LongRunsWithExtremeNotesStayFiniteNormalAndBounded)
{
    OscillatorRig rig(GetParam());
    const float notes[] = {-60.0f, 0.0f, 127.0f, 200.0f, 69.0f, -200.0f};
    for (int round = 0; round < 12; ++round)
    {
        set_everything_extreme(rig, round);
        rig.play(notes[round % 6]);
        // Round 6 has already set its note at the old rate, so the change reaches a note that is
        // playing. Rounds 0 to 5 use the first rate and 6 to 11 the other, which gives each of the
        // six notes both rates.
        if (round == 6)
            // Half-way the rate jumps to the other extreme.
            rig.notifyer.set_sample_rate(GetParam() == 8000.0 ? 192000.0 : 8000.0);
        rig.clear_recordings();
        // One second at the current rate: 8000 or 192000 samples per round.
        rig.render(static_cast<int>(rig.notifyer.get_sample_rate()));
        for (std::size_t n = 0; n < rig.fm_signal.size(); ++n)
        {
            for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
            {
                const float x = rig.output(index)[n];
                ASSERT_TRUE(std::isfinite(x)) << "round " << round << " oscillator " << index << " sample " << n;
                // FLT_MIN is the smallest normal float. Exact zero passes, but a smaller nonzero
                // value is a denormal, which can be very slow to compute with.
                ASSERT_TRUE(x == 0.0f || std::abs(x) >= FLT_MIN) << "denormal, round " << round;
                ASSERT_LT(std::abs(x), 8.0f) << "round " << round << " oscillator " << index << " sample " << n;
            }
            const float fm = rig.fm_signal[n];
            ASSERT_TRUE(std::isfinite(fm) && (fm == 0.0f || std::abs(fm) >= FLT_MIN)) << "round " << round;
        }
    }
}

// Each rate jumps to the other, so the change is tested upwards and downwards.
INSTANTIATE_TEST_SUITE_P(Rates, ExtremeRates, testing::Values(8000.0, 192000.0));
}  // namespace
}  // namespace velkora
