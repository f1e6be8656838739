#pragma once

// A strict host of our own around the built plug-in, reached through the CLAP
// ABI only: it records which thread each host callback arrives on, fills every
// output buffer with garbage before each block and flags any sample that is
// not a plain finite number.

#include "clap_test_host.h"

#include <ext/thread-check.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace conformance
{
using wrapper_test::ClapLibrary;
using wrapper_test::InputEvents;
using wrapper_test::MemoryInputStream;
using wrapper_test::MemoryOutputStream;
using wrapper_test::OutputEvents;
using wrapper_test::PluginInstance;

inline constexpr double default_rate = 48000.0;
inline constexpr std::uint32_t largest_block = 8192;
inline constexpr std::uint32_t usual_block = 512;
inline constexpr int middle_c = 60;

// Rendered audio and everything wrong with it.
struct Audio
{
    double rate = default_rate;
    std::vector<float> left;
    std::vector<float> right;
    std::size_t invalid = 0;  // NaN, infinite, subnormal or absurdly large samples
    std::size_t first_invalid = 0;
    float first_invalid_value = 0.0f;

    std::size_t frames() const { return left.size(); }
    std::size_t at(double seconds) const { return static_cast<std::size_t>(seconds * rate); }
    void append(const Audio& more);
    std::string invalid_report() const;
};

// RMS of both channels over [from, from + length) seconds, in dBFS (-400 for digital silence).
double rms_db(const Audio& audio, double from, double length);
double peak_db(const Audio& audio, double from, double length);
// Largest change between neighbouring samples of either channel over [from, from + length) seconds.
double largest_step(const Audio& audio, double from, double length);
double to_db(double ratio);

// Which thread each host callback came from; answers clap.thread-check from
// what the test says its main and audio threads are.
class ConformanceHost
{
public:
    enum class Callback
    {
        request_restart,
        request_process,
        request_callback,
        get_extension,
        params_rescan,
        params_clear,
        params_request_flush,
        state_mark_dirty,
    };
    struct Call
    {
        Callback callback;
        std::thread::id thread;
    };

    ConformanceHost();
    ConformanceHost(const ConformanceHost&) = delete;
    ConformanceHost& operator=(const ConformanceHost&) = delete;

    const clap_host_t* clap() const { return &host; }
    void set_audio_thread(std::thread::id id);
    std::thread::id main_thread() const { return main; }

    std::vector<Call> calls() const;
    int count(Callback callback) const;
    std::uint32_t rescan_flags() const;
    void forget();
    static const char* name(Callback callback);

private:
    static ConformanceHost& of(const clap_host_t* host) { return *static_cast<ConformanceHost*>(host->host_data); }
    void record(Callback callback);

    clap_host_t host{};
    clap_host_params_t params{};
    clap_host_state_t state{};
    clap_host_thread_check_t thread_check{};

    std::thread::id main = std::this_thread::get_id();
    std::atomic<std::thread::id> audio{};
    mutable std::mutex mutex;
    std::vector<Call> log;
    std::uint32_t rescans = 0;
};

// One plug-in instance driven like a host would: events queue up for the next
// block, audio comes back in blocks whose sizes the test chooses.
class Synth
{
public:
    Synth(const ClapLibrary& library, ConformanceHost& host);
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    bool ready() const { return instance.ready(); }
    const clap_plugin_t* plugin() const { return instance.clap(); }
    const clap_plugin_params_t& params() const;
    const clap_plugin_state_t& state() const;

    bool activate(double rate, std::uint32_t max_frames = largest_block, bool start_processing = true);
    void deactivate();
    void reset();

    const std::vector<clap_param_info_t>& parameters() const { return infos; }
    // The id of the parameter the host shows under this name; a test failure when there is none.
    clap_id id(std::string_view name) const;
    double value(clap_id id) const;
    const char* name(clap_id id) const;

    Synth& set(clap_id id, double value);
    Synth& set(std::string_view name, double value) { return set(id(name), value); }
    Synth& note_on(int key, double velocity = 1.0);
    Synth& note_off(int key);
    Synth& midi(std::uint8_t status, std::uint8_t first, std::uint8_t second);
    template <typename Event>
    Synth& add(const Event& event)
    {
        pending->add(event);
        return *this;
    }

    Audio render(std::size_t frames);
    Audio render_seconds(double seconds) { return render(static_cast<std::size_t>(seconds * sample_rate)); }

    std::vector<std::uint8_t> save();
    bool load(const std::vector<std::uint8_t>& bytes, std::uint64_t largest_read = UINT64_MAX);

    // Sizes of the blocks to come (each clipped to what is left and to the active maximum).
    std::function<std::uint32_t()> block_size = [] { return usual_block; };
    // Wraps every process call, for tests that watch it.
    std::function<clap_process_status(const clap_plugin_t*, const clap_process_t*)> process_call;
    clap_process_status last_status = CLAP_PROCESS_CONTINUE;

private:
    PluginInstance instance;
    std::vector<clap_param_info_t> infos;
    std::unique_ptr<InputEvents> pending = std::make_unique<InputEvents>();
    double sample_rate = 0.0;
    std::uint32_t max_frames = 0;
    std::int64_t steady_time = 0;
    std::uint64_t garbage_phase = 0;
    std::vector<float> left_buffer;
    std::vector<float> right_buffer;
    // Takes whatever the plug-in sends without keeping it: taking must not allocate.
    clap_output_events_t output_sink{};
};

inline constexpr double note_seconds = 0.4;
inline constexpr double measure_from = 0.1;
// Plays the key held for the given time, queues its note-off and answers its RMS
// over [from, seconds) in dBFS.
double held_note_db(Synth& synth, int key = middle_c, double seconds = note_seconds, double from = measure_from);
// The same on a fresh, untouched instance at this rate: what "normal level" means.
double reference_note_db(const ClapLibrary& library, double rate, double seconds = note_seconds,
                         double from = measure_from);

// Global settings that the state does not carry and that outlive the instance
// (saved on destruction, loaded by the next one): the non-automatable ones
// ("CFG", and the remote popup controls "RMT") and the looper's record switch.
bool is_global_setting(const clap_param_info_t& info);

// Every parameter's value, in the order of the host's parameter list.
std::vector<double> all_values(const Synth& synth);

// The parameters whose values differ by more than the tolerance, named, at most a dozen; empty when none.
std::string value_differences(const Synth& synth, const std::vector<double>& expected,
                              const std::vector<double>& actual, double tolerance = 0.0);

// The library loaded once per test and a host of our own.
class ConformanceTest : public ::testing::Test
{
protected:
    ClapLibrary library{wrapper_test::plugin_path()};
    ConformanceHost host;

    void SetUp() override { ASSERT_TRUE(library.loaded()); }
    // A fresh instance, active at the rate and processing; null (and a test failure) when it is not.
    std::unique_ptr<Synth> started(double rate = default_rate, std::uint32_t max_frames = largest_block);
};

// Seed from VELKORA_CONFORMANCE_SEED when set, else a fresh one; tests print it on failure.
std::uint32_t session_seed();
// True in the AddressSanitizer build, where every render costs several times more.
bool sanitized_build();
}  // namespace conformance
