// The block path: MIDI timing within a block, falling silent, and a long
// random session that must neither allocate nor produce non-finite samples.

#include "VoiceFixture.h"

#include "oscillators/MasterOSC.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <ostream>
#include <random>

namespace velkora
{
namespace
{
using test::count_allocations;
using test::VoiceTest;

// The timestamps fall into three groups around a block of 512: before it (-5), inside it (0 to
// 400) and from its end on (512 and 812). Each group leaves a trace that the checks can tell
// apart.
TEST_F(VoiceTest, EventsInsideTheBlockActBeforeItsFirstSampleAndTheRestAfterIt)
{
    constexpr int count = 512;
    // The shortest release (1 ms) ends inside the next block.
    synth_data->get_amp_env().release.set_value(0.0f);
    juce::MidiBuffer midi;
    // Note 72 has no note-off, so if this event were played, the held count below would be 1 and
    // not 0.
    midi.addEvent(juce::MidiMessage::noteOn(midi_channel, 72, static_cast<juce::uint8>(100)), -5);
    midi.addEvent(juce::MidiMessage::noteOn(midi_channel, 60, static_cast<juce::uint8>(100)), 0);
    midi.addEvent(juce::MidiMessage::noteOn(midi_channel, 64, static_cast<juce::uint8>(100)), 200);
    midi.addEvent(juce::MidiMessage::noteOff(midi_channel, 64), 400);
    // An offset equal to the count is the first sample after the block. Handled before rendering,
    // this note-off would let the 1 ms release, 48 samples at 48 kHz, end within the block, and
    // the stage would already be IDLE.
    midi.addEvent(juce::MidiMessage::noteOff(midi_channel, 60), count);
    // 12288 is half way from the wheel's centre, 8192, to its top, and is expected to read as a
    // bend of 1. It shows that an event 300 samples past the block is handled in this call too.
    midi.addEvent(juce::MidiMessage::pitchWheel(midi_channel, 8192 + 4096), count + 300);

    render(count, midi);
    EXPECT_EQ(synth->get_note_stack().get_held_count(), 0) << "an event before the block is skipped";
    EXPECT_FLOAT_EQ(voice->get_pitch_bend(), 1.0f);
    // Released after the block was rendered: the release runs in the next one.
    EXPECT_EQ(amp().get_stage(), ENV::RELEASE);

    render(count);
    EXPECT_EQ(amp().get_stage(), ENV::IDLE);
}

TEST_F(VoiceTest, ABlockWithoutSamplesStillHandlesItsEvents)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(midi_channel, 60, static_cast<juce::uint8>(100)), 0);
    // With no sample rendered the envelope cannot advance, so a note that was started must still
    // be at the beginning of its attack.
    render(0, midi);
    EXPECT_EQ(voice->get_current_note(), 60);
    EXPECT_EQ(amp().get_stage(), ENV::ATTACK);
}

struct SilenceCase
{
    bool oscilloscope_open;
    bool arp_running_with_a_step;
    // The expected outcome, true only when neither of the two reasons above keeps the voice
    // running.
    bool deactivates;
};

// GoogleTest uses this to name the failing case; without it, it would print the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& out, const SilenceCase& c)
{
    return out << "oscilloscope open " << c.oscilloscope_open << ", arp with a step " << c.arp_running_with_a_step;
}

class FallingSilent : public VoiceTest, public testing::WithParamInterface<SilenceCase>
{
protected:
    // A low rate keeps the tail short: a bar at 1000 bpm is 1920 samples here. Ten blocks of 769
    // give 7690 samples, which is the tail of 7680 plus 10.
    static constexpr double rate = 8000.0;
    // Ten blocks make exactly the tail plus its margin, the case where a voice
    // that stops counting at the limit must still stop.
    static constexpr int block = 769;
    // Four bars at 1000 bpm: 4 × 0.24 s × 8000 Hz.
    static constexpr int tail = 7680;
};

