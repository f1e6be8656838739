/*
 * Loads a CLAP plug-in, creates the first one its factory lists, and either prints its parameters
 * or renders audio block by block. load_and_create must come first, since the later steps use the
 * pointers it sets, and list_parameters must precede render, since its table decides which
 * parameter events reach the plug-in. While rendering, each header read from the input drives one
 * process call, whose samples go out as two planes of floats. A refused step leaves the process
 * with an exit code, while the end of input or a failed write shuts the plug-in down in order.
 */
#include "plugin_host.h"

#include <ext/state.h>
#include <plugin-factory.h>
#include <stream.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>

namespace harness
{
namespace
{
constexpr const char* INSPECT_LINE_FORMAT = "%u\t%s\t%.12g\t%.12g\t%.12g\t%u\n";
constexpr std::uint32_t MIN_FRAMES_ON_ACTIVATE = 1;
constexpr unsigned LOWEST_SAMPLE_RATE = 8000;
constexpr unsigned HIGHEST_SAMPLE_RATE = 192000;

template <typename Extension>
const Extension* extension_of(const clap_plugin_t* plugin, const char* id)
{
    // The cast is unchecked, so the type must match the id. A plug-in without the extension gives
    // null, which each caller tests for.
    return static_cast<const Extension*>(plugin->get_extension(plugin, id));
}

std::int64_t read_state_file(const clap_istream_t* stream, void* buffer, std::uint64_t size)
{
    auto* file = static_cast<std::FILE*>(stream->ctx);
    // At the end of the file fread gives 0, which is also how a CLAP stream marks its end.
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(size), file));
}

bool listed(const clap_param_info_t& info)
{
    const auto excluded = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
    // A parameter whose minimum equals its maximum is left out too, as it has nothing to set. What
    // is refused here never enters parameter_table, so read_events drops its events.
    return (info.flags & excluded) == 0 && info.min_value < info.max_value;
}

// The leading decimal integer of the mode text; no digits read as 0. A number
// too large for the type saturates rather than wrapping into range, and a
// negative one reads as 0: both are then refused as out of range.
unsigned leading_integer(const char* text)
{
    constexpr unsigned decimal_base = 10;
    constexpr unsigned largest = std::numeric_limits<unsigned>::max();
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '-')
        return 0;
    if (*text == '+')
        ++text;
    unsigned value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    {
        const auto digit = static_cast<unsigned>(*text - '0');
        // Tested before multiplying, so the next line cannot overflow. With a 32-bit unsigned and
        // value 429496729, digit 5 gives a limit of 429496729 and passes, making 4294967295; digit
        // 6 gives a limit of 429496728 and saturates.
        if (value > (largest - digit) / decimal_base)
            return largest;
        value = value * decimal_base + digit;
    }
    return value;
}
}  // namespace

PluginHost::PluginHost(const char* path, OutputStream& stream)
    : plugin_path(path)
    , output(stream)
{
    // The pointers refer to this object's own buffers; render_block hands them to the plug-in and
    // writes the output from them.
    channel_pointers = {channel_buffers[0].data(), channel_buffers[1].data()};
}

void PluginHost::load_and_create()
{
    // RTLD_NOW resolves every function at load time, so a missing one fails here and not in the
    // middle of a render. RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries
    // loaded later.
    library = ::dlopen(plugin_path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        leave(ExitCode::load_failed);
    entry = static_cast<const clap_plugin_entry_t*>(::dlsym(library, "clap_entry"));
    if (entry == nullptr || entry->init == nullptr || !entry->init(plugin_path))
        leave(ExitCode::load_failed);

    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count(factory) == 0)
        leave(ExitCode::no_plugins);

    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (descriptor == nullptr)
        leave(ExitCode::create_failed);
    plugin = factory->create_plugin(factory, host.description(), descriptor->id);
    if (plugin == nullptr || !plugin->init(plugin))
        leave(ExitCode::create_failed);
}

