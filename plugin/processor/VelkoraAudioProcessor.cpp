/*
 * Runs the synthesiser as a JUCE plugin: it builds the engine, renders audio blocks, saves and
 * restores state, and carries parameter changes between host and engine. Audio passes through
 * process_common_block, which brings sample rate and block size into step, reads the transport and
 * then renders. The message thread hands over the meter and the scope under spin locks that the
 * audio side only tries, so rendering does not wait for the editor. Host parameter calls go by
 * index to the HostParameterTable, and changes in the engine come back through the listener
 * callbacks at the end. Construction and teardown follow the order in which the objects depend on
 * each other.
 */
#include "VelkoraAudioProcessor.h"

#include "CrashLog.h"
#include "MidiLearnRouter.h"
#include "MidiPatchFile.h"
#include "data/ENVData.h"
#include "data/LFOData.h"
#include "data/VelkoraSynthData.h"
#include "files/XmlLimits.h"
#include "parameters/Parameter.h"
#include "common/EngineBuffers.h"
#include "voice/NoteChoke.h"
#include "common/RuntimeInfo.h"
#include "common/ScopeBuffers.h"
#include "voice/VelkoraSynthesiserSound.h"
#include "voice/VelkoraSynthesiserVoice.h"
#include "voice/VelkoraSynthesizer.h"

#include "UiLookAndFeel.h"
#include "Velkora_Ui_Mainwindow.h"
#include "Velkora_Ui_Refresher.h"
#include "Velkora_Ui_SegmentedMeter.h"

namespace velkora
{
namespace
{
constexpr const char* PLUGIN_NAME = "Velkora";
constexpr const char* OUTPUT_BUS_NAME = "Output";
// Written on every save; restore_state accepts this tag and the older one below.
constexpr const char* STATE_ROOT = "PROJECT-1.0";
constexpr const char* OLDER_STATE_ROOT = "Sorvanta";
constexpr const char* MODDED_PROGRAM_ATTRIBUTE = "MODDED_PROGRAM";
// Begins with the digit zero, not a letter. modded_program_name searches for exactly this text and
// strips it before saving, so that repeated saving and restoring does not pile up prefixes.
constexpr const char* ORIGINAL_PROGRAM_MARKER = "0RIGINAL WAS: ";
constexpr const char* STATE_ERROR_NAME = "ERROR: Could not load patch!";
// Reads as "no attribute": a stand-in value older versions wrote.
constexpr const char* NO_MODDED_PROGRAM = "1234567899876543212433442424678";
// The buffers must exist before the voice is built, when the host's block size is not yet known;
// prepareToPlay sets the real size.
constexpr int INITIAL_ENGINE_BLOCK = 1;
}  // namespace

VelkoraAudioProcessor::VelkoraAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput(OUTPUT_BUS_NAME, juce::AudioChannelSet::stereo(), true))
    , qf_AudioDeviceManager(&runtime_notifyer)
    , shared_envelope_data(ENVData::get_shared())
    , shared_lfo_data(LFOData::get_shared())
{
    // Installed first and released last, so it spans the construction and teardown of everything
    // below.
    install_crash_log();

    // The look and feel comes with the first editor.
    runtime_info = std::make_unique<RuntimeInfo>();
    engine_buffers = std::make_unique<EngineBuffers>(INITIAL_ENGINE_BLOCK);

    // It is given plain pointers to the runtime info and the engine buffers, so these are created
    // before it and destroyed after it.
    synth_data = std::make_unique<VelkoraSynthData>(MASTER_DATA_ID,
                                                    SynthDataServices{.audio_processor = this,
                                                                      .runtime_notifyer = &runtime_notifyer,
                                                                      .runtime_info = runtime_info.get(),
                                                                      .engine_buffers = engine_buffers.get()});
    synth_data->set_tuning_state(&tuning_state);
    // The router's constructor reads the parameter list, so the synth data must exist. In turn the
    // router must exist before load_midi_patch, because get_assigned_controls dereferences it.
    midi_learn_router = std::make_unique<MidiLearnRouter>(*synth_data, *this);
    // A plain pointer for direct access from this class; the synthesiser is handed the voice in
    // the next step, and the destructor nulls the pointer once the voice is removed.
    voice = new VelkoraSynthesiserVoice(this, *synth_data, &runtime_notifyer, *runtime_info, *engine_buffers);
    synthesizer = std::make_unique<VelkoraSynthesizer>(synth_data.get(), voice, new VelkoraSynthesiserSound(),
                                                       midi_learn_router.get());

    // The settings loader unpacks the factory content on first use.
    synth_data->load_settings();
    load_midi_patch(midi_patch_file(), *synth_data, *this);
    // Every new instance starts with the factory sound and no program selected.
    synth_data->load_factory_default();

    // A local list, because build reorders and filters what it is given. build also registers this
    // object as listener, so the loading above is over before the table connects these callbacks.
    std::vector<Parameter*> host_list = synth_data->get_automatable_parameters();
    host_parameters.build(host_list, this);
}