TEST_P(FallingSilent, TheVoiceStopsOnceItsOutputWasSilentForTheTailUnlessSomethingStillNeedsIt)
{
    const SilenceCase& c = GetParam();
    // Replaces the 48 kHz and 512 samples set by the fixture's constructor, and resizes the output
    // to the longer block.
    prepare(rate, block);
    // With sync off the tail follows the speed parameter below, which the expected length of 7680
    // relies on.
    synth_data->sync.set_value(0.0f);
    synth_data->speed.set_value(1000.0f);
    // The shortest release (10 samples here) ends inside the first block.
    synth_data->get_amp_env().release.set_value(0.0f);
    host.oscilloscope_open = c.oscilloscope_open;
    if (c.arp_running_with_a_step)
    {
        arp().is_on.set_value(1.0f);
        // One step per bar: step 15 lies far beyond this test.
        arp().speed_multi.set_value(-15.0f);
        // At 1920 samples per step, step 15 starts at 28800, while the test renders 20 blocks,
        // 15380 samples. The voice must therefore stay active for a step that is set but has not
        // been reached.
        arp().step[15].set_value(1.0f);
    }

    // Pressed and released before any sample is rendered: no note is held any more, yet the voice
    // is active and has its release and tail still to run.
    key_down(60);
    key_up(60);
    EXPECT_EQ(voice->get_current_note(), -1);
    ASSERT_TRUE(voice->isVoiceActive());

    render(block);
    ASSERT_EQ(voice->get_output_stage().get_tail_length(), tail);
    // Rounds up to whole blocks: (7680 + 10 + 768) / 769 gives 10, with nothing left over.
    const int blocks_to_silence = (tail + VelkoraSynthesiserVoice::TAIL_MARGIN + block - 1) / block;
    // One block is already rendered and this adds eight, so 9 × 769 = 6921 samples have passed,
    // short of the 7690 needed. Even the case that deactivates must still be active.
    for (int rendered = 1; rendered < blocks_to_silence - 1; ++rendered)
        render(block);
    EXPECT_TRUE(voice->isVoiceActive());

    // The tenth block brings the total to exactly 7690.
    render(block);
    EXPECT_EQ(voice->isVoiceActive(), !c.deactivates);
    // A stopped voice must also have let go of its sound, and one kept running must still hold it.
    EXPECT_EQ(voice->getCurrentlyPlayingSound() == nullptr, c.deactivates);

    // As many blocks again, to show that the outcome lasts: a stopped voice stays stopped, and one
    // kept running does not merely stop later.
    for (int rendered = 0; rendered < blocks_to_silence; ++rendered)
        render(block);
    EXPECT_EQ(voice->isVoiceActive(), !c.deactivates);
}

// Each reason to keep running is tried alone, so that a broken one cannot hide behind the other.
INSTANTIATE_TEST_SUITE_P(Table, FallingSilent,
                         testing::Values(SilenceCase{false, false, true}, SilenceCase{true, false, false},
                                         SilenceCase{false, true, false}));

// Nothing can ring out of a voice that never sounded: it starts idle rather
// than rendering a tail of silence. Once it has sounded, a reset counts the
// tail afresh, since the echo and loop keep their contents.
TEST_F(VoiceTest, OnlyAVoiceThatHasSoundedRunsItsTailAfterAReset)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    prepare(rate, block);
    const qf_Delay& stage = voice->get_output_stage();
    // Reads the counter and the tail length afresh at each call, so the same check serves before
    // and after a render or reset.
    const auto tail_done = [&stage]
    { return stage.get_silence_counter() >= stage.get_tail_length() + VelkoraSynthesiserVoice::TAIL_MARGIN; };
    EXPECT_TRUE(tail_done());
    render(block);
    EXPECT_TRUE(tail_done());
    // A second reset with no note played in between must not start a tail either.
    prepare(rate, block);
    EXPECT_TRUE(tail_done());

    key_down(57);
    render(block);
    render(block);
    // The output holds only the second of the two blocks. This check proves that the voice has
    // really sounded, without which the checks below would mean nothing.
    EXPECT_GT(output.getMagnitude(0, 0, block), 0.01f) << "the first note sounds";
    key_up(57);
    prepare(rate, block);
    EXPECT_FALSE(tail_done());
    // One block of 512 samples is too short to count the tail out.
    render(block);
    EXPECT_FALSE(tail_done());
}

class RandomSession : public VoiceTest
{
protected:
    static constexpr int blocks = 4000;
    static constexpr int parameter_change_interval = 50;
    static constexpr int max_events = 6;

    // Both ends are included, so a range used as an array index must stop at the last element.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    float flag() { return chance(0.5) ? 1.0f : 0.0f; }

    juce::MidiMessage random_message()
    {
        // Ten equally likely draws: three give a note-on, two a note-off and one each of the other
        // kinds. Both note kinds use keys 36 to 84, so that note-offs often meet a held key. A
        // note-on may have velocity 0, which MIDI treats as a note-off.
        const int channel = uniform(1, 16);
        switch (uniform(0, 9))
        {
            case 0:
            case 1:
            case 2:
                return juce::MidiMessage::noteOn(channel, uniform(36, 84), static_cast<juce::uint8>(uniform(0, 127)));
            case 3:
            case 4:
                return juce::MidiMessage::noteOff(channel, uniform(36, 84));
            case 5:
                return juce::MidiMessage::pitchWheel(channel, uniform(0, 16383));
            case 6:
            {
                constexpr int numbers[] = {0, 1, 64, 66, 67, 74, 120, 123};
                // Four in five controller events come from the list, which includes the MIDI
                // pedals and the all-notes-off message; an even draw would hit a given number once
                // in 128. The index range must follow the list's length.
                const int number = chance(0.8) ? numbers[uniform(0, 7)] : uniform(0, 127);
                return juce::MidiMessage::controllerEvent(channel, number, uniform(0, 127));
            }
            case 7:
                return juce::MidiMessage::programChange(channel, uniform(0, 127));
            case 8:
                return juce::MidiMessage::aftertouchChange(channel, uniform(0, 127), uniform(0, 127));
            default:
                return juce::MidiMessage::channelPressureChange(channel, uniform(0, 127));
        }
    }

