/*
 * Adapts one juce::AudioProcessor to the CLAP plug-in interface. The host calls captureless
 * lambdas in the plug-in struct and the extension tables, which find their instance through
 * plugin_data and forward to it. init has to come first, because it creates the processor;
 * activate then sizes the buffers that process relies on. In each block the host's events become
 * parameter changes or MIDI, the processor renders into the host's channels, and parameter reports
 * and MIDI go back. Changes the processor announces to its listener pass through a queue that
 * process or flush empties, while rescans and dirty marks wait in atomic flags for the main
 * thread.
 */
#include "clap_instance.h"

#include "message_thread.h"
#include "plugin_description.h"

#include <ext/audio-ports.h>
#include <ext/note-ports.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace velkora::clap_wrapper
{
namespace
{
// Reserved in activate, so that adding events during process need not grow the MIDI buffer on the
// audio thread until a block exceeds this size.
constexpr std::size_t MIDI_RESERVE_BYTES = 64 * 1024;
constexpr std::size_t STATE_READ_CHUNK = 64 * 1024;
// load_state gives up once it has read this much, which also keeps the size within the int that
// the processor's state calls take.
constexpr std::size_t LARGEST_STATE = std::size_t{32} * 1024 * 1024;
constexpr int NORMALISED_TEXT_DECIMALS = 3;
// Input and output ports may share an id, since CLAP tells them apart by direction.
constexpr clap_id ONLY_PORT_ID = 0;
constexpr std::uint32_t OUTPUT_CHANNEL_COUNT = 2;
constexpr const char* OUTPUT_PORT_NAME = "Output";
constexpr const char* NOTE_INPUT_NAME = "Notes In";
constexpr const char* NOTE_OUTPUT_NAME = "MIDI Out";
// In UTF-8 a byte whose top two bits are 10 continues a character; any other byte starts one.
constexpr std::uint8_t UTF8_CONTINUATION_MASK = 0xC0;
constexpr std::uint8_t UTF8_CONTINUATION_BITS = 0x80;

// Marks the thread inside an instance's process or flush: reports made there go
// out with that call, so they need no flush request. A member rather than a
// thread-local: the first touch of a plug-in's thread-local storage on a new
// thread makes the C library allocate, on the audio thread.
class AudioCallScope
{
public:
    // Keeps the earlier mark, so that a scope opened inside another hands the mark back when it
    // ends instead of clearing it.
    explicit AudioCallScope(std::atomic<std::thread::id>& thread_marker)
        : marker(thread_marker)
        , previous(thread_marker.exchange(std::this_thread::get_id()))
    {
    }
    ~AudioCallScope() { marker.store(previous); }
    AudioCallScope(const AudioCallScope&) = delete;
    AudioCallScope& operator=(const AudioCallScope&) = delete;

private:
    std::atomic<std::thread::id>& marker;
    const std::thread::id previous;
};

// Truncates on a character boundary so the host never sees half a UTF-8 sequence.
void copy_text(char* destination, std::size_t capacity, const juce::String& text)
{
    if (destination == nullptr || capacity == 0)
        return;
    const char* source = text.toRawUTF8();
    std::size_t length = std::strlen(source);
    // Equality counts as too long because the terminator needs a byte as well.
    if (length >= capacity)
    {
        length = capacity - 1;
        const auto continues = [&](std::size_t at)
        { return (static_cast<std::uint8_t>(source[at]) & UTF8_CONTINUATION_MASK) == UTF8_CONTINUATION_BITS; };
        // If the first byte dropped is a continuation, the cut lies inside a character, so it
        // moves back to that character's start. With capacity 4, "abé" is 4 bytes: length becomes
        // 3, byte 3 continues the é, length drops to 2 and the result is "ab".
        while (length > 0 && continues(length))
            --length;
    }
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// Stereo main output, nothing else, when the processor allows it.
void use_output_layout(juce::AudioProcessor& processor)
{
    // Unwanted buses are disabled rather than removed, because JUCE only accepts a layout with the
    // processor's own number of buses. If it refuses this one, the old layout stays, and activate
    // takes its channel count from whatever is in force.
    auto layout = processor.getBusesLayout();
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    for (int index = 0; index < layout.outputBuses.size(); ++index)
        layout.outputBuses.getReference(index) = index == 0 ? juce::AudioChannelSet::stereo()
                                                            : juce::AudioChannelSet::disabled();
    processor.setBusesLayout(layout);
}

// Yields null for a null event or one of another kind, so callers can try one reader after
// another. The cast holds because the header is the first member of each CLAP event, and the type
// is checked only within the core event space.
const clap_event_param_value_t* as_parameter_value(const clap_event_header_t* event)
{
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
        return nullptr;
    return reinterpret_cast<const clap_event_param_value_t*>(event);
}

const clap_event_note_t* as_note_choke(const clap_event_header_t* event)
{
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_NOTE_CHOKE)
        return nullptr;
    return reinterpret_cast<const clap_event_note_t*>(event);
}

// The entries are positional and must stay in the order of the fields of clap_plugin_params_t.
// Null result pointers are refused here, which lets the methods take references.
const clap_plugin_params_t params_extension{
    [](const clap_plugin_t* plugin) { return ClapInstance::of(plugin).parameter_count(); },
    [](const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info)
    { return info != nullptr && ClapInstance::of(plugin).parameter_info(index, *info); },
    [](const clap_plugin_t* plugin, clap_id id, double* value)
    { return value != nullptr && ClapInstance::of(plugin).parameter_value(id, *value); },
    [](const clap_plugin_t* plugin, clap_id id, double value, char* display, std::uint32_t size)
    { return ClapInstance::of(plugin).value_to_text(id, value, display, size); },
    [](const clap_plugin_t* plugin, clap_id id, const char* display, double* value)
    { return value != nullptr && ClapInstance::of(plugin).text_to_value(id, display, *value); },
    [](const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
    { ClapInstance::of(plugin).flush(in, out); },
};

const clap_plugin_audio_ports_t audio_ports_extension{
    [](const clap_plugin_t*, bool is_input) -> std::uint32_t { return is_input ? 0 : 1; },
    [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_audio_port_info_t* info)
    {
        if (is_input || index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = ONLY_PORT_ID;
        copy_text(info->name, CLAP_NAME_SIZE, OUTPUT_PORT_NAME);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = OUTPUT_CHANNEL_COUNT;
        info->port_type = CLAP_PORT_STEREO;
        // With no audio input there is no port this output could share its buffer with.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    },
};

const clap_plugin_note_ports_t note_ports_extension{
    [](const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
    [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_note_port_info_t* info)
    {
        if (index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = ONLY_PORT_ID;
        // MIDI is what the processor consumes, so hosts that can choose send it unchanged.
        info->supported_dialects = is_input ? CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI : CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
        copy_text(info->name, CLAP_NAME_SIZE, is_input ? NOTE_INPUT_NAME : NOTE_OUTPUT_NAME);
        return true;
    },
};

const clap_plugin_state_t state_extension{
    [](const clap_plugin_t* plugin, const clap_ostream_t* stream)
    { return stream != nullptr && ClapInstance::of(plugin).save_state(*stream); },
    [](const clap_plugin_t* plugin, const clap_istream_t* stream)
    { return stream != nullptr && ClapInstance::of(plugin).load_state(*stream); },
};
}  // namespace

// Only fills in the callback table; the processor does not exist until init. The struct handed to
// the host is part of this object, so the instance must stay at its address until the host
// destroys it.
ClapInstance::ClapInstance(const clap_host_t* clap_host, const clap_plugin_descriptor_t* descriptor)
    : host(clap_host)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [](const clap_plugin_t* self) { return of(self).init(); };
    // The instance deletes itself here, so it has to be created with new, and the host's plug-in
    // pointer is dead afterwards.
    plugin.destroy = [](const clap_plugin_t* self) { delete &of(self); };
    plugin.activate = [](const clap_plugin_t* self, double rate, std::uint32_t, std::uint32_t max)
    { return of(self).activate(rate, max); };
    plugin.deactivate = [](const clap_plugin_t* self) { of(self).deactivate(); };
    // Refuses to start unless activate has succeeded. Stopping needs no work, since the buffers
    // and the processor's resources last until deactivate.
    plugin.start_processing = [](const clap_plugin_t* self) { return of(self).active; };
    plugin.stop_processing = [](const clap_plugin_t*) {};
    plugin.reset = [](const clap_plugin_t* self) { of(self).reset(); };
    plugin.process = [](const clap_plugin_t* self, const clap_process_t* process)
    { return process != nullptr ? of(self).process(*process) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [](const clap_plugin_t* self, const char* id) { return of(self).extension(id); };
    plugin.on_main_thread = [](const clap_plugin_t* self) { of(self).on_main_thread(); };
}

ClapInstance::~ClapInstance()
{
    // A host may destroy us with the editor open: the editor goes first, on the message thread.
    gui.reset();
    // Runs while the processor still exists, because it asks the processor to release its
    // resources if the host left it active.
    deactivate();
    if (processor != nullptr)
    {
        // Holding the lock keeps the message thread out of the processor (and out
        // of our listener) while both go away.
        const juce::MessageManagerLock lock;
        processor->removeListener(this);
        // The parameters were built on a reference to the processor, so they go before it.
        parameters.reset();
        processor.reset();
    }
    // Comes last because the lock above needs the message thread. The flag balances the retain in
    // init, also when init failed after it or never ran.
    if (message_thread_retained)
        message_thread::release_instance();
}

ClapInstance& ClapInstance::of(const clap_plugin_t* plugin)
{
    return *static_cast<ClapInstance*>(plugin->plugin_data);
}

// Creates the processor and everything that depends on it. A repeated call succeeds without
// building a second one; a failed call leaves only the message thread's retain behind, which the
// destructor gives back.
bool ClapInstance::init()
{
    if (processor != nullptr)
        return true;
    // Asked here rather than in the constructor because CLAP does not let a plug-in call its host
    // before init. Either pointer may stay null, so each use checks it.
    if (host != nullptr && host->get_extension != nullptr)
    {
        host_params = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
        host_state = static_cast<const clap_host_state_t*>(host->get_extension(host, CLAP_EXT_STATE));
    }
    // Retained before the lock below, which has to be granted by the message thread when another
    // thread asks for it.
    message_thread::retain_instance();
    message_thread_retained = true;

    const juce::MessageManagerLock lock;
    processor.reset(createPluginFilter());
    if (processor == nullptr)
        return false;
    // Null when the processor lacks this interface; reset, text conversion and state loading then
    // fall back on plain JUCE calls or numbers.
    extensions = dynamic_cast<ProcessorExtensions*>(processor.get());
    parameters = std::make_unique<LegacyParameters>(*processor);
    // Kept from zero up because it is later cast to unsigned, where -1 would turn into 4294967295
    // parameters.
    parameter_total = std::max(parameters->count(), 0);
    produces_midi = processor->producesMidi();
    use_output_layout(*processor);
    processor->setPlayHead(&play_head);
    // Added only once the parameters and their total are in place, since report checks incoming
    // indices against that total.
    processor->addListener(this);
    // Without an editor gui stays null, and extension then does not offer the GUI and timer
    // tables.
    if (processor->hasEditor())
        gui = std::make_unique<ClapGui>(*processor, host);
    return true;
}

// Does all the allocation that process depends on. It fails if already active, so a host must
// deactivate before it changes the rate or block size.
bool ClapInstance::activate(double rate, std::uint32_t frames)
{
    if (processor == nullptr || active || rate <= 0.0 || frames == 0)
        return false;
    sample_rate = rate;
    max_frames = frames;
    // JUCE passes input and output in the same buffer, so it needs as many channels as the larger
    // side.
    const int channels = std::max(processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    // One full-length spare per channel, used wherever the host supplies no buffer of its own.
    scratch_channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
    channel_pointers.assign(static_cast<std::size_t>(channels), nullptr);
    midi.ensureSize(MIDI_RESERVE_BYTES);

    // Set before prepareToPlay so that the processor's own getters already return the new rate and
    // block size while it prepares.
    processor->setRateAndBufferSizeDetails(rate, static_cast<int>(frames));
    processor->prepareToPlay(rate, static_cast<int>(frames));
    active = true;
    return true;
}

// Does nothing when inactive, so the destructor can call it whether or not the host did. An active
// instance has a processor, because activate insists on one.
void ClapInstance::deactivate()
{
    if (!active)
        return;
    active = false;
    processor->releaseResources();
}

clap_process_status ClapInstance::process(const clap_process_t& block)
{
    const std::uint32_t frames = block.frames_count;
    // The scratch channels hold max_frames samples, so a longer block would run past their end.
    if (!active || frames > max_frames)
        return CLAP_PROCESS_ERROR;
    const AudioCallScope scope(audio_call_thread);

    // The same buffer carries the host's events in and the processor's MIDI out, so the last
    // block's output has to go before new events are added.
    midi.clear();
    pull_events(block.in_events, frames);
    play_head.update(block.transport, sample_rate);

    clap_audio_buffer_t* output = block.audio_outputs_count > 0 ? block.audio_outputs : nullptr;
    // Counts as 0 when the host offers no 32-bit buffers; the processor then renders entirely into
    // scratch.
    const std::uint32_t host_channels = output != nullptr && output->data32 != nullptr ? output->channel_count : 0;
    for (std::size_t channel = 0; channel < channel_pointers.size(); ++channel)
    {
        // With a mono host and a stereo processor, channel 0 renders straight into the host's
        // buffer and channel 1 into scratch, which is then dropped.
        float* host_channel = channel < host_channels ? output->data32[channel] : nullptr;
        channel_pointers[channel] = host_channel != nullptr ? host_channel : scratch_channels[channel].data();
    }
    // Host channels the processor does not fill must not keep stale samples.
    for (std::size_t channel = channel_pointers.size(); channel < host_channels; ++channel)
        if (output->data32[channel] != nullptr)
            std::fill_n(output->data32[channel], frames, 0.0f);
    if (output != nullptr)
        output->constant_mask = 0;

    // A block of zero frames renders nothing, but its parameter changes were applied above and the
    // reports below still go out.
    if (frames > 0)
    {
        juce::AudioBuffer<float> buffer(channel_pointers.data(), static_cast<int>(channel_pointers.size()),
                                        static_cast<int>(frames));
        // The host's output memory may hold old samples. Clearing it gives the processor silence
        // to start from, and leaves silence in the block while it is suspended.
        buffer.clear();
        if (!processor->isSuspended())
            processor->processBlock(buffer, midi);
    }

    // After rendering, so that changes made during the block leave with it. Before the MIDI,
    // because these events carry time 0 and CLAP wants output events in time order.
    push_reports(block.out_events);
    if (produces_midi && block.out_events != nullptr)
        push_midi_output(midi, frames, *block.out_events);
    // Asks the host to keep calling, even when the output is silent.
    return CLAP_PROCESS_CONTINUE;
}

void ClapInstance::reset()
{
    if (extensions != nullptr)
        extensions->reset_for_host();
    else if (processor != nullptr)
        processor->reset();
}

// Parameter changes go in first, in event order, then the block renders whole;
// notes and MIDI keep their sample times in the MIDI buffer.
void ClapInstance::pull_events(const clap_input_events_t* in, std::uint32_t frames)
{
    if (in == nullptr)
        return;
    const std::uint32_t count = in->size(in);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const clap_event_header_t* event = in->get(in, index);
        // The order of the tests matters: a choke that finds no extensions, or a block without
        // frames to place it in, drops through to the last branch and is handled like any other
        // event.
        if (const auto* change = as_parameter_value(event))
            apply(*change);
        else if (const auto* choke = as_note_choke(event); choke != nullptr && extensions != nullptr && frames > 0)
            extensions->add_note_choke(midi, choke->key, midi_channel_or_any(choke->channel),
                                       time_in_block(event->time, frames));
        else if (event != nullptr)
            add_to_midi(*event, frames, midi);
    }
}

// Used by flush, where no block follows: notes and MIDI have no sample position to go to and are
// passed over.
void ClapInstance::apply_parameter_events(const clap_input_events_t* in)
{
    if (in == nullptr)
        return;
    const std::uint32_t count = in->size(in);
    for (std::uint32_t index = 0; index < count; ++index)
        if (const auto* change = as_parameter_value(in->get(in, index)))
            apply(*change);
}

void ClapInstance::apply(const clap_event_param_value_t& change)
{
    // Ids are parameter indices, so an unknown one is dropped here. The finite test is needed
    // because std::clamp lets NaN through; finite values are pulled into range, 1.2 becoming 1.0.
    if (has_parameter(change.param_id) && std::isfinite(change.value))
        parameters->set(static_cast<int>(change.param_id), static_cast<float>(std::clamp(change.value, 0.0, 1.0)));
}

// Exchanges parameter changes without rendering. It needs init but not activate, so it also works
// while the plug-in is inactive.
void ClapInstance::flush(const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (processor == nullptr)
        return;
    const AudioCallScope scope(audio_call_thread);
    apply_parameter_events(in);
    push_reports(out);
}

void ClapInstance::push_reports(const clap_output_events_t* out)
{
    // Cleared before the queue is emptied: a report that arrives during the loop can then ask for
    // another flush. Cleared afterwards, it could hide a report pushed just after the last pop.
    flush_requested.store(false);
    // Bounded, so producers that never pause cannot hold the audio thread here.
    ParameterReport change;
    for (std::size_t taken = 0; taken < ParameterReportQueue::CAPACITY && reports.pop(change); ++taken)
    {
        // Without an output list the report is still taken from the queue, and discarded.
        if (out == nullptr)
            continue;
        if (change.kind == ParameterReport::Kind::value)
        {
            clap_event_param_value_t event{};
            event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = change.index;
            event.cookie = nullptr;
            // In CLAP, -1 in these four fields matches anything, so the value applies to the whole
            // parameter and not to a single note.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = static_cast<double>(change.value);
            out->try_push(out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event{};
            const auto type = change.kind == ParameterReport::Kind::gesture_begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                   : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, static_cast<std::uint16_t>(type), 0};
            event.param_id = change.index;
            out->try_push(out, &event.header);
        }
    }
    // A full queue lost some reports: send every current value instead.
    if (reports_lost.exchange(false) && out != nullptr)
    {
        for (int index = 0; index < parameter_total; ++index)
        {
            clap_event_param_value_t event{};
            event.header = {sizeof(event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = static_cast<clap_id>(index);
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = static_cast<double>(parameters->value(index));
            out->try_push(out, &event.header);
        }
    }
}

// Takes reports from whichever thread the processor calls its listener on. Inside process or
// flush, queuing is enough, since push_reports runs before they return. Elsewhere the host is
// asked to flush, once until the next drain; the exchange stands last in that condition so the
// flag is not set when no request can be made.
void ClapInstance::report(const ParameterReport& change)
{
    // A negative index has become a huge unsigned number by now, so this single test rejects both
    // ends.
    if (change.index >= static_cast<std::uint32_t>(parameter_total))
        return;
    if (!reports.push(change))
        reports_lost.store(true);
    // Outside our own process or flush, the host has to come and fetch it.
    if (audio_call_thread.load() != std::this_thread::get_id() && host_params != nullptr && host_params->request_flush != nullptr
        && !flush_requested.exchange(true))
        host_params->request_flush(host);
}

void ClapInstance::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    report({ParameterReport::Kind::value, static_cast<std::uint32_t>(index), value});
}

void ClapInstance::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    // Gestures carry no value; push_reports ignores the 0.
    report({ParameterReport::Kind::gesture_begin, static_cast<std::uint32_t>(index), 0.0f});
}

void ClapInstance::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    report({ParameterReport::Kind::gesture_end, static_cast<std::uint32_t>(index), 0.0f});
}

// Only records what changed and asks for a callback. The flags are set before the request, so that
// on_main_thread finds them when it runs.
void ClapInstance::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    std::uint32_t rescan = 0;
    if (details.parameterInfoChanged)
        rescan |= CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_VALUES;
    if (details.programChanged)
        rescan |= CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_VALUES;
    // Merged with fetch_or because several changes may arrive before the main thread gets round to
    // them.
    if (rescan != 0)
        pending_rescan.fetch_or(rescan);
    if (details.nonParameterStateChanged)
        pending_dirty.store(true);
    // Any thread may get here; the host answers on its main thread.
    if ((rescan != 0 || details.nonParameterStateChanged) && host != nullptr && host->request_callback != nullptr)
        host->request_callback(host);
}

void ClapInstance::on_main_thread()
{
    if (gui != nullptr)
        gui->on_main_thread();
    // Reads and clears in one step. A change that arrives later sets the flag anew and brings its
    // own callback request.
    const std::uint32_t rescan = pending_rescan.exchange(0);
    if (rescan != 0 && host_params != nullptr && host_params->rescan != nullptr)
        host_params->rescan(host, rescan);
    if (pending_dirty.exchange(false) && host_state != nullptr && host_state->mark_dirty != nullptr)
        host_state->mark_dirty(host);
}

// The tables are constants shared by all instances; each callback finds its own instance from the
// plug-in pointer it receives.
const void* ClapInstance::extension(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &params_extension;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audio_ports_extension;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &note_ports_extension;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &state_extension;
    if (gui != nullptr && std::strcmp(id, CLAP_EXT_GUI) == 0)
        return ClapGui::gui_extension();
    if (gui != nullptr && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return ClapGui::timer_extension();
    return nullptr;
}

std::uint32_t ClapInstance::parameter_count() const
{
    return static_cast<std::uint32_t>(parameter_total);
}

// Index and id are the same number, so the parameter order must stay fixed for a host's saved
// automation to keep its targets.
bool ClapInstance::parameter_info(std::uint32_t index, clap_param_info_t& info) const
{
    if (!has_parameter(index))
        return false;
    const int at = static_cast<int>(index);
    const juce::String name = parameters->name(at);
    info = {};
    info.id = index;
    info.flags = parameters->is_automatable(at) ? CLAP_PARAM_IS_AUTOMATABLE : 0;
    info.cookie = nullptr;
    copy_text(info.name, CLAP_NAME_SIZE, name);
    // The first word of the name becomes the host's group: "Filter Cutoff" goes under "Filter" but
    // keeps its full name, and a name without a space gets no group.
    copy_text(info.module, CLAP_PATH_SIZE,
              name.containsChar(' ') ? name.upToFirstOccurrenceOf(" ", false, false) : juce::String());
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = std::clamp(static_cast<double>(parameters->default_value(at)), 0.0, 1.0);
    return true;
}

bool ClapInstance::parameter_value(clap_id id, double& value) const
{
    if (!has_parameter(id))
        return false;
    value = static_cast<double>(parameters->value(static_cast<int>(id)));
    return true;
}

// Texts must read back to a value with the same text. A processor without the
// extensions has text for its current value only, so any value is shown as the
// normalised number instead, never mixing the two forms.
bool ClapInstance::value_to_text(clap_id id, double value, char* display, std::uint32_t size) const
{
    if (!has_parameter(id) || display == nullptr || size == 0 || !std::isfinite(value))
        return false;
    const int at = static_cast<int>(id);
    // Out-of-range values are shown as the nearest end. In the plain form 0.12345 reads "0.123",
    // which converts back to 0.123 and so to the same text.
    const auto normalised = static_cast<float>(std::clamp(value, 0.0, 1.0));
    const juce::String text = extensions != nullptr ? extensions->text_for_value(at, normalised)
                                                    : juce::String(normalised, NORMALISED_TEXT_DECIMALS);
    copy_text(display, size, text);
    return true;
}

// Writes value only on success. With extensions the processor interprets the text; otherwise just
// a plain number from 0 to 1 is accepted.
bool ClapInstance::text_to_value(clap_id id, const char* display, double& value) const
{
    if (!has_parameter(id) || display == nullptr)
        return false;
    const int at = static_cast<int>(id);
    const juce::String text = juce::String::fromUTF8(display).trim();
    if (extensions != nullptr)
    {
        float normalised = 0.0f;
        if (!extensions->value_for_text(at, text, normalised))
            return false;
        value = static_cast<double>(normalised);
        return true;
    }
    // from_chars rather than JUCE's reader, whose exponent overflows on text
    // such as "1e99999999999"; it takes no leading '+'.
    const std::string number = (text.startsWithChar('+') ? text.substring(1) : text).toStdString();
    double parsed = 0.0;
    const char* const end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, parsed);
    // The whole text must be used up, so "0.5 dB" fails because parsing stops at the space. The
    // range test is written as a negation so that "nan", which from_chars can parse, is refused
    // too.
    if (number.empty() || error != std::errc() || stop != end || !(parsed >= 0.0 && parsed <= 1.0))
        return false;
    value = parsed;
    return true;
}

bool ClapInstance::save_state(const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;
    juce::MemoryBlock data;
    {
        // The lock covers only the copy of the state; the host's stream is written after its
        // release, so a slow stream does not hold up the message thread.
        const juce::MessageManagerLock lock;
        processor->getStateInformation(data);
    }
    const auto* bytes = static_cast<const char*>(data.getData());
    std::size_t written = 0;
    // A stream may take less than it is offered: if it takes 60 of 100 bytes, the next call offers
    // the 40 from byte 60 on.
    while (written < data.getSize())
    {
        const std::int64_t taken = stream.write(&stream, bytes + written, data.getSize() - written);
        // Zero counts as failure too, since a stream that takes nothing would keep this loop going
        // for ever.
        if (taken <= 0)
            return false;
        // Limited to what was offered, so a stream that reports more cannot push the position past
        // the end.
        written += std::min(static_cast<std::size_t>(taken), data.getSize() - written);
    }
    return true;
}

// Reads the whole stream before touching the processor, so a failed or oversized read leaves the
// current sound as it was.
bool ClapInstance::load_state(const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;
    std::vector<char> data;
    for (;;)
    {
        const std::size_t filled = data.size();
        if (filled >= LARGEST_STATE)
            return false;
        // Grows by a full chunk, then shrinks to what arrived. A state of 100000 bytes comes as
        // 65536, then 34464, then a read of 0 that ends the loop.
        data.resize(filled + STATE_READ_CHUNK);
        const std::int64_t got = stream.read(&stream, data.data() + filled, STATE_READ_CHUNK);
        if (got < 0)
            return false;
        data.resize(filled + std::min(static_cast<std::size_t>(got), STATE_READ_CHUNK));
        if (got == 0)
            break;
    }
    // Stays true without extensions, because setStateInformation returns no verdict.
    bool taken = true;
    {
        const juce::MessageManagerLock lock;
        if (extensions != nullptr)
            taken = extensions->restore_state(data.data(), static_cast<int>(data.size()));
        else
            processor->setStateInformation(data.data(), static_cast<int>(data.size()));
    }
    // We are on the host's main thread: tell it now rather than through a
    // callback request, which some hosts never answer.
    if (taken && host_params != nullptr && host_params->rescan != nullptr)
        host_params->rescan(host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
    return taken;
}
}  // namespace velkora::clap_wrapper
