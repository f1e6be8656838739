#pragma once

#include "common/OutputFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace velkora
{
class ArpSequencer;
class EQBank;
class EngineBuffers;
class ENV;
class FilterProcessor;
class LFO;
class MasterOSC;
class NoteStack;
class RuntimeInfo;
class RuntimeNotifyer;
class ScopeBuffers;
class SecondOSC;
class VelkoraSynthData;
class VoiceHost;
class qf_Delay;

// The single monophonic voice. It owns every stage of the engine, decides on
// each note event which envelopes start or release, renders the block in
// stretches split where arpeggiator steps begin, and falls silent once its
// output has died away. Note-offs and pedals reach it through the synthesiser.
// The audio thread renders and writes the current note, arpeggiator step and
// LFO values; the editor's thread only reads those through the getters.
class VelkoraSynthesiserVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int OSCILLATOR_COUNT = 3;
    static constexpr int LFO_COUNT = 3;
    static constexpr int MFO_COUNT = 4;
    static constexpr int FILTER_COUNT = 3;
    static constexpr int PATTERN_LENGTH = 16;
    // Silent samples beyond the output stage's tail before the voice stops.
    static constexpr int TAIL_MARGIN = 10;

    // host may be null: then the transport stands at 0 and the oscilloscope is closed.
    VelkoraSynthesiserVoice(VoiceHost* host, VelkoraSynthData& synth_data, RuntimeNotifyer* notifyer,
                            RuntimeInfo& runtime_info, EngineBuffers& buffers);
    ~VelkoraSynthesiserVoice() override;

    bool canPlaySound(juce::SynthesiserSound*) override { return true; }
    void startNote(int midi_note_number, float velocity, juce::SynthesiserSound*, int pitch_wheel) override;
    // Note-offs come through the synthesiser (release_note), so nothing here.
    void stopNote(float, bool) override {}
    void pitchWheelMoved(int value) override;
    void controllerMoved(int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock(juce::AudioBuffer<float>& buffer, int start, int count) override;

    // The single entry for every pitch change: key press, return to a held key
    // or arpeggiator step.
    void start_internal(int note, float velocity, int sample, bool is_key_event, bool trigger, bool is_return);
    void release_note(const juce::MidiMessage& message, int sample);
    void release_arp_step();
    // Releases what no pedal holds; the processor also calls it when it
    // releases its resources.
    void release_by_pedal();
    // After the processor's prepare step has set the rate and block size.
    void reset_internal();
    // Renders one stretch; step is the pattern step that begins right after it, or -1.
    void render_chunk(juce::AudioBuffer<float>& buffer, int step, int step_position, int start, int count);

    // Tempo, host position and clock for the coming block; the synthesiser
    // calls it before the block's MIDI so that key events see this block's clock.
    void update_clock();

    void set_sustain_pedal(bool down);
    void set_sostenuto_pedal(bool down);
    // EQ band, amp and every filter envelope.
    void release_all_envelopes();
    // Ends the sounding note at once, with a short fade instead of its release.
    void choke();
    // A host's reset: the note ends with a short fade, then the filters, EQ,
    // chorus, echo and reverb fall silent. The loop survives.
    void end_all_notes();

    void set_note_stack(NoteStack* stack) { note_stack = stack; }
    OutputFade& get_output_fade() { return output_fade; }

    int get_current_note() const { return current_note.load(std::memory_order_relaxed); }
    // The last key pressed, kept after its release while it rings out.
    int get_last_key() const { return last_key; }
    float get_velocity() const { return velocity; }
    float get_pitch_bend() const { return pitch_bend; }
    bool is_sustain_down() const { return sustain_down; }
    bool is_sustain_pending() const { return sustain_pending; }
    bool is_sostenuto_down() const { return sostenuto_down; }
    bool is_sostenuto_pending() const { return sostenuto_pending; }
    bool is_step_connected() const { return step_connected; }
    int get_arp_velocity_step() const { return arp_velocity_step; }
    // The pattern step of the last stretch that ended at a step, or -1.
    int get_last_arp_step() const { return last_arp_step.load(std::memory_order_relaxed); }
    // The last LFO value of oscillator group 0 to 2, shown by the editor.
    float get_last_lfo_value(int index) const;
    // The editor's step light for a pattern index (0 when it is not the current step).
    float get_step_light(int pattern_index) const;

    // Any thread: the arpeggiator starts over at the next block.
    void request_arp_reset() { arp_reset_requested.store(true, std::memory_order_relaxed); }
    ArpSequencer& get_arp_sequencer() const { return *arp; }
    EQBank& get_eq_bank() const { return *eq; }
    qf_Delay& get_output_stage() const { return *output_stage; }
    ENV& get_amp_env() const;
    MasterOSC& get_master_osc() const { return *master_osc; }
    // index 1 or 2.
    SecondOSC& get_second_osc(int index) const;
    LFO& get_lfo(int index) const { return *lfos[static_cast<std::size_t>(index)]; }
    LFO& get_mfo(int index) const { return *mfos[static_cast<std::size_t>(index)]; }
    FilterProcessor& get_filter(int index) const { return *filters[static_cast<std::size_t>(index)]; }

private:
    // The arpeggiator plays in the block path (global switches combined one way) ...
    bool is_running() const;
    // ... and takes part in key events (combined the other way when both are on).
    bool is_engaged() const;
    // Pattern index of the current step, offset applied.
    int current_pattern_step() const;
    void set_oscillator_notes(float note, int sample);
    void trigger_filter_envelopes();
    void release_filter_envelopes();
    void reset_filter_envelopes_idle();
    void fill_velocity(int count);
    void run_modulation_jobs(bool audible, bool scope_open, bool stop_glide, float glide_ms, int start, int count);
    // Whether anything reads the samples of LFO index this chunk (rather
    // than only its last value, which the editor shows).
    bool reads_lfo_samples(int index, bool scope_open) const;
    void reset_idle_voice();
    // The oscilloscope's taps read the stages' buffers; they never write them.
    void tap_filters_and_eq(ScopeBuffers& scope, int position, int count) const;
    void tap_output(ScopeBuffers& scope, int position, const juce::AudioBuffer<float>& buffer, int start,
                    int count) const;
    void tap_oscillators(ScopeBuffers& scope, int position, int count) const;
    static void tap_silence(ScopeBuffers& scope, int position, int count);
    void deactivate_when_silent();
    // Completes a choke or reset fade; a voice already silent needs no fade.
    void complete_stop();
    bool is_oscilloscope_open() const;
    int held_count() const;

    VoiceHost* host;
    VelkoraSynthData& synth_data;
    RuntimeInfo& runtime_info;
    EngineBuffers& buffers;
    NoteStack* note_stack = nullptr;
    OutputFade output_fade;

    std::unique_ptr<ArpSequencer> arp;
    std::unique_ptr<EQBank> eq;
    std::unique_ptr<qf_Delay> output_stage;
    std::unique_ptr<MasterOSC> master_osc;
    std::array<std::unique_ptr<SecondOSC>, OSCILLATOR_COUNT - 1> second_oscs;
    std::array<std::unique_ptr<LFO>, LFO_COUNT> lfos;
    std::array<std::unique_ptr<LFO>, MFO_COUNT> mfos;
    std::array<std::unique_ptr<FilterProcessor>, FILTER_COUNT> filters;

    std::atomic<int> current_note{-1};
    int last_key = -1;
    float velocity = 0.0f;
    // The velocity of the last key, before the amp envelope's sensitivity.
    float key_velocity = 0.0f;
    float pitch_bend = 0.0f;
    bool sostenuto_down = false;
    bool sostenuto_pending = false;
    bool sustain_down = false;
    bool sustain_pending = false;
    int arp_velocity_step = 0;
    bool step_connected = false;
    bool idle_reset_done = false;
    std::atomic<int> last_arp_step{-1};
    std::atomic<bool> arp_reset_requested{false};
    std::array<std::atomic<float>, LFO_COUNT> last_lfo_values{};
    // Decided once per chunk, so that every reader of an LFO's buffer sees the same answer.
    std::array<bool, LFO_COUNT> lfo_samples{};
};
}  // namespace velkora