VelkoraAudioProcessor::~VelkoraAudioProcessor()
{
    // Its owner deletes the editor first; the look and feel and refresher outlive it.
    jassert(getActiveEditor() == nullptr);
    // Must run while the router is alive, since it takes the look and feel out of it.
    release_editor_objects();
    // Controllers let go of their parameters; the next instance reads the assignments back.
    midi_learn_router->send_clearing_feedback();
    // Assignments and settings are read from the synth data, so both are saved before it is torn
    // down.
    save_midi_patch(midi_patch_file(), *synth_data);
    synth_data->save_settings();

    // The table holds plain pointers to the parameters, so the listener is taken out while the
    // synth data still exists.
    host_parameters.unregister(this);
    // Under the synthesiser's lock, so that no block renders with a dying voice.
    synthesizer->removeVoice(0);
    voice = nullptr;
    synthesizer.reset();
    // The router outlives the parameters, whose controls still point at its list.
    synth_data.reset();
    midi_learn_router.reset();
    // Only now is nothing left that was given a pointer or reference to the buffers and the
    // runtime info: the voice and the synth data are gone.
    engine_buffers.reset();
    runtime_info.reset();
    release_crash_log();
}

const juce::String VelkoraAudioProcessor::getName() const
{
    return PLUGIN_NAME;
}

// Called by the host, and also by on_runtime_changed and process_common_block to bring the engine
// into step. A rate or block size of zero or less is skipped and the earlier one stays, but the
// voice is reset in every case.
void VelkoraAudioProcessor::prepareToPlay(double sample_rate, int block_size)
{
    // Changing the notifier below can lead back into on_runtime_changed, which tests this flag.
    // The setter restores the former value on leaving, whichever way the method ends.
    const juce::ScopedValueSetter<bool> guard(preparing, true);
    prepared_once = true;
    play_position.timeInSamples = 0;
    if (sample_rate > 0.0)
    {
        voice->get_output_fade().prepare(sample_rate);
        synthesizer->setCurrentPlaybackSampleRate(sample_rate);
        runtime_notifyer.set_sample_rate(sample_rate);
    }
    if (block_size > 0)
    {
        runtime_notifyer.set_block_size(block_size);
        engine_buffers->set_block_size(block_size);
    }
    voice->reset_internal();
}

void VelkoraAudioProcessor::on_runtime_changed()
{
    // The notifier can change underneath the framework (another listener, a
    // host that skipped prepare): keep the two in step, but never recurse
    // into a prepare that is already running.
    const bool differs = runtime_notifyer.get_sample_rate() != getSampleRate()
                         || runtime_notifyer.get_block_size() != getBlockSize();
    // Before the first prepare this runs even when the figures agree, so that the voice and
    // buffers are set up at least once.
    if (!preparing && (!prepared_once || differs))
        prepareToPlay(runtime_notifyer.get_sample_rate(), runtime_notifyer.get_block_size());
    // Done even during a running prepare: the collector converts arrival times to sample positions
    // with this rate. Its reset also drops messages still queued.
    collector.reset(runtime_notifyer.get_sample_rate());
}

// Frees no memory; the engine buffers stay as they are. The fade is sent towards silence, and the
// next processBlock sends it back to full level.
void VelkoraAudioProcessor::releaseResources()
{
    play_position.timeInSamples = 0;
    voice->get_output_fade().fade_to(0.0f);
    voice->release_by_pedal();
}

void VelkoraAudioProcessor::reset()
{
    play_position.timeInSamples = 0;
    voice->get_output_fade().fade_to(0.0f);
}

// Goes further than reset, which rewinds the clock and starts the fade but leaves the notes alone.
void VelkoraAudioProcessor::reset_for_host()
{
    reset();
    synthesizer->end_all_notes();
}

