// The voice's decisions at key events and steps while the arpeggiator runs.

#include "VoiceFixture.h"

#include "oscillators/MasterOSC.h"
#include "sequencer/ArpSequencer.h"

#include <ostream>
#include <tuple>

namespace velkora
{
namespace
{
using test::VoiceTest;

constexpr double arp_rate = 44100.0;
constexpr int arp_block = 512;
// A sixteenth at 120 bpm and 44100 Hz lasts 5512.5 samples.
constexpr int samples_to_second_step = 5512;

// Turns the arpeggiator back on, which the base fixture switches off, and prepares again for 44100
// Hz.
class ArpVoice : public VoiceTest
{
protected:
    ArpVoice()
    {
        prepare(arp_rate, arp_block);
        arp().is_on.set_value(1.0f);
        synth_data->get_amp_env().velosivity.set_value(0.0f);
    }

    void render_blocks(int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            render(arp_block);
    }

    // Where this block's clock stands, as the voice will see it.
    std::int64_t next_block_clock() const
    {
        // A playing host supplies the position, which render() moves on after each block; with a
        // stopped one the engine's own clock counts.
        return host.transport.isPlaying ? host.transport.timeInSamples : runtime_info.arp_clock;
    }
};

class PatternRestart : public ArpVoice, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        host.transport.isPlaying = GetParam();
        // A stopped transport stands somewhere else than the engine clock.
        host.transport.timeInSamples = GetParam() ? 10000 : 777777;
        // With the host playing, three blocks move the position from 10000 to 11536, so a start
        // position left at 0 cannot pass.
        render_blocks(3);
    }
};

TEST_P(PatternRestart, AKeyRestartsThePatternAtItsBlockSoAnOffFirstStepWaitsForTheNext)
{
    // The first sounding step is step 1 with 7 semitones, which gives the 64 + 7 = 71 expected at
    // the end.
    arp().step[1].set_value(1.0f);
    arp().tune[1].set_value(7.0f);
    // Note events act at the start of their block, and so does the pattern.
    constexpr int key_sample = 100;
    const std::int64_t block_clock = next_block_clock();

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(midi_channel, 64, static_cast<juce::uint8>(100)), key_sample);
    render(arp_block, midi);
    EXPECT_EQ(voice->get_arp_sequencer().get_start_position(), block_clock);
    EXPECT_EQ(voice->get_current_note(), 64);
    EXPECT_EQ(amp().get_stage(), ENV::IDLE);
    EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 60.0f) << "no retune before the first active step";

    // The block holding the step's first sample starts it.
    constexpr int blocks_before_step = samples_to_second_step / arp_block;
    // 5512 / 512 gives 10. The key's block covers samples 0 to 511 and nine more reach 5119, still
    // short of the step; the next one covers 5120 to 5631 and holds sample 5512.
    render_blocks(blocks_before_step - 1);
    EXPECT_EQ(amp().get_stage(), ENV::IDLE);

    render_blocks(1);
    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
    EXPECT_EQ(voice->get_arp_sequencer().get_current_step(), 1);
    EXPECT_EQ(voice->get_arp_velocity_step(), 1);
    EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 71.0f);
}

INSTANTIATE_TEST_SUITE_P(HostPlaying, PatternRestart, testing::Bool());

TEST_F(ArpVoice, AnActiveFirstStepSoundsAtTheKeyWithItsTranspose)
{
    arp().step[0].set_value(1.0f);
    arp().tune[0].set_value(3.0f);
    key_down(64);

    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
    expect_stages(filter_envelopes(), ENV::ATTACK);
    expect_stages(eq_envelopes(), ENV::ATTACK);
    EXPECT_TRUE(voice->is_step_connected());
    EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 67.0f);

    // 4096 above the centre is one semitone: 64 + 3 + 1 = 68.
    handle(juce::MidiMessage::pitchWheel(midi_channel, 8192 + 4096));
    EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), 68.0f) << "the wheel keeps the step transpose";
}

class SecondKey : public ArpVoice, public testing::WithParamInterface<bool>
{
};

