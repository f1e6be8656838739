// Pitch: tuning reference, octave offset and transpose, the 5 Hz floor, the
// microtuning master and the glide times, all measured on the rendered sine.

#include "OscillatorRig.h"
#include "SignalAnalysis.h"

#include "TuningClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>

namespace velkora
{
namespace
{
using test::OscillatorRig;
using test::semitones_between;
using test::zero_crossing_frequency;

constexpr double a4 = 440.0;
constexpr double cents_per_semitone = 100.0;

class ReferencePitch : public testing::TestWithParam<double>
{
};

TEST_P(ReferencePitch, Note69SoundsAt440HzOnEveryOscillator)
{
    const double rate = GetParam();
    OscillatorRig rig(rate);
    rig.play(69.0f);
    // This holds a number of samples, not seconds: four seconds of signal, 176400 at 44100 Hz.
    const auto seconds = static_cast<int>(rate * 4.0);
    rig.render(seconds);
    for (int index = 0; index < OscillatorRig::OSCILLATORS; ++index)
    {
        const double hz = zero_crossing_frequency(rig.output(index), rate, 0, rig.output(index).size());
        // The tolerance is a tenth of a cent, about 0.025 Hz at this pitch.
        EXPECT_NEAR(cents_per_semitone * semitones_between(a4, hz), 0.0, 0.1) << "oscillator " << index << ": " << hz;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReferencePitch, testing::Values(44100.0, 48000.0, 96000.0));

// The offset counts octaves and the transpose semitones. Both expected values are semitones above
// note 57, the note the test plays.
struct IntervalCase
{
    int octave_offset;
    float transpose;
    float lfo_depth;
    double master_semitones;
    double second_semitones;
};

// Lets the test framework print a failing case in words instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const IntervalCase& c)
{
    return out << "offset " << c.octave_offset << ", transpose " << c.transpose << ", lfo depth " << c.lfo_depth;
}

class Intervals : public testing::TestWithParam<IntervalCase>
{
};

TEST_P(Intervals, OctaveOffsetMovesEveryOscillatorAndTransposeOnlyTheSecond)
{
    const IntervalCase& c = GetParam();
    constexpr double rate = 48000.0;
    OscillatorRig rig(rate);
    rig.synth_data->octave_offset.set_value(static_cast<float>(c.octave_offset));
    rig.osc(1).octave.set_value(c.transpose);
    if (c.lfo_depth != 0.0f)
    {
        // A full positive LFO output at this depth moves the transpose towards +36.
        rig.osc(1).is_lfo_mod.set_value(1.0f);
        rig.lfo_values[1] = 1.0f;
        // Starting from a transpose of 0, a depth of 0.5 covers half the way to +36, hence the 18
        // semitones in the table.
        rig.lfo_depths[1] = c.lfo_depth;
    }
    // The second oscillator's own pitch is to be measured, so its sync is turned off.
    rig.osc(1).sync.set_value(0.0f);
    rig.play(57.0f);
    rig.render(static_cast<int>(rate * 2.0));
    // Leaves the first 0.1 s out of the measurement, so that anything still settling after the
    // start cannot bend the result.
    const std::size_t settle = 4800;
    const double base = a4 / 2.0;
    EXPECT_NEAR(semitones_between(base, zero_crossing_frequency(rig.output(0), rate, settle, rig.output(0).size())),
                c.master_semitones, 0.001);
    EXPECT_NEAR(semitones_between(base, zero_crossing_frequency(rig.output(1), rate, settle, rig.output(1).size())),
                c.second_semitones, 0.001);
}

// The offset and the transpose add up for the second oscillator: one octave up and 19 semitones
// down give 12 - 19 = -7, while the first oscillator stays at 12.
INSTANTIATE_TEST_SUITE_P(Table, Intervals,
                         testing::Values(IntervalCase{1, 0.0f, 0.0f, 12.0, 12.0}, IntervalCase{-2, 0.0f, 0.0f, -24.0, -24.0},
                                         IntervalCase{0, 7.0f, 0.0f, 0.0, 7.0}, IntervalCase{0, -12.0f, 0.0f, 0.0, -12.0},
                                         IntervalCase{1, -19.0f, 0.0f, 12.0, -7.0},
                                         IntervalCase{0, 0.0f, 0.5f, 0.0, 18.0}));

TEST(LowestFrequency, PitchesBelow5HzHoldAt5Hz)
{
    constexpr double rate = 48000.0;
    OscillatorRig rig(rate);
    rig.osc(1).octave.set_value(-36.0f);
    rig.osc(1).sync.set_value(0.0f);
    rig.osc(2).octave.set_value(-36.0f);
    // Note -40 would be about 0.8 Hz, and 36 semitones lower about 0.1 Hz, so both oscillators lie
    // well below the floor.
    rig.play(-40.0f);
    // Five seconds hold about 25 cycles at 5 Hz, enough for a steady reading from zero crossings.
    rig.render(static_cast<int>(rate * 5.0));
    for (int index = 0; index < 2; ++index)
        EXPECT_NEAR(zero_crossing_frequency(rig.output(index), rate, 0, rig.output(index).size()), 5.0, 0.005)
            << "oscillator " << index;
}

class ScaleMaster : public TuningMaster
{
public:
    double retuning_in_semitones(int note, int) const override
    {
        // A key without an entry is not retuned. find is used because the method is const and must
        // not insert into the map.
        const auto found = offsets.find(note);
        return found != offsets.end() ? found->second : 0.0;
    }
    std::map<int, double> offsets;
};

class MicroTuning : public testing::Test
{
protected:
    MicroTuning()
    {
        state.client.register_client();
        TuningClient::connect_master(&master);
        rig.synth_data->set_tuning_state(&state);
    }
    // The connection is made through a static call and would outlive the fixture. Clearing it
    // here, before the members are destroyed, leaves no pointer to a dead master for the next
    // test.
    ~MicroTuning() override { TuningClient::connect_master(nullptr); }

    double measure(float note)
    {
        // Drops the previous note's samples, so that the frequency is taken from the new note
        // alone.
        rig.clear_recordings();
        rig.play(note);
        rig.render(static_cast<int>(rate));
        return zero_crossing_frequency(rig.output(0), rate, 0, rig.output(0).size());
    }

    static constexpr double rate = 48000.0;
    // master and state come before rig, so they still exist while the rig that was given the state
    // is destroyed.
    ScaleMaster master;
    TuningState state;
    OscillatorRig rig{rate};
};

TEST_F(MicroTuning, TheConnectedMasterRetunesEachKeyAndFractionalNotesBlendNeighbours)
{
    // Key 69 sounds as 69.5 and key 70 as 71. Note 69.5 then lands halfway, at 70.25, which is
    // 1.25 semitones above the reference.
    master.offsets = {{69, 0.5}, {70, 1.0}};
    EXPECT_NEAR(semitones_between(a4, measure(69.0f)), 0.0, 0.001) << "equal temperament until the mode says otherwise";

    state.mode = TuningState::FROM_MASTER;
    EXPECT_NEAR(semitones_between(a4, measure(69.0f)), 0.5, 0.001);
    // Halfway between 69 + 0.5 and 70 + 1.
    EXPECT_NEAR(semitones_between(a4, measure(69.5f)), 1.25, 0.001);
}

// Sliding from note 57 to 69, the pitch at time t of the rendered signal in semitones.
double note_at(const std::vector<float>& out, double rate, std::size_t centre)
{
    // The window of 1400 samples spans about 14 cycles at 440 Hz and lies evenly around the
    // centre, so a linear slide averages out to the pitch there. The centre must be at least 700,
    // or the unsigned subtraction wraps around.
    constexpr std::size_t half_window = 700;
    return 69.0 + semitones_between(a4, zero_crossing_frequency(out, rate, centre - half_window, centre + half_window));
}

// samples is the expected length of the glide at 44100 Hz. A glide of 1 lasts 22050 samples, half
// a second.
struct GlideCase
{
    float glide;
    int samples;
};

std::ostream& operator<<(std::ostream& out, const GlideCase& c)
{
    return out << "glide " << c.glide << " over " << c.samples << " samples";
}

class GlideTime : public testing::TestWithParam<GlideCase>
{
};

TEST_P(GlideTime, ThePitchSlidesLinearlyInSemitonesAndArrivesOnTime)
{
    const GlideCase& c = GetParam();
    constexpr double rate = 44100.0;
    OscillatorRig rig(rate);
    rig.play(57.0f);
    // The first note sounds for 0.1 s before the glide is set, which gives the slide a pitch to
    // start from.
    rig.render(4410);
    rig.synth_data->glide.set_value(c.glide);
    rig.play(69.0f);
    rig.clear_recordings();
    // The extra samples keep the last window, centred 1000 samples after the arrival, inside the
    // recording.
    rig.render(c.samples + 8000);

    for (int index = 0; index < 2; ++index)
    {
        const auto& out = rig.output(index);
        if (c.samples == 0)
        {
            EXPECT_NEAR(note_at(out, rate, 800), 69.0, 0.02) << "oscillator " << index << " jumps";
            continue;
        }
        const auto half = static_cast<std::size_t>(c.samples / 2);
        EXPECT_NEAR(note_at(out, rate, half), 63.0, 0.1) << "oscillator " << index;
        // At sample 20050 of 22050 the line has reached 57 + 12 * 20050 / 22050, about 67.9.
        const auto late = static_cast<std::size_t>(c.samples) - 2000;
        EXPECT_NEAR(note_at(out, rate, late), 57.0 + 12.0 * static_cast<double>(late) / c.samples, 0.1)
            << "oscillator " << index;
        EXPECT_NEAR(note_at(out, rate, static_cast<std::size_t>(c.samples) + 1000), 69.0, 0.01)
            << "oscillator " << index << " has arrived";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GlideTime, testing::Values(GlideCase{0.0f, 0}, GlideCase{1.0f, 22050}));

// How far behind an instant jump a linear glide of the given length leaves the phase.
double glide_phase_lag(double from_note, double to_note, int length, double rate)
{
    double lag = 0.0;
    const double target_hz = a4 * std::exp2((to_note - 69.0) / 12.0);
    for (int k = 0; k < length; ++k)
    {
        // The first sample has already taken one step and the last is exactly on the target. From
        // 69 to 93 in ten steps, the glide begins at 71.4.
        const double note = to_note + (from_note - to_note) * (length - 1 - k) / length;
        // Adds up, in radians, how much less phase each gliding sample gains than a sample at the
        // target pitch.
        lag += 2.0 * std::numbers::pi * (target_hz - a4 * std::exp2((note - 69.0) / 12.0)) / rate;
    }
    return lag;
}

TEST(ShortGlide, TheMasterGlidesAtLeastTenSamplesWhileASecondOscillatorJumps)
{
    constexpr double rate = 44100.0;
    OscillatorRig rig(rate);
    rig.play(69.0f);
    rig.render(1000);
    // 0.44 samples by the formula: the master still takes 10, the second jumps.
    rig.synth_data->glide.set_value(0.00002f);
    rig.play(93.0f);
    rig.clear_recordings();
    rig.render(4096);

    const double target_hz = a4 * 4.0;
    // Ten samples are too short for a pitch reading, so the phase is used instead. Once both
    // oscillators run at 1760 Hz their phase difference stays constant and shows what the glide
    // cost the master.
    const double master_phase = std::arg(test::tone(rig.output(0), rate, target_hz, 1024, 2048));
    const double second_phase = std::arg(test::tone(rig.output(1), rate, target_hz, 1024, 2048));
    // The difference of two angles can be off by a full turn, and remainder brings it back to
    // between -pi and pi.
    const double lag = std::remainder(second_phase - master_phase, 2.0 * std::numbers::pi);
    EXPECT_NEAR(lag, glide_phase_lag(69.0, 93.0, 10, rate), 0.02);
    // Ten steps lag by about 1.05 radians and nine by about 0.94. That gap is wider than the
    // tolerance of 0.02, so a glide one sample short would be noticed.
    EXPECT_GT(glide_phase_lag(69.0, 93.0, 10, rate) - glide_phase_lag(69.0, 93.0, 9, rate), 0.05)
        << "the measurement tells ten samples from nine";
}
}  // namespace
}  // namespace velkora