void PluginHost::load_state(const char* state_path)
{
    const auto* state = extension_of<clap_plugin_state_t>(plugin, CLAP_EXT_STATE);
    if (state == nullptr)
        leave(ExitCode::state_failed);
    std::FILE* file = std::fopen(state_path, "rb");
    if (file == nullptr)
        leave(ExitCode::state_failed);

    clap_istream_t stream{};
    stream.ctx = file;
    stream.read = &read_state_file;
    const bool loaded = state->load(plugin, &stream);
    // The file is closed before the result is tested, so both outcomes release it.
    std::fclose(file);
    if (!loaded)
        leave(ExitCode::state_failed);
}

void PluginHost::list_parameters(bool write_listing)
{
    params = extension_of<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS);
    if (params == nullptr)
        leave(ExitCode::no_params);

    // The count is asked again for every index: a plug-in may change it while listing.
    for (std::uint32_t index = 0; index < params->count(plugin); ++index)
    {
        clap_param_info_t info;
        std::memset(&info, 0, sizeof(info));
        if (!params->get_info(plugin, index, &info) || !listed(info))
            continue;
        // emplace does not replace, so if an id comes up twice the table keeps the first
        // description.
        parameter_table.emplace(info.id, info);
        if (write_listing)
        {
            // Starts at the default, which is what gets printed if get_value fails without storing
            // anything.
            double value = info.default_value;
            params->get_value(plugin, info.id, &value);
            // Ends a name that fills the whole array, so that %s cannot read past it.
            info.name[CLAP_NAME_SIZE - 1] = '\0';
            std::fprintf(output.file(), INSPECT_LINE_FORMAT, info.id, info.name, info.min_value,
                         info.max_value, value, info.flags);
        }
    }
}

void PluginHost::finish_inspect()
{
    // Flushed before the teardown, so the listing is already out if the plug-in crashes while
    // being destroyed.
    output.flush();
    plugin->destroy(plugin);
    entry->deinit();
}

void PluginHost::check_ports()
{
    const auto* audio_ports = extension_of<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info_t audio_info{};
    // Exactly one output port is accepted, mono or stereo. The tests run left to right, so
    // audio_info is looked at only after get has succeeded.
    if (audio_ports == nullptr || audio_ports->count(plugin, false) != 1
        || !audio_ports->get(plugin, 0, false, &audio_info)
        || (audio_info.channel_count != 1 && audio_info.channel_count != 2))
        leave(ExitCode::bad_audio_ports);
    output_channel_count = audio_info.channel_count;

    const auto* note_ports = extension_of<clap_plugin_note_ports_t>(plugin, CLAP_EXT_NOTE_PORTS);
    clap_note_port_info_t note_info{};
    if (note_ports == nullptr || !note_ports->get(plugin, 0, true, &note_info))
        leave(ExitCode::bad_note_ports);
    const auto dialects = note_info.supported_dialects;
    if ((dialects & (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI)) == 0)
        leave(ExitCode::bad_note_ports);
    // MIDI wins whenever the port speaks it, whatever it prefers.
    notes_as_midi = (dialects & CLAP_NOTE_DIALECT_MIDI) != 0;
}

void PluginHost::activate()
{
    // The frame range promised here, 1 to MAX_BLOCK_FRAMES, is the one header_is_in_range enforces
    // on each block. sample_rate must be set before this call.
    if (!plugin->activate(plugin, sample_rate, MIN_FRAMES_ON_ACTIVATE, MAX_BLOCK_FRAMES)
        || !plugin->start_processing(plugin))
        leave(ExitCode::activation_failed);
}

void PluginHost::restart()
{
    // CLAP lets a plug-in be deactivated only once processing has stopped. activate then reuses
    // the same sample rate, and steady_time carries on.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    activate();
}

