#pragma once

#include "HostParameterTable.h"
#include "qf_AudioDeviceManager.h"

#include "TuningClient.h"
#include "clap/processor_extensions.h"
#include "parameters/MIDIControl.h"
#include "parameters/ParameterListener.h"
#include "parameters/RelaxedAtomic.h"
#include "parameters/RuntimeNotifyer.h"
#include "voice/VoiceHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velkora
{
class EngineBuffers;
class ENVData;
class LFOData;
class MidiLearnRouter;
class RuntimeInfo;
class ScopeBuffers;
class VelkoraSynthData;
class VelkoraSynthesiserSound;
class VelkoraSynthesiserVoice;
class VelkoraSynthesizer;
class UiLookAndFeel;
class Velkora_Ui_Refresher;
class Velkora_Ui_SegmentedMeter;

// Shared by every instance in the process: the last status text of the editor.
struct StatusText
{
    juce::String text;
};

// Holds the runtime notifier ahead of the base that registers with it, so it
// is built first and destroyed last.
struct RuntimeNotifyerOwner
{
    RuntimeNotifyer runtime_notifyer;
};

// The synthesizer's audio processor: owns the sound state, the voice and the
// synthesiser and connects them to the host.
class VelkoraAudioProcessor : public juce::AudioProcessor,
                              public juce::MidiKeyboardState,
                              private RuntimeNotifyerOwner,
                              public qf_AudioDeviceManager,
                              public ParameterListener,
                              public VoiceHost,
                              public MidiFeedbackSink,
                              public clap_wrapper::ProcessorExtensions
{
public:
    VelkoraAudioProcessor();
    ~VelkoraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sample_rate, int block_size) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;

    void getStateInformation(juce::MemoryBlock& data) override;
    void setStateInformation(const void* data, int size) override;
    // setStateInformation that answers whether the chunk was taken; a refused
    // chunk changes no sound setting.
    bool restore_state(const void* data, int size) override;

    void reset_for_host() override;
    void add_note_choke(juce::MidiBuffer& midi, int key, int channel, int sample) override;
    juce::String text_for_value(int index, float normalised) override;
    bool value_for_text(int index, const juce::String& text, float& normalised) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The host's index-based parameter list.
    int getNumParameters() override;
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    int getParameterNumSteps(int index) override;
    float getParameterDefaultValue(int index) override;
    juce::String getParameterLabel(int index) const override;
    void setParameter(int index, float value) override;
    bool isParameterAutomatable(int index) const override;
    bool isMetaParameter(int index) const override;
    bool isInputChannelStereoPair(int) const override { return false; }
    bool isOutputChannelStereoPair(int) const override { return true; }

    void on_runtime_changed() override;
    juce::AudioProcessorEditor* get_active_editor() const override { return getActiveEditor(); }
    VelkoraSynthData* get_synth_data() const override { return synth_data.get(); }

    void on_value_changed(Parameter* parameter) override;
    void on_value_set_by_morph(Parameter* parameter) override;
    void on_value_loaded(Parameter* parameter) override;
    void on_modulation_changed(Parameter* parameter) override;

    const juce::AudioPlayHead::CurrentPositionInfo& get_play_position() const override { return play_position; }
    // Any thread: whether an oscilloscope is registered.
    bool is_oscilloscope_open() const override { return oscilloscope_open; }
    // Audio thread, during a block only.
    ScopeBuffers* get_scope_buffers() const override { return block_scope; }
    // Message thread: the open oscilloscope's tracks, or null before they are
    // deleted. Waits for a block in progress, so none writes them afterwards.
    void set_oscilloscope(ScopeBuffers* buffers);
    // Message thread: as set_oscilloscope(nullptr), but only while these
    // tracks are the registered ones, so a closing scope never unhooks a newer one.
    void remove_oscilloscope(const ScopeBuffers* buffers);
    // Audio thread: skipped while the editor holds the meter lock.
    void feed_output_meter(const float* samples, int count) override;
    // Message thread: the editor's meter, or null when it closes.
    void set_output_meter(Velkora_Ui_SegmentedMeter* meter);
    // Null until the first editor.
    UiLookAndFeel* get_look_and_feel() const { return look_and_feel.get(); }
    Velkora_Ui_Refresher* get_refresher() const { return refresher.get(); }

    // An editor drag's begin or end for the host; indices outside the list are ignored.
    void send_gesture(int host_index, bool begin);

    // Controller feedback for the MIDI output, through the collector.
    void send_feedback_message(const juce::MidiMessage& message) override;
    AssignedControlList& get_assigned_controls() override;
    MidiLearnRouter& get_midi_learn_router() const { return *midi_learn_router; }

    RuntimeNotifyer& get_runtime_notifyer() { return runtime_notifyer; }
    VelkoraSynthesiserVoice& get_voice() const { return *voice; }
    VelkoraSynthesizer& get_synthesizer() const { return *synthesizer; }
    const HostParameterTable& get_host_parameters() const { return host_parameters; }
    TuningState& get_tuning_state() { return tuning_state; }
    // The program a saved sound is based on: the name after the "0RIGINAL WAS: "
    // marker when a restored name carries it, else the name itself.
    static juce::String modded_program_name(const juce::String& display_name);

    // -1 before the first state restore.
    juce::int64 get_last_restore_time() const { return last_restore_time; }
    // Whether a host program change at the millisecond counter's now falls
    // within restore_ms of a restore at last_restore (-1: none yet).
    static bool is_within_restore_time(juce::int64 last_restore, juce::uint32 now, int restore_ms);

private:
    void process_common_block(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void read_play_position();
    void report_value(const Parameter& parameter);
    void report_modulation(const Parameter& parameter);
    void release_editor_objects();
    // Under the scope lock, before rendering: the tracks follow a new rate or
    // block size and a transport stop.
    void prepare_scope_for_block(bool locked);

    std::unique_ptr<RuntimeInfo> runtime_info;
    std::unique_ptr<EngineBuffers> engine_buffers;
    std::unique_ptr<VelkoraSynthData> synth_data;
    std::unique_ptr<MidiLearnRouter> midi_learn_router;
    VelkoraSynthesiserVoice* voice = nullptr;  // owned by the synthesiser
    std::unique_ptr<VelkoraSynthesizer> synthesizer;
    HostParameterTable host_parameters;
    juce::AudioPlayHead::CurrentPositionInfo play_position;
    juce::int64 last_restore_time = -1;
    TuningState tuning_state;
    bool prepared_once = false;
    bool preparing = false;

    // The editor's look and feel and clock: made with the first editor on the
    // message thread and kept, so settings and colours survive reopening.
    std::unique_ptr<UiLookAndFeel> look_and_feel;
    std::unique_ptr<Velkora_Ui_Refresher> refresher;
    juce::SpinLock meter_lock;
    Velkora_Ui_SegmentedMeter* output_meter = nullptr;
    // The editor sets the scope under the lock; a block takes it by try-lock
    // and, when it cannot, leaves the scope alone for that block.
    juce::SpinLock scope_lock;
    ScopeBuffers* oscilloscope = nullptr;
    RelaxedAtomic<bool> oscilloscope_open{false};
    // Audio thread only: the scope this block writes, and a transport stop
    // whose clearing waits for a block that holds the lock.
    ScopeBuffers* block_scope = nullptr;
    bool scope_clear_pending = false;

    juce::SharedResourcePointer<StatusText> status_text;
    ENVData& shared_envelope_data;
    LFOData& shared_lfo_data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelkoraAudioProcessor)
};
}  // namespace velkora