// The choke travels as bytes inside the MIDI buffer, so it keeps its sample position among the
// notes. The buffer copies the bytes, so the local array may go out of scope.
void VelkoraAudioProcessor::add_note_choke(juce::MidiBuffer& midi, int key, int channel, int sample)
{
    const auto bytes = NoteChoke{key, channel}.to_bytes();
    midi.addEvent(bytes.data(), static_cast<int>(bytes.size()), sample);
}

juce::String VelkoraAudioProcessor::text_for_value(int index, float normalised)
{
    return host_parameters.text_for_value(index, normalised);
}

bool VelkoraAudioProcessor::value_for_text(int index, const juce::String& text, float& normalised)
{
    return host_parameters.value_for_text(index, text, normalised);
}

void VelkoraAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Requested with every block, which undoes the fade to silence left behind by bypass, reset or
    // releaseResources.
    voice->get_output_fade().fade_to(1.0f);
    process_common_block(buffer, midi);
}

void VelkoraAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Keeps running and fades to silence, so that leaving bypass fades back in.
    voice->get_output_fade().fade_to(0.0f);
    process_common_block(buffer, midi);
}

void VelkoraAudioProcessor::process_common_block(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Without channels there is nothing to write to; the clock, the MIDI buffer and the pending
    // scope request stay untouched.
    if (buffer.getNumChannels() == 0)
        return;
    const int count = buffer.getNumSamples();
    // The framework reports zero until it has been given a rate and a block size. Such a value is
    // not taken as a change, so the notifier's figures stay in force.
    const bool rate_changed = getSampleRate() > 0.0 && getSampleRate() != runtime_notifyer.get_sample_rate();
    const bool size_changed = getBlockSize() > 0 && getBlockSize() != runtime_notifyer.get_block_size();
    if (rate_changed || size_changed)
        prepareToPlay(getSampleRate(), getBlockSize());
    // A host that sends more than it announced would overrun the engine's
    // buffers; growing them here is rare and beats writing past their end.
    if (count > engine_buffers->get_block_size())
        prepareToPlay(runtime_notifyer.get_sample_rate(), count);

    tuning_state.poll();

    // The host's buffer may still hold old samples, and without an input bus there is nothing in
    // it to keep.
    buffer.clear();
    // Taken before read_play_position overwrites the time with the host's. While looping it holds
    // the engine's own clock, advanced at the end of the previous block.
    const juce::int64 previous_time = play_position.timeInSamples;

    if (getPlayHead() != nullptr)
    {
        const bool was_playing = play_position.isPlaying;
        read_play_position();
        // Suppose the clock stands at 96000 and the host jumps back to 48000 at its loop start:
        // 96000 is put back, and after a block of 512 the clock reads 96512. A previous time of 0,
        // as after a reset, lets the host's position through as the starting point.
        if (play_position.isLooping && previous_time != 0)
            play_position.timeInSamples = previous_time;
        // Only the step from playing to stopped raises the request. It stays raised until a block
        // obtains the scope lock.
        if (was_playing && !play_position.isPlaying)
            scope_clear_pending = true;

        // Has to come before rendering: notes played through the keyboard state are merged into
        // this block's MIDI here.
        processNextMidiBuffer(midi, 0, count, true);
        {
            // Only tried, so the audio thread never waits for an editor that is swapping scopes;
            // such a block renders without one. The lock is held throughout rendering because
            // block_scope points to an object the editor owns.
            const juce::SpinLock::ScopedTryLockType scope_guard(scope_lock);
            prepare_scope_for_block(scope_guard.isLocked());
            synthesizer->render_block(buffer, midi, count);
            // Cleared while the lock is still held, so the pointer never outlasts the protection
            // of its target.
            block_scope = nullptr;
        }
        // The input has been rendered by now. Emptying the buffer first means it leaves this block
        // with the collector's queued messages alone.
        midi.clear();
        collector.removeNextBlockOfMessages(midi, count);
    }

    // While the host loops, the engine keeps its own continuous clock.
    if (play_position.isLooping)
        play_position.timeInSamples = play_position.isPlaying ? play_position.timeInSamples + count : 0;
}