void PluginHost::render(const char* sample_rate_text, std::FILE* input)
{
    const unsigned rate = leading_integer(sample_rate_text);
    // The ports are checked before the rate, so unsuitable ports decide the exit code even when
    // the rate is out of range as well.
    check_ports();
    if (rate < LOWEST_SAMPLE_RATE || rate > HIGHEST_SAMPLE_RATE)
        leave(ExitCode::activation_failed);
    sample_rate = static_cast<double>(rate);
    activate();

    // The stream is fully buffered, so without the flush a reader waiting for this line before
    // sending blocks would wait forever.
    output.write_text("READY\n");
    output.flush();
    for (auto& channel : channel_buffers)
        channel.fill(0.0f);

    BlockHeader header;
    // A header that does not parse ends the render normally, just like the end of input; one that
    // parses but is out of range leaves with an exit code.
    while (read_block_header(input, header))
    {
        if (!render_block(header, input))
            break;
    }
    end_in_order();
}

bool PluginHost::render_block(const BlockHeader& header, std::FILE* input)
{
    if (!header_is_in_range(header))
        leave(ExitCode::bad_block_header);
    if (header.reset != 0)
        plugin->reset(plugin);
    // Requests are served here, between process calls, because a restart must not happen during
    // one. The callback goes first, so a restart asked for inside on_main_thread is handled in
    // this same block.
    if (host.take_callback_request())
        plugin->on_main_thread(plugin);
    if (host.take_restart_request())
        restart();

    read_events(header, input);
    const clap_event_transport_t transport = build_transport(header);

    const std::uint32_t frames = header.frames;
    // Clears just the frames in use, so a plug-in that writes nothing yields silence and not the
    // previous block.
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        std::fill_n(channel_pointers[channel], frames, 0.0f);

    clap_audio_buffer_t audio_output{};
    audio_output.data32 = channel_pointers.data();
    audio_output.data64 = nullptr;
    audio_output.channel_count = output_channel_count;
    audio_output.latency = 0;
    audio_output.constant_mask = 0;

    clap_output_events_t sink{};
    sink.ctx = nullptr;
    // Output events are accepted and dropped.
    sink.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };

    clap_process_t process{};
    process.steady_time = steady_time;
    process.frames_count = frames;
    process.transport = &transport;
    process.audio_inputs = nullptr;
    process.audio_outputs = &audio_output;
    process.audio_inputs_count = 0;
    process.audio_outputs_count = 1;
    process.in_events = events.input_events();
    process.out_events = &sink;
    if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR)
        leave(ExitCode::process_error);

    const std::size_t plane_bytes = frames * sizeof(float);
    // A mono plug-in has its single plane written twice, so the reader gets the same layout either
    // way: 480 frames make two planes of 1920 bytes.
    const float* second_plane = channel_pointers[output_channel_count == 2 ? 1 : 0];
    if (!output.write(channel_pointers[0], plane_bytes) || !output.write(second_plane, plane_bytes)
        || !output.flush())
        return false;
    steady_time += frames;
    return true;
}

void PluginHost::read_events(const BlockHeader& header, std::FILE* input)
{
    events.clear();
    for (unsigned index = 0; index < header.event_count; ++index)
    {
        EventRecord record;
        // Times count from the start of the block, so with 64 frames the last valid time is 63.
        if (!read_event_record(input, record) || record.time >= header.frames)
            leave(ExitCode::bad_event);

        if (record.kind == event_kind_parameter)
        {
            const auto found = parameter_table.find(record.target);
            // An event for an unlisted parameter is skipped, but its record has been consumed, so
            // the next read starts in the right place.
            if (found != parameter_table.end())
                build_parameter_event(events.append(), record, found->second);
        }
        else if (notes_as_midi)
            build_midi_note_event(events.append(), record);
        else
            build_clap_note_event(events.append(), record);
    }
}

void PluginHost::end_in_order()
{
    // Undoes activation and creation in reverse. CLAP requires deactivation before destroy, and
    // deinit comes last because the plug-in may not be used after it.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
}
}  // namespace harness
