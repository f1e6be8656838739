// The voice's decisions on key events, pedals, the pitch wheel and controllers,
// with the arpeggiator off.

#include "VoiceFixture.h"

#include "oscillators/MasterOSC.h"
#include "oscillators/SecondOSC.h"

#include <ostream>
#include <tuple>

namespace velkora
{
namespace
{
using test::VoiceTest;

constexpr float max_velocity = 127.0f;

class VoiceNotes : public VoiceTest
{
protected:
    // With sensitivity 0 the voice's velocity is the key velocity / 127, so the tests can tell
    // which key it came from.
    VoiceNotes() { synth_data->get_amp_env().velosivity.set_value(0.0f); }

    // Compares the target note of three oscillators, so one that misses a retune fails the test.
    void expect_pitch(float note)
    {
        EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), note);
        EXPECT_FLOAT_EQ(voice->get_second_osc(1).get_target_note(), note);
        EXPECT_FLOAT_EQ(voice->get_second_osc(2).get_target_note(), note);
    }
};

TEST_F(VoiceNotes, ReleasingTheNewestKeyReturnsToTheHeldOneWithoutRestartThenReleasingItReleasesAll)
{
    // Different velocities show that the older key comes back with its own: 127 / 127 = 1.0, not
    // 32 / 127.
    key_down(60, 127);
    key_down(64, 32);
    settle_envelopes();

    key_up(64);
    EXPECT_EQ(voice->get_current_note(), 60);
    EXPECT_FLOAT_EQ(voice->get_velocity(), 1.0f);
    expect_pitch(60.0f);
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);
    expect_stages(filter_envelopes(), ENV::SUSTAIN);
    expect_stages(eq_envelopes(), ENV::SUSTAIN);

    key_up(60);
    EXPECT_EQ(voice->get_current_note(), -1);
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);
    expect_stages(filter_envelopes(), ENV::RELEASE);
    expect_stages(eq_envelopes(), ENV::RELEASE);
}

TEST_F(VoiceNotes, ReleasingTheOlderKeyKeepsTheSoundingOneUntouched)
{
    key_down(60, 127);
    key_down(64, 32);
    settle_envelopes();

    // Key 60 is no longer the active one, so its release just shortens the stack: note, velocity
    // and pitch stay with 64.
    key_up(60);
    EXPECT_EQ(voice->get_current_note(), 64);
    EXPECT_FLOAT_EQ(voice->get_velocity(), 32.0f / max_velocity);
    expect_pitch(64.0f);
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);
    EXPECT_TRUE(synth->get_note_stack().is_active_note(64));
}

TEST_F(VoiceNotes, OffForAKeyNotHeldReturnsWithoutRestartAndOffWithNoKeyIsIgnored)
{
    key_down(60);
    settle_envelopes();
    // No entry matches 61, yet 60 is still held, so the voice stays on 60 and the envelopes do not
    // restart.
    key_up(61);
    EXPECT_EQ(voice->get_current_note(), 60);
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);

    key_up(60);
    // Put back to sustain by hand, since the envelope is already releasing; a second off that was
    // acted on would show as a new release.
    amp().set_stage(ENV::SUSTAIN);
    key_up(60);
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);
}

TEST_F(VoiceNotes, PressingAHeldKeyAgainRestartsButIsNotStacked)
{
    key_down(60);
    settle_envelopes();
    key_down(60);
    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
    // One entry for two presses means that a single key_up() empties the stack and releases the
    // note.
    EXPECT_EQ(synth->get_note_stack().get_held_count(), 1);

    key_up(60);
    EXPECT_EQ(voice->get_current_note(), -1);
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);
}

class Legato : public VoiceNotes, public testing::WithParamInterface<bool>
{
};