// Needs a play head; the caller has tested for one. An empty position changes nothing, so even the
// playing and looping flags keep their last state.
void VelkoraAudioProcessor::read_play_position()
{
    const auto position = getPlayHead()->getPosition();
    if (!position.hasValue())
        return;
    // Fields the host leaves out keep their previous values.
    if (const auto bpm = position->getBpm())
        play_position.bpm = *bpm;
    if (const auto signature = position->getTimeSignature())
    {
        play_position.timeSigNumerator = signature->numerator;
        play_position.timeSigDenominator = signature->denominator;
    }
    if (const auto samples = position->getTimeInSamples())
        play_position.timeInSamples = *samples;
    if (const auto seconds = position->getTimeInSeconds())
        play_position.timeInSeconds = *seconds;
    if (const auto origin = position->getEditOriginTime())
        play_position.editOriginTime = *origin;
    if (const auto ppq = position->getPpqPosition())
        play_position.ppqPosition = *ppq;
    if (const auto bar_start = position->getPpqPositionOfLastBarStart())
        play_position.ppqPositionOfLastBarStart = *bar_start;
    if (const auto frame_rate = position->getFrameRate())
        play_position.frameRate = *frame_rate;
    if (const auto loop = position->getLoopPoints())
    {
        play_position.ppqLoopStart = loop->ppqStart;
        play_position.ppqLoopEnd = loop->ppqEnd;
    }
    // These three are plain flags in JUCE's position, not optional fields, so they are taken over
    // whenever there is a position at all.
    play_position.isPlaying = position->getIsPlaying();
    play_position.isRecording = position->getIsRecording();
    play_position.isLooping = position->getIsLooping();
}

juce::AudioProcessorEditor* VelkoraAudioProcessor::createEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (look_and_feel == nullptr)
    {
        // Made before the refresher, which takes a reference to it. The router gets the pointer at
        // once, so that learn targets can be marked from the first click.
        look_and_feel = std::make_unique<UiLookAndFeel>(*synth_data);
        midi_learn_router->set_highlight(look_and_feel.get());
    }
    if (refresher == nullptr)
        refresher = std::make_unique<Velkora_Ui_Refresher>(*this, *look_and_feel, *midi_learn_router, *synth_data,
                                                           *voice);
    // The caller owns the window. The look and feel and the refresher stay with the processor and
    // serve later editors as well.
    return new Velkora_Ui_Mainwindow(*this, *refresher);
}

bool VelkoraAudioProcessor::hasEditor() const
{
    return true;
}

// Waits for the lock, unlike the audio side. Once it returns, no block is still using the former
// meter, so a meter can be deleted after null has been set here.
void VelkoraAudioProcessor::set_output_meter(Velkora_Ui_SegmentedMeter* meter)
{
    const juce::SpinLock::ScopedLockType lock(meter_lock);
    output_meter = meter;
}

// When the lock is taken, these samples are left out of the meter rather than holding up the audio
// thread.
void VelkoraAudioProcessor::feed_output_meter(const float* samples, int count)
{
    const juce::SpinLock::ScopedTryLockType lock(meter_lock);
    if (lock.isLocked() && output_meter != nullptr)
        output_meter->process_samples(samples, count);
}

void VelkoraAudioProcessor::set_oscilloscope(ScopeBuffers* buffers)
{
    const juce::SpinLock::ScopedLockType lock(scope_lock);
    oscilloscope = buffers;
    oscilloscope_open = buffers != nullptr;
}

// Does nothing unless the given buffers are still the current ones, so a view that closes late
// cannot detach the scope of a newer view.
void VelkoraAudioProcessor::remove_oscilloscope(const ScopeBuffers* buffers)
{
    const juce::SpinLock::ScopedLockType lock(scope_lock);
    if (oscilloscope != buffers)
        return;
    oscilloscope = nullptr;
    oscilloscope_open = false;
}

// locked tells whether the caller holds scope_lock; without it the oscilloscope pointer must not
// be read. After a missed lock, block_scope is null and the clear request waits for a later block.
void VelkoraAudioProcessor::prepare_scope_for_block(bool locked)
{
    block_scope = locked ? oscilloscope : nullptr;
    if (block_scope != nullptr)
    {
        const double rate = runtime_notifyer.get_sample_rate();
        const int block = runtime_notifyer.get_block_size();
        if (!block_scope->is_set_for(rate, block))
            block_scope->reset(rate, block);
        if (scope_clear_pending)
            block_scope->clear_after_transport_stop();
    }
    // Without a scope there is no history to clear; a new one starts empty.
    if (locked)
        scope_clear_pending = false;
}

