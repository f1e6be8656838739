#pragma once

// An in-process CLAP host for what the render harness cannot observe: output
// events, flush requests, main-thread callbacks and unusual call orders.

#include <entry.h>
#include <events.h>
#include <ext/audio-ports.h>
#include <ext/note-ports.h>
#include <ext/params.h>
#include <ext/state.h>
#include <host.h>
#include <plugin-factory.h>
#include <plugin.h>
#include <process.h>
#include <stream.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wrapper_test
{
// dlopen'ed plug-in file with its entry initialised; deinit and dlclose on destruction.
class ClapLibrary
{
public:
    explicit ClapLibrary(const std::string& path);
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    bool loaded() const { return entry != nullptr; }
    const clap_plugin_entry_t* clap_entry() const { return entry; }
    const clap_plugin_factory_t* factory() const;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
};

// Offers the params and state extensions and counts what the plug-in asks for.
class TestHost
{
public:
    TestHost();
    const clap_host_t* clap() const { return &host; }

    std::atomic<int> flush_requests{0};
    std::atomic<int> callback_requests{0};
    std::atomic<std::uint32_t> rescan_flags{0};
    std::atomic<int> dirty_marks{0};

private:
    static TestHost& of(const clap_host_t* host) { return *static_cast<TestHost*>(host->host_data); }

    clap_host_t host{};
    clap_host_params_t params{};
    clap_host_state_t state{};
};

class InputEvents
{
public:
    InputEvents();
    template <typename Event>
    InputEvents& add(const Event& event)
    {
        std::vector<std::uint8_t> bytes(sizeof(Event));
        std::memcpy(bytes.data(), &event, sizeof(Event));
        events.push_back(std::move(bytes));
        return *this;
    }
    const clap_input_events_t* clap() const { return &list; }

private:
    std::vector<std::vector<std::uint8_t>> events;
    clap_input_events_t list{};
};

class OutputEvents
{
public:
    OutputEvents();
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;
    const clap_output_events_t* clap() const { return &sink; }

    template <typename Event>
    std::vector<Event> of_type(std::uint16_t type) const
    {
        std::vector<Event> found;
        for (const auto& bytes : events)
        {
            const auto* header = reinterpret_cast<const clap_event_header_t*>(bytes.data());
            if (header->type == type && bytes.size() >= sizeof(Event))
            {
                Event event;
                std::memcpy(&event, bytes.data(), sizeof(Event));
                found.push_back(event);
            }
        }
        return found;
    }
    std::size_t size() const { return events.size(); }
    std::vector<std::uint32_t> times() const;

private:
    std::vector<std::vector<std::uint8_t>> events;
    clap_output_events_t sink{};
};

clap_event_note_t note_event(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity,
                             std::int16_t channel = 0);
clap_event_midi_t midi_event(std::uint32_t time, std::uint8_t status, std::uint8_t first, std::uint8_t second);
clap_event_param_value_t parameter_event(std::uint32_t time, clap_id id, double value);
// 4/4 at the tempo, playing, on the beats timeline only.
clap_event_transport_t transport_at(double tempo, double beats);

struct RenderedBlock
{
    std::vector<float> channel0;
    std::vector<float> channel1;  // empty for a mono buffer
    clap_process_status status = CLAP_PROCESS_ERROR;
};

// One created and initialised plug-in; destroyed with this object.
class PluginInstance
{
public:
    PluginInstance(const ClapLibrary& library, const TestHost& host);
    // For hosts of a test's own making.
    PluginInstance(const ClapLibrary& library, const clap_host_t* host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool ready() const { return initialised; }
    const clap_plugin_t* clap() const { return plugin; }
    template <typename Extension>
    const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(plugin->get_extension(plugin, id));
    }
    double parameter(clap_id id) const;

    bool activate(double rate, std::uint32_t max_frames);
    RenderedBlock render(std::uint32_t frames, const InputEvents& in, OutputEvents& out,
                         const clap_event_transport_t* transport = nullptr, std::uint32_t channels = 2);

private:
    const clap_plugin_t* plugin = nullptr;
    bool initialised = false;
    std::int64_t steady_time = 0;
};

// Byte streams for the state extension.
struct MemoryOutputStream
{
    MemoryOutputStream();
    std::vector<std::uint8_t> bytes;
    std::uint64_t largest_write = UINT64_MAX;
    bool failing = false;
    clap_ostream_t stream{};
};

struct MemoryInputStream
{
    explicit MemoryInputStream(std::vector<std::uint8_t> contents);
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    std::uint64_t largest_read = UINT64_MAX;
    bool failing = false;
    bool endless = false;  // answers every read in full, forever
    clap_istream_t stream{};
};

std::string plugin_path();
// Tests run without a display; an editor test gives back the one the process
// started with, and answers false when there was none.
bool restore_display();
}  // namespace wrapper_test