TEST_P(SecondKey, RestartsThePatternUnlessConnected)
{
    const bool connect = GetParam();
    arp().connect.set_value(connect ? 1.0f : 0.0f);
    arp().step[0].set_value(1.0f);
    key_down(60);
    settle_envelopes();

    key_down(64);
    EXPECT_EQ(voice->get_current_note(), 64);
    // A restart shows as a new attack of the settled envelopes, while a connected key leaves them
    // in sustain.
    EXPECT_EQ(amp().get_stage(), connect ? ENV::SUSTAIN : ENV::ATTACK);
    // Tied, the new key waits for the next step.
    EXPECT_FLOAT_EQ(voice->get_master_osc().get_target_note(), connect ? 60.0f : 64.0f);
}

INSTANTIATE_TEST_SUITE_P(Connect, SecondKey, testing::Bool());

class SequencerRelease : public ArpVoice, public testing::WithParamInterface<bool>
{
};

TEST_P(SequencerRelease, ReleasingAllKeysKeepsTheNoteOnlyInSequencerMode)
{
    const bool sequencer = GetParam();
    arp().is_seq.set_value(sequencer ? 1.0f : 0.0f);
    key_down(60);
    key_up(60);
    // -1 means no current note. The release empties the held keys in both cases, but sequencer
    // mode keeps 60 as the note for its steps.
    EXPECT_EQ(voice->get_current_note(), sequencer ? 60 : -1);
}

INSTANTIATE_TEST_SUITE_P(IsSeq, SequencerRelease, testing::Bool());

// expected_stage is the amp envelope's stage once step 3 has begun, given as one of the ENV stage
// values.
struct TieCase
{
    bool connect;
    bool next_step_on;
    int expected_stage;
};

std::ostream& operator<<(std::ostream& out, const TieCase& c)
{
    return out << "connect " << c.connect << ", next step on " << c.next_step_on;
}

class SequencerSteps : public ArpVoice, public testing::WithParamInterface<TieCase>
{
};

TEST_P(SequencerSteps, AnActiveStepRestartsOrTiesAndAnOffStepReleases)
{
    const TieCase& c = GetParam();
    constexpr float sensitivity = 0.5f;
    constexpr int key_velocity = 64;
    synth_data->get_amp_env().velosivity.set_value(sensitivity);
    arp().is_seq.set_value(1.0f);
    arp().connect.set_value(c.connect ? 1.0f : 0.0f);
    arp().step[2].set_value(1.0f);
    arp().step[3].set_value(c.next_step_on ? 1.0f : 0.0f);

    // The sequencer counts from clock 0: step 2 starts at 11024, step 3 at 16537.
    key_down(60, key_velocity);
    EXPECT_EQ(amp().get_stage(), ENV::IDLE) << "in sequencer mode only steps start envelopes";
    // 11024 / 512 + 1 = 22 blocks; the last one spans samples 10752 to 11263 and so contains the
    // start of step 2. key_down() itself renders nothing, so the count begins at clock 0.
    render_blocks(11024 / arp_block + 1);
    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
    EXPECT_TRUE(voice->is_step_connected());

    settle_envelopes();
    // 33 blocks in total less the 22 done leaves 11, ending with the block from 16384 to 16895
    // that holds 16537.
    render_blocks(16537 / arp_block + 1 - (11024 / arp_block + 1));
    // The release begins inside a rendered block and may already have run out, so idle counts as
    // released too.
    if (c.expected_stage == ENV::RELEASE)
        EXPECT_TRUE(amp().get_stage() == ENV::RELEASE || amp().get_stage() == ENV::IDLE);
    else
        EXPECT_EQ(amp().get_stage(), c.expected_stage);
    // Every step plays the key's velocity; the sensitivity is applied once.
    EXPECT_FLOAT_EQ(voice->get_velocity(), (1.0f - sensitivity) * key_velocity / 127.0f + sensitivity);
}

// An off step releases with connect on as well; the tie matters between two active steps.
INSTANTIATE_TEST_SUITE_P(Table, SequencerSteps,
                         testing::Values(TieCase{false, true, ENV::ATTACK}, TieCase{true, true, ENV::SUSTAIN},
                                         TieCase{false, false, ENV::RELEASE}, TieCase{true, false, ENV::RELEASE}));
}  // namespace
}  // namespace velkora