    void change_parameters()
    {
        ARPData& a = arp();
        a.is_on.set_value(flag());
        a.is_seq.set_value(flag());
        a.connect.set_value(flag());
        for (int step = 0; step < ARPData::STEP_COUNT; ++step)
        {
            a.step[step].set_value(flag());
            a.tune[step].set_value(static_cast<float>(uniform(-48, 48)));
        }
        a.step_offset.set_value(static_cast<float>(uniform(0, 15)));
        a.speed_multi.set_value(static_cast<float>(uniform(-15, 15)));
        a.shuffle.set_value(static_cast<float>(uniform(0, 15)));
        a.fine_offset.set_value(static_cast<float>(uniform(-5, 5)));
        // Drawn independently of the next one, so both are on together in about one change in 25.
        synth_data->arp_on_always.set_value(chance(0.2) ? 1.0f : 0.0f);
        synth_data->arp_off_always.set_value(chance(0.2) ? 1.0f : 0.0f);
        synth_data->get_amp_env().velosivity.set_value(static_cast<float>(uniform(0, 10)) / 10.0f);
        synth_data->get_osc(0).sync.set_value(flag());
        synth_data->sync.set_value(flag());
        synth_data->speed.set_value(static_cast<float>(uniform(20, 1000)));
        synth_data->octave_offset.set_value(static_cast<float>(uniform(-2, 2)));
        // Only the playing flag changes; the position is kept, so a restarted transport continues
        // from where it stopped.
        host.transport.isPlaying = chance(0.5);
        host.transport.bpm = uniform(40, 240);
        // The scope pointer stays null in this session, so the open flag is also tried with no
        // buffers behind it.
        host.oscilloscope_open = chance(0.1);
    }

    // A failed ASSERT leaves only this helper, so each call reports at most its first bad sample
    // and the session goes on. The count must not exceed the buffer's length.
    void expect_finite(const juce::AudioBuffer<float>& buffer, int count)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i)));
    }

    // A fixed seed repeats the same session with the same standard library. All draws share this
    // generator, so adding or removing one changes everything after it.
    std::mt19937 rng{20240611u};
};

TEST_F(RandomSession, BlocksOfRandomSizesWithRandomMidiNeverAllocateAndStayFinite)
{
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    long allocations = 0;
    for (int block = 0; block < blocks; ++block)
    {
        // True for block 0 as well, so the session starts on random parameters and changes them 80
        // times in all.
        if (block % parameter_change_interval == 0)
            change_parameters();

        const int count = uniform(1, default_block);
        midi.clear();
        const int events = uniform(0, max_events);
        // Positions from -2 to 20 past the count cover events before, inside, exactly at the end
        // of and after the block.
        for (int event = 0; event < events; ++event)
            midi.addEvent(random_message(), uniform(-2, count + 20));
        const bool release_resources = chance(0.01);

        output.clear();
        // Only the engine calls are counted. Random draws, filling the MIDI buffer and the test's
        // own checks stay outside, as they may allocate.
        allocations += count_allocations(
            [&]
            {
                synth->render_block(output, midi, count);
                if (release_resources)
                    voice->release_by_pedal();
            });
        if (host.transport.isPlaying)
            host.transport.timeInSamples += count;

        expect_finite(output, count);
        ASSERT_TRUE(std::isfinite(voice->get_velocity()));
        ASSERT_GE(voice->get_velocity(), 0.0f);
        ASSERT_LE(voice->get_velocity(), 1.0f);
        ASSERT_TRUE(std::isfinite(voice->get_master_osc().get_target_note()));
    }
    EXPECT_EQ(allocations, 0);
    // Checks the full prepared length and not just the last count, so values left behind by
    // earlier, longer blocks are covered too.
    for (int id = 0; id < EngineBuffers::BUFFER_COUNT; ++id)
        expect_finite(buffers.get(static_cast<EngineBuffers::Buffer>(id)), default_block);
}
}  // namespace
}  // namespace velkora
