#pragma once

#include "event_builder.h"
#include "exit_codes.h"
#include "harness_host.h"
#include "output_stream.h"

#include <entry.h>
#include <ext/audio-ports.h>
#include <ext/note-ports.h>
#include <ext/params.h>
#include <plugin.h>

#include <array>
#include <cstdint>
#include <map>

namespace harness
{
// Drives one plug-in through the harness's two modes. Every failure leaves
// through harness::leave with its exit code.
class PluginHost
{
public:
    PluginHost(const char* plugin_path, OutputStream& output);

    void load_and_create();
    void load_state(const char* state_path);
    void list_parameters(bool write_listing);

    // Normal end of inspect mode.
    void finish_inspect();

    // Render mode: answers when input ends or the reader goes away.
    void render(const char* sample_rate_text, std::FILE* input);

private:
    void check_ports();
    void activate();
    void restart();
    bool render_block(const BlockHeader& header, std::FILE* input);
    void read_events(const BlockHeader& header, std::FILE* input);
    void end_in_order();

    const char* plugin_path;
    OutputStream& output;
    HarnessHost host;

    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;

    std::map<clap_id, clap_param_info_t> parameter_table;

    double sample_rate = 0.0;
    std::uint32_t output_channel_count = 0;
    bool notes_as_midi = false;

    EventList events;
    std::array<std::array<float, MAX_BLOCK_FRAMES>, 2> channel_buffers{};
    std::array<float*, 2> channel_pointers{};
    std::int64_t steady_time = 0;
};
}  // namespace harness