void VelkoraAudioProcessor::release_editor_objects()
{
    // An instance that never opened an editor leaves here and so never has to wait for the message
    // thread.
    if (look_and_feel == nullptr && refresher == nullptr)
        return;
    // Components and timers belong to the message thread; none of these has a window.
    const auto release = [this]
    {
        // The refresher refers to the look and feel and goes first. The router's pointer is nulled
        // next, before the object behind it is deleted.
        refresher.reset();
        midi_learn_router->set_highlight(nullptr);
        look_and_feel.reset();
    };
    // Our owner may hold the message-manager lock already; then we act for the message thread.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no message thread to exclude, and with the lock already
    // held there is nothing to wait for.
    if (messages == nullptr || messages->currentThreadHasLockedMessageManager())
    {
        release();
        return;
    }
    // Blocks until the message thread yields, and lasts to the end of the method, so it covers the
    // whole release.
    const juce::MessageManagerLock lock;
    release();
}

// Programs of all banks count as one flat list, and valid indices run from 0 to this total less
// one.
int VelkoraAudioProcessor::getNumPrograms()
{
    int total = 0;
    for (int bank = 0; bank < VelkoraSynthData::BANK_COUNT; ++bank)
        total += synth_data->get_program_count(bank);
    return total;
}

int VelkoraAudioProcessor::getCurrentProgram()
{
    return synth_data->get_current_program_absolute();
}

void VelkoraAudioProcessor::setCurrentProgram(int index)
{
    // Hosts often set a program right after restoring a state; that would
    // overwrite the restored sound.
    if (is_within_restore_time(last_restore_time, juce::Time::getMillisecondCounter(),
                               synth_data->get_restore_time_ms()))
        return;
    if (index < 0 || index >= getNumPrograms())
        return;
    // Selecting only moves the selection; the sound changes with the load that follows, so the
    // order matters.
    synth_data->select_program_absolute(index);
    synth_data->load_selected_program();
}

// Example with a span of 500 ms: a restore at 4294967000 and a call at 200, just after the counter
// wrapped, give an elapsed time of 496, which is still within the span.
bool VelkoraAudioProcessor::is_within_restore_time(juce::int64 last_restore, juce::uint32 now, int restore_ms)
{
    // A negative value stands for no restore yet. The wider signed type leaves room for it beside
    // the counter's full 32-bit range.
    if (last_restore < 0)
        return false;
    // The counter wraps after about 49 days; the unsigned difference does not mind.
    const juce::uint32 elapsed = now - static_cast<juce::uint32>(last_restore);
    return elapsed < static_cast<juce::uint32>(restore_ms);
}

const juce::String VelkoraAudioProcessor::getProgramName(int index)
{
    return synth_data->program_name_at(index);
}

void VelkoraAudioProcessor::changeProgramName(int index, const juce::String& name)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    // Renaming works on the selection, so the program at this index becomes the selected one,
    // though its sound is not loaded here.
    synth_data->select_program_absolute(index);
    synth_data->rename_selected_program(name);
}

// "0RIGINAL WAS: Warm Pad" gives "Warm Pad". A name without the marker, or with nothing after it,
// comes back unchanged.
juce::String VelkoraAudioProcessor::modded_program_name(const juce::String& display_name)
{
    const juce::String after_marker = display_name.fromFirstOccurrenceOf(ORIGINAL_PROGRAM_MARKER, false, false);
    if (display_name.contains(ORIGINAL_PROGRAM_MARKER) && after_marker.isNotEmpty())
        return after_marker;
    return display_name;
}

void VelkoraAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::XmlElement root(STATE_ROOT);
    // Stored without the marker, which restore_state puts in front again.
    root.setAttribute(MODDED_PROGRAM_ATTRIBUTE, modded_program_name(synth_data->get_program_display_name()));
    synth_data->write_to(root);
    copyXmlToBinary(root, destination);
}

void VelkoraAudioProcessor::setStateInformation(const void* data, int size)
{
    restore_state(data, size);
}

// Returns true only when the state was read into the synth data. Unreadable data shows an error as
// the program name, while a foreign root tag leaves both name and sound as they are.
bool VelkoraAudioProcessor::restore_state(const void* data, int size)
{
    // Stamped before anything is checked, so setCurrentProgram is held off for the set time after
    // a failed restore too.
    last_restore_time = static_cast<juce::int64>(juce::Time::getMillisecondCounter());
    // The framework's parser is not safe against every text: a chunk it could
    // not survive is refused before it sees it.
    const auto root = is_wrapped_xml_within_limits(data, size) ? getXmlFromBinary(data, size) : nullptr;
    if (root == nullptr)
    {
        synth_data->set_program_display_name(STATE_ERROR_NAME);
        return false;
    }
    // Exactly these tags: the framework's own test ignores case.
    if (root->getTagName() != STATE_ROOT && root->getTagName() != OLDER_STATE_ROOT)
        return false;
    synth_data->read_from(root.get());
    const juce::String modded = root->getStringAttribute(MODDED_PROGRAM_ATTRIBUTE, NO_MODDED_PROGRAM);
    if (modded != NO_MODDED_PROGRAM)
        synth_data->set_program_display_name(ORIGINAL_PROGRAM_MARKER + modded);
    return true;
}