TEST_P(Legato, FirstKeyRestartsAndASecondHeldKeyRestartsOnlyWithoutConnect)
{
    const bool connect = GetParam();
    arp().connect.set_value(connect ? 1.0f : 0.0f);

    key_down(60);
    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
    expect_stages(filter_envelopes(), ENV::ATTACK);
    expect_stages(eq_envelopes(), ENV::ATTACK);
    // Without this the envelopes would still be in attack, and a second key that restarts them
    // could not be told from one that does not.
    settle_envelopes();

    key_down(64);
    expect_pitch(64.0f);
    const int expected = connect ? ENV::SUSTAIN : ENV::ATTACK;
    EXPECT_EQ(amp().get_stage(), expected);
    expect_stages(filter_envelopes(), expected);
    expect_stages(eq_envelopes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Connect, Legato, testing::Bool());

class VelocitySensitivity : public VoiceNotes, public testing::WithParamInterface<std::tuple<float, int, float>>
{
};

TEST_P(VelocitySensitivity, ScalesTheKeyVelocity)
{
    const auto [sensitivity, key_velocity, expected] = GetParam();
    synth_data->get_amp_env().velosivity.set_value(sensitivity);
    key_down(60, key_velocity);
    // The rule is (1 - sensitivity) × velocity / 127 + sensitivity. At 0.5 and velocity 1 this is
    // 0.5 + 0.5 / 127, about 0.504; at sensitivity 1 the key velocity drops out and the result is
    // 1.
    EXPECT_FLOAT_EQ(voice->get_velocity(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VelocitySensitivity,
                         testing::Values(std::tuple{0.0f, 64, 64.0f / max_velocity},
                                         std::tuple{0.0f, 127, 1.0f}, std::tuple{1.0f, 1, 1.0f},
                                         std::tuple{1.0f, 64, 1.0f},
                                         std::tuple{0.5f, 1, 0.5f + 0.5f / max_velocity}));

class PitchWheel : public VoiceNotes, public testing::WithParamInterface<std::tuple<int, float>>
{
};

TEST_P(PitchWheel, MapsTheWheelToSemitonesAndKeepsItForTheNextKey)
{
    const auto [value, semitones] = GetParam();
    key_down(60);
    handle(juce::MidiMessage::pitchWheel(midi_channel, value));
    // Semitones are (value - 8192) / 4096: 0 gives -2, 8192 gives 0, and the top value 16383 stops
    // just short of 2 at about 1.9998.
    EXPECT_FLOAT_EQ(voice->get_pitch_bend(), semitones);
    expect_pitch(60.0f + semitones);

    key_up(60);
    key_down(67);
    // The bend outlives the key, so 67 starts already bent; with the wheel at 0 its target is 65.
    expect_pitch(67.0f + semitones);
}

INSTANTIATE_TEST_SUITE_P(Table, PitchWheel,
                         testing::Values(std::tuple{0, -2.0f}, std::tuple{8192, 0.0f},
                                         std::tuple{16383, 8191.0f / 4096.0f}));

TEST_F(VoiceNotes, PedalReleaseLeavesWhatEachPedalHoldsUntilThatPedalGoesUp)
{
    key_down(60);
    settle_envelopes();

    // Controller 64 holds back the amp envelope, while the filter and EQ envelopes are released at
    // once.
    controller(64, 127);
    voice->release_by_pedal();
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);
    expect_stages(filter_envelopes(), ENV::RELEASE);
    expect_stages(eq_envelopes(), ENV::RELEASE);
    // The pedal going up carries out the amp release that was held back.
    controller(64, 0);
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);

    settle_envelopes();
    // Controller 66 does the reverse: the amp envelope releases, and the filter and EQ envelopes
    // wait for the pedal.
    controller(66, 127);
    voice->release_by_pedal();
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);
    expect_stages(filter_envelopes(), ENV::SUSTAIN);
    expect_stages(eq_envelopes(), ENV::SUSTAIN);
    controller(66, 0);
    expect_stages(filter_envelopes(), ENV::RELEASE);
    expect_stages(eq_envelopes(), ENV::RELEASE);
}

TEST_F(VoiceNotes, ANewNoteCancelsAPendingPedalRelease)
{
    controller(64, 127);
    voice->release_by_pedal();
    EXPECT_TRUE(voice->is_sustain_pending());

    key_down(62);
    EXPECT_FALSE(voice->is_sustain_pending());
    // The stage is set to sustain so that a leftover release would show when the pedal goes up.
    settle_envelopes();
    controller(64, 0);
    EXPECT_EQ(amp().get_stage(), ENV::SUSTAIN);
}

TEST_F(VoiceNotes, PedalsNeverDelayANoteOff)
{
    controller(64, 127);
    controller(66, 127);
    key_down(60);
    settle_envelopes();
    key_up(60);
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);
    expect_stages(filter_envelopes(), ENV::RELEASE);
}

// The three pedal flags are the states expected after the message, and reaches_learn tells whether
// the router gets it.
struct ControllerCase
{
    int number;
    int value;
    bool reaches_learn;
    bool sustain;
    bool sostenuto;
    bool soft;
};

std::ostream& operator<<(std::ostream& out, const ControllerCase& c)
{
    return out << "controller " << c.number << " value " << c.value;
}

class Controllers : public VoiceNotes, public testing::WithParamInterface<ControllerCase>
{
};

TEST_P(Controllers, PedalsAndModeMessagesStayWithTheSynthesiserAndTheRestGoToMidiLearn)
{
    const ControllerCase& c = GetParam();
    key_down(60);
    // Sent on channel 3 while the key is on channel 1: pedals still act, and the router is given
    // the message's own channel.
    handle(juce::MidiMessage::controllerEvent(3, c.number, c.value));

    EXPECT_EQ(router.calls, c.reaches_learn ? 1 : 0);
    if (c.reaches_learn)
    {
        EXPECT_EQ(router.last_channel, 3);
        EXPECT_EQ(router.last_number, c.number);
        EXPECT_EQ(router.last_value, c.value);
    }
    EXPECT_EQ(voice->is_sustain_down(), c.sustain);
    EXPECT_EQ(voice->is_sostenuto_down(), c.sostenuto);
    EXPECT_EQ(synth->is_soft_pedal_down(), c.soft);
    // Not even all-notes-off cuts the note: the voice ignores stopNote.
    EXPECT_EQ(voice->get_current_note(), 60);
}

// 64 and 63 mark the border for the sustain pedal: down at 64, up at 63. Messages 120 and 123 stay
// with the synthesiser, but 121 goes on to the router.
INSTANTIATE_TEST_SUITE_P(Table, Controllers,
                         testing::Values(ControllerCase{0, 127, false, false, false, false},
                                         ControllerCase{64, 64, false, true, false, false},
                                         ControllerCase{64, 63, false, false, false, false},
                                         ControllerCase{66, 127, false, false, true, false},
                                         ControllerCase{67, 100, false, false, false, true},
                                         ControllerCase{120, 0, false, false, false, false},
                                         ControllerCase{123, 0, false, false, false, false},
                                         ControllerCase{1, 77, true, false, false, false},
                                         ControllerCase{74, 5, true, false, false, false},
                                         ControllerCase{121, 0, true, false, false, false}));
}  // namespace
}  // namespace velkora
