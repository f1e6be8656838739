/*
 * Plays the host side of the CLAP plug-in interface so tests can load a plug-in library, create an
 * instance, feed it events and render audio blocks. A ClapLibrary loads and initialises the
 * library, a PluginInstance creates a plug-in from its factory, and activate comes before render.
 * The instance calls into library code even while being destroyed, so the library must outlive it.
 * Host, event lists and streams are C structs of callbacks that find their C++ owner through a
 * stored pointer, so those owners must stay at one address while in use. A static object changes
 * the process environment before tests run.
 */
#include "clap_test_host.h"

#include <fixedpoint.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace wrapper_test
{
namespace
{
constexpr clap_version_t host_clap_version{1, 2, 0};
// Serves as beats per bar and as both halves of the time signature in transport_at.
constexpr std::uint16_t four_four = 4;

// The plug-in, and every harness the tests start, get an empty home folder and no display.
struct IsolatedEnvironment
{
    // Runs during static initialisation, so HOME and DISPLAY are already changed when a test loads
    // the plug-in or starts a child process.
    IsolatedEnvironment()
    {
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base != nullptr ? base : "/tmp") + "/velkora-wrapper-home-XXXXXX";
        // mkdtemp replaces the X characters in place, which is why folder is a mutable string. On
        // failure it is cleared, so HOME points to a missing path and the destructor removes
        // nothing.
        if (::mkdtemp(folder.data()) == nullptr)
            folder.clear();
        ::setenv("HOME", folder.empty() ? "/nonexistent" : folder.c_str(), 1);
        // Copied before unsetenv, since the pointer from getenv may not outlive that call;
        // restore_display needs the value later.
        if (const char* display = std::getenv("DISPLAY"))
            started_display = display;
        ::unsetenv("DISPLAY");
    }
    ~IsolatedEnvironment()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string started_display;
} isolated_environment;
}  // namespace

// Returns false and leaves DISPLAY unset when the process started without one or with an empty
// one.
bool restore_display()
{
    if (isolated_environment.started_display.empty())
        return false;
    ::setenv("DISPLAY", isolated_environment.started_display.c_str(), 1);
    return true;
}

std::string plugin_path()
{
    return WRAPPER_TEST_PLUGIN_PATH;
}

ClapLibrary::ClapLibrary(const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
    // RTLD_LOCAL keeps the plug-in's symbols from being used by libraries loaded later.
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    const auto* found = static_cast<const clap_plugin_entry_t*>(::dlsym(handle, "clap_entry"));
    // entry is set only after init succeeds, so the destructor calls deinit only for a successful
    // init.
    if (found != nullptr && found->init(path.c_str()))
        entry = found;
}

ClapLibrary::~ClapLibrary()
{
    // deinit must come first, because entry points into memory that dlclose may unmap.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        ::dlclose(handle);
}

// Needs a library that loaded and initialised, since entry is used without a check.
const clap_plugin_factory_t* ClapLibrary::factory() const
{
    return static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

TestHost::TestHost()
{
    // Flags are ORed together, so the field holds the union of all rescans requested so far.
    params.rescan = [](const clap_host_t* self, clap_param_rescan_flags flags) { of(self).rescan_flags |= flags; };
    params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [](const clap_host_t* self) { ++of(self).flush_requests; };
    state.mark_dirty = [](const clap_host_t* self) { ++of(self).dirty_marks; };

    host.clap_version = host_clap_version;
    host.host_data = this;
    host.name = "wrapper test host";
    host.vendor = "Velkora Tests";
    host.url = "";
    host.version = "1";
    // Only params and state are offered; null tells the plug-in that an extension is unsupported.
    host.get_extension = [](const clap_host_t* self, const char* id) -> const void*
    {
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &of(self).params;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0)
            return &of(self).state;
        return nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t* self) { ++of(self).callback_requests; };
}

InputEvents::InputEvents()
{
    // The callbacks are captureless lambdas, so ctx is their only way back to this object.
    list.ctx = this;
    list.size = [](const clap_input_events_t* self)
    { return static_cast<std::uint32_t>(static_cast<const InputEvents*>(self->ctx)->events.size()); };
    list.get = [](const clap_input_events_t* self, std::uint32_t index) -> const clap_event_header_t*
    {
        const auto& events = static_cast<const InputEvents*>(self->ctx)->events;
        // The pointer refers to the stored bytes and stays usable only while events is unchanged.
        // Events come out in stored order, without sorting by time.
        return index < events.size() ? reinterpret_cast<const clap_event_header_t*>(events[index].data()) : nullptr;
    };
}

OutputEvents::OutputEvents()
{
    sink.ctx = this;
    sink.try_push = [](const clap_output_events_t* self, const clap_event_header_t* event)
    {
        const auto* start = reinterpret_cast<const std::uint8_t*>(event);
        // Copies event->size bytes, not just the header, so the payload survives after the plug-in
        // reuses its own event.
        static_cast<OutputEvents*>(self->ctx)->events.emplace_back(start, start + event->size);
        return true;
    };
}

std::vector<std::uint32_t> OutputEvents::times() const
{
    std::vector<std::uint32_t> found;
    for (const auto& bytes : events)
        found.push_back(reinterpret_cast<const clap_event_header_t*>(bytes.data())->time);
    return found;
}

