/*
 * Drives one voice through the synthesiser's own MIDI and block entry points, with no processor or
 * audio device behind it. Events go straight in through handle and its key and controller
 * shortcuts, or inside the MIDI buffer given to render, which leaves the result in a shared output
 * buffer for the test to read. The synth data and the voice are given the same notifier, runtime
 * info and engine buffers, so prepare changes rate and block size for them together and must run
 * before a render. Tests change the host's public fields between blocks to act as the transport or
 * the editor.
 */
#pragma once

// A synthesiser with its voice on a master synth data, prepared the way the
// processor prepares it, with a fake host and a recording MIDI learn router.

#include "modulators/ENV.h"
#include "common/EngineBuffers.h"
#include "voice/MidiControllerHandler.h"
#include "common/RuntimeInfo.h"
#include "voice/VelkoraSynthesiserSound.h"
#include "voice/VelkoraSynthesiserVoice.h"
#include "voice/VelkoraSynthesizer.h"
#include "voice/VoiceHost.h"

#include "effects/qf_Delay.h"
#include "eq/EQBank.h"
#include "filters/FilterProcessor.h"

#include "data/VelkoraSynthData.h"
#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velkora::test
{
class FakeHost : public VoiceHost
{
public:
    // The transport starts stopped at sample 0; render moves the position only once a test sets
    // isPlaying.
    FakeHost()
    {
        transport.bpm = RuntimeInfo::DEFAULT_BPM;
        transport.timeInSamples = 0;
        transport.isPlaying = false;
    }

    const juce::AudioPlayHead::CurrentPositionInfo& get_play_position() const override { return transport; }
    bool is_oscilloscope_open() const override { return oscilloscope_open; }
    void feed_output_meter(const float*, int count) override { metered_samples += count; }
    ScopeBuffers* get_scope_buffers() const override { return scope; }

    juce::AudioPlayHead::CurrentPositionInfo transport;
    long metered_samples = 0;
    bool oscilloscope_open = false;
    // Borrowed: a test that attaches a scope keeps it alive while rendering, or sets this back to
    // null.
    ScopeBuffers* scope = nullptr;
};

// Records without allocating, so it may run inside an allocation count.
class RecordingLearnRouter : public MidiControllerHandler
{
public:
    void handle_controller(int channel, int number, int value) override
    {
        ++calls;
        last_channel = channel;
        last_number = number;
        last_value = value;
    }

    int calls = 0;
    int last_channel = 0;
    // No MIDI controller number or value is negative, so -1 tells "nothing received" from
    // controller 0 at value 0.
    int last_number = -1;
    int last_value = -1;
};

class VoiceTest : public testing::Test
{
protected:
    static constexpr double default_rate = 48000.0;
    static constexpr int default_block = 512;
    static constexpr int midi_channel = 1;

    VoiceTest()
    {
        // The data comes first because the voice takes a reference to it, and the synthesiser then
        // takes both.
        synth_data = std::make_unique<VelkoraSynthData>(
            MASTER_DATA_ID,
            SynthDataServices{.runtime_notifyer = &notifyer, .runtime_info = &runtime_info, .engine_buffers = &buffers});
        voice = new VelkoraSynthesiserVoice(&host, *synth_data, &notifyer, runtime_info, buffers);
        synth = std::make_unique<VelkoraSynthesizer>(synth_data.get(), voice, new VelkoraSynthesiserSound, &router);
        prepare(default_rate, default_block);
        // Most decisions are about plain keyboard playing; the arpeggiator is on by default.
        arp().is_on.set_value(0.0f);
    }

    // What the processor's prepare step and its first block do.
    void prepare(double rate, int block)
    {
        // Tests call this again in mid-session to change the rate or to repeat the reset, so it
        // must also work on a voice that has already played.
        voice->get_output_fade().prepare(rate);
        synth->setCurrentPlaybackSampleRate(rate);
        notifyer.set_sample_rate(rate);
        notifyer.set_block_size(block);
        buffers.set_block_size(block);
        // The output holds exactly one prepared block, so a later render count must not exceed the
        // size last given here.
        output.setSize(2, block);
        voice->reset_internal();
        voice->get_output_fade().fade_to(1.0f);
    }

    void handle(const juce::MidiMessage& message, int sample = 0) { synth->handle_midi_event(message, sample); }
    void key_down(int note, int velocity = 100)
    {
        handle(juce::MidiMessage::noteOn(midi_channel, note, static_cast<juce::uint8>(velocity)));
    }
    void key_up(int note) { handle(juce::MidiMessage::noteOff(midi_channel, note)); }
    void controller(int number, int value) { handle(juce::MidiMessage::controllerEvent(midi_channel, number, value)); }

    void render(int count, const juce::MidiBuffer& midi = {})
    {
        // Cleared first, so that what a test reads comes from this block alone.
        output.clear();
        synth->render_block(output, midi, count);
        // Advanced after rendering, so the block sees the position of its own first sample: two
        // blocks of 512 start at 0 and 512.
        if (host.transport.isPlaying)
            host.transport.timeInSamples += count;
    }

    ARPData& arp() { return synth_data->get_arp(); }
    ENV& amp() { return voice->get_amp_env(); }
    ENV& filter_env(int filter) { return voice->get_filter(filter).get_env(); }
    ENV& band_env(int band) { return voice->get_eq_bank().get_band_env(band); }

    std::vector<ENV*> filter_envelopes()
    {
        // The pointers refer to envelopes inside the voice. Each filter contributes its own
        // envelope, then one per input lane.
        std::vector<ENV*> envelopes;
        for (int filter = 0; filter < VelkoraSynthesiserVoice::FILTER_COUNT; ++filter)
        {
            envelopes.push_back(&voice->get_filter(filter).get_env());
            for (int lane = 0; lane < FilterProcessor::LANE_COUNT; ++lane)
                envelopes.push_back(&voice->get_filter(filter).get_input_env(lane));
        }
        return envelopes;
    }

    std::vector<ENV*> eq_envelopes()
    {
        std::vector<ENV*> envelopes;
        for (int band = 0; band < EQBank::BAND_COUNT; ++band)
            envelopes.push_back(&band_env(band));
        return envelopes;
    }

    // As if attack and decay had run: a restart then shows as a new attack.
    void settle_envelopes()
    {
        amp().set_stage(ENV::SUSTAIN);
        for (ENV* envelope : filter_envelopes())
            envelope->set_stage(ENV::SUSTAIN);
        for (ENV* envelope : eq_envelopes())
            envelope->set_stage(ENV::SUSTAIN);
    }

    static void expect_stages(const std::vector<ENV*>& envelopes, int stage)
    {
        // EXPECT lets the loop go on, so a failure reports each envelope in the wrong stage and
        // not just the first.
        for (const ENV* envelope : envelopes)
            EXPECT_EQ(envelope->get_stage(), stage);
    }

    // Members are destroyed in reverse order, so these services outlive the synth data and
    // synthesiser that were given their addresses.
    RuntimeNotifyer notifyer;
    RuntimeInfo runtime_info;
    EngineBuffers buffers;
    FakeHost host;
    RecordingLearnRouter router;
    std::unique_ptr<VelkoraSynthData> synth_data;
    // Handed to the synthesiser on construction; the fixture never deletes it.
    VelkoraSynthesiserVoice* voice = nullptr;
    std::unique_ptr<VelkoraSynthesizer> synth;
    juce::AudioBuffer<float> output;
};
}  // namespace velkora::test