bool VelkoraAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const juce::AudioChannelSet output = layouts.getMainOutputChannelSet();
    // Any active main input is refused. Mono output is accepted too, although the bus is declared
    // as stereo by default.
    return layouts.getMainInputChannelSet().isDisabled()
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

int VelkoraAudioProcessor::getNumParameters()
{
    // Counts entries, not parameters: one with a modulation amount takes up two indices.
    return host_parameters.size();
}

const juce::String VelkoraAudioProcessor::getParameterName(int index)
{
    return host_parameters.name(index);
}

float VelkoraAudioProcessor::getParameter(int index)
{
    return host_parameters.value(index);
}

const juce::String VelkoraAudioProcessor::getParameterText(int index)
{
    return host_parameters.text(index);
}

int VelkoraAudioProcessor::getParameterNumSteps(int index)
{
    return host_parameters.num_steps(index);
}

float VelkoraAudioProcessor::getParameterDefaultValue(int index)
{
    return host_parameters.default_value(index);
}

juce::String VelkoraAudioProcessor::getParameterLabel(int index) const
{
    return host_parameters.label(index);
}

void VelkoraAudioProcessor::setParameter(int index, float value)
{
    // Named as the one listener not to tell: a host change never echoes back.
    host_parameters.set_value(index, value, this);
}

bool VelkoraAudioProcessor::isParameterAutomatable(int index) const
{
    return host_parameters.is_automatable(index);
}

bool VelkoraAudioProcessor::isMetaParameter(int index) const
{
    return host_parameters.is_meta(index);
}

void VelkoraAudioProcessor::send_feedback_message(const juce::MidiMessage& message)
{
    // The qualifier selects the base class's version; without it the method would call itself
    // without end.
    qf_AudioDeviceManager::send_feedback_message(message);
}

AssignedControlList& VelkoraAudioProcessor::get_assigned_controls()
{
    // Valid only while the router exists, which is why the destructor keeps it until the synth
    // data and its controls are gone.
    return *midi_learn_router;
}

void VelkoraAudioProcessor::report_value(const Parameter& parameter)
{
    sendParamChangeMessageToListeners(parameter.get_info().host_index, HostParameterTable::normalised_value(parameter));
}

void VelkoraAudioProcessor::send_gesture(int host_index, bool begin)
{
    // An index outside the table sends nothing, so callers may pass that of a parameter the host
    // does not see.
    if (host_index < 0 || host_index >= getNumParameters())
        return;
    // Our parameters are index-based, not AudioProcessorParameter objects:
    // the index form is the one that reaches the wrapper's listener.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    if (begin)
        beginParameterChangeGesture(host_index);
    else
        endParameterChangeGesture(host_index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void VelkoraAudioProcessor::report_modulation(const Parameter& parameter)
{
    // The modulation entry directly follows the value entry: a parameter at index 12 has its
    // modulation at 13. Without such an entry, 13 would belong to the next parameter, so this must
    // only be called for parameters that have modulation.
    sendParamChangeMessageToListeners(parameter.get_info().host_index + 1,
                                      HostParameterTable::normalised_modulation(parameter));
}

void VelkoraAudioProcessor::on_value_changed(Parameter* parameter)
{
    report_value(*parameter);
}

void VelkoraAudioProcessor::on_value_set_by_morph(Parameter* parameter)
{
    report_value(*parameter);
}

// Loading can replace the value and the modulation amount together, so the host is told of both.
// The test keeps the second report from landing on a neighbour's index.
void VelkoraAudioProcessor::on_value_loaded(Parameter* parameter)
{
    report_value(*parameter);
    if (parameter->has_modulation())
        report_modulation(*parameter);
}

void VelkoraAudioProcessor::on_modulation_changed(Parameter* parameter)
{
    report_modulation(*parameter);
}
}  // namespace velkora