clap_event_note_t note_event(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity,
                             std::int16_t channel)
{
    clap_event_note_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    // In CLAP, -1 means that no note id is given.
    event.note_id = -1;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

clap_event_midi_t midi_event(std::uint32_t time, std::uint8_t status, std::uint8_t first, std::uint8_t second)
{
    clap_event_midi_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = first;
    event.data[2] = second;
    return event;
}

clap_event_param_value_t parameter_event(std::uint32_t time, clap_id id, double value)
{
    clap_event_param_value_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // The -1 values are wildcards: the change is not tied to one note, port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

clap_event_transport_t transport_at(double tempo, double beats)
{
    clap_event_transport_t transport{};
    transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                      | CLAP_TRANSPORT_IS_PLAYING;
    // Beat positions are fixed-point integers, so the value is scaled by the factor and rounded.
    transport.song_pos_beats = std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
    transport.tempo = tempo;
    // For beats = 9.5, 9.5 / 4 floors to bar 2, which starts at beat 8. floor also handles
    // positions before zero: beat -1 falls in bar -1, starting at beat -4, where truncation would
    // give bar 0.
    transport.bar_number = static_cast<std::int32_t>(std::floor(beats / four_four));
    transport.bar_start = static_cast<clap_beattime>(transport.bar_number) * four_four * CLAP_BEATTIME_FACTOR;
    transport.tsig_num = four_four;
    transport.tsig_denom = four_four;
    return transport;
}

PluginInstance::PluginInstance(const ClapLibrary& library, const TestHost& host)
    : PluginInstance(library, host.clap())
{
}

// Uses the first plug-in the factory lists. If init fails, plugin stays set and initialised is
// false, so the destructor still destroys it.
PluginInstance::PluginInstance(const ClapLibrary& library, const clap_host_t* host)
{
    const auto* factory = library.factory();
    const auto* descriptor = factory->get_plugin_descriptor(factory, 0);
    plugin = factory->create_plugin(factory, host, descriptor->id);
    initialised = plugin != nullptr && plugin->init(plugin);
}

PluginInstance::~PluginInstance()
{
    if (plugin != nullptr)
        plugin->destroy(plugin);
}

double PluginInstance::parameter(clap_id id) const
{
    // Comes back unchanged if the plug-in writes no value.
    double value = -1.0;
    extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(plugin, id, &value);
    return value;
}

bool PluginInstance::activate(double rate, std::uint32_t max_frames)
{
    // Processing starts only if activation succeeded; blocks may hold from 1 to max_frames frames.
    return plugin->activate(plugin, rate, 1, max_frames) && plugin->start_processing(plugin);
}

// Runs one process call with no audio input. channels is expected to be 1 or 2, matching the two
// buffers of the block.
RenderedBlock PluginInstance::render(std::uint32_t frames, const InputEvents& in, OutputEvents& out,
                                     const clap_event_transport_t* transport, std::uint32_t channels)
{
    // Prefilling with a value unlike silence exposes samples the plug-in failed to write.
    constexpr float garbage = 123.0f;
    RenderedBlock block;
    block.channel0.assign(frames, garbage);
    if (channels > 1)
        block.channel1.assign(frames, garbage);
    // Exactly as many channel pointers as announced, so reading past them is caught.
    std::vector<float*> pointers{block.channel0.data()};
    if (channels > 1)
        pointers.push_back(block.channel1.data());

    clap_audio_buffer_t output{};
    output.data32 = pointers.data();
    output.channel_count = channels;
    output.constant_mask = ~std::uint64_t{0};

    clap_process_t process{};
    process.steady_time = steady_time;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = in.clap();
    process.out_events = out.clap();
    block.status = plugin->process(plugin, &process);
    // Keeps the sample clock continuous across calls: two blocks of 256 frames move it on by 512,
    // whatever status they return.
    steady_time += frames;
    return block;
}

MemoryOutputStream::MemoryOutputStream()
{
    stream.ctx = this;
    stream.write = [](const clap_ostream_t* self, const void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& owner = *static_cast<MemoryOutputStream*>(self->ctx);
        if (owner.failing)
            return -1;
        // Allows short writes: with largest_write at 3, a request for 10 bytes stores 3 and
        // returns 3, leaving the plug-in to offer the other 7 again.
        const auto taken = std::min(size, owner.largest_write);
        const auto* start = static_cast<const std::uint8_t*>(buffer);
        owner.bytes.insert(owner.bytes.end(), start, start + taken);
        return static_cast<std::int64_t>(taken);
    };
}

MemoryInputStream::MemoryInputStream(std::vector<std::uint8_t> contents)
    : bytes(std::move(contents))
{
    stream.ctx = this;
    stream.read = [](const clap_istream_t* self, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& owner = *static_cast<MemoryInputStream*>(self->ctx);
        if (owner.failing)
            return -1;
        // Supplies zeros without ever reporting the end, whatever bytes holds; failing takes
        // precedence.
        if (owner.endless)
        {
            std::memset(buffer, 0, size);
            return static_cast<std::int64_t>(size);
        }
        // position never passes bytes.size(), so the subtraction cannot wrap. With 10 bytes,
        // largest_read 4 and requests of 8, the reads return 4, 4, 2 and then 0, which signals the
        // end of the stream.
        const auto taken = std::min<std::uint64_t>({size, owner.largest_read, owner.bytes.size() - owner.position});
        // An empty vector's data may be null, which memcpy must never see.
        if (taken > 0)
            std::memcpy(buffer, owner.bytes.data() + owner.position, taken);
        owner.position += taken;
        return static_cast<std::int64_t>(taken);
    };
}
}  // namespace wrapper_test
