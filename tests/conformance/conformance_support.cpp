/*
 * Drives a CLAP plug-in instance from a test host and measures what comes back. Events gather in a
 * pending list that the next process call consumes; rendering cuts the requested length into
 * blocks, checks the samples and appends them to an Audio, which the level and step functions read
 * over windows given in seconds. Host callbacks land in a log guarded by a mutex, since they may
 * arrive on another thread. An instance has to be activated before it renders, because activation
 * sets the sample rate and block limit that rendering works with.
 */
#include "conformance_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

namespace conformance
{
namespace
{
constexpr clap_version_t host_clap_version{1, 2, 0};
// Far beyond anything an output limiter lets through, yet finite: a leftover or a blow-up.
constexpr float absurd_sample = 1.0e4f;
// A finite floor in place of the minus infinity that log10(0) would give, so levels can still be
// subtracted and compared.
constexpr double silence_db = -400.0;
constexpr double tempo = 120.0;
constexpr double seconds_per_minute = 60.0;

// What a careless host leaves in its buffers: NaN, infinities, huge and subnormal numbers.
constexpr float garbage[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -3.0e38f, 1.0e-42f, 1.0e30f, -std::numeric_limits<float>::infinity()};
constexpr std::size_t garbage_kinds = sizeof(garbage) / sizeof(garbage[0]);

// Zero passes, since fpclassify puts it in a class of its own and not among the subnormals. NaN
// and the infinities already fail the first test.
bool is_valid_sample(float sample)
{
    return std::isfinite(sample) && std::fpclassify(sample) != FP_SUBNORMAL && std::abs(sample) <= absurd_sample;
}

// Averages over both channels together: 1.0 throughout the left and silence in the right gives
// 0.5. A window that is empty or starts past the end gives 0 instead of a division by zero.
double mean_square(const Audio& audio, double from, double length)
{
    const std::size_t begin = std::min(audio.at(from), audio.frames());
    const std::size_t end = std::min(audio.at(from + length), audio.frames());
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (std::size_t frame = begin; frame < end; ++frame)
        sum += static_cast<double>(audio.left[frame]) * audio.left[frame]
               + static_cast<double>(audio.right[frame]) * audio.right[frame];
    return sum / (2.0 * static_cast<double>(end - begin));
}
}  // namespace

// Takes an amplitude ratio, not a power: 0.5 gives about -6.02 dB. Zero goes to the floor value.
double to_db(double ratio)
{
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : silence_db;
}

void Audio::append(const Audio& more)
{
    // Has to run before the samples are inserted below, because frames() is the offset: 480 good
    // frames followed by audio whose first bad sample is at frame 10 report frame 490. If this
    // audio already had a bad sample, that one stays the first.
    if (invalid == 0 && more.invalid > 0)
    {
        first_invalid = frames() + more.first_invalid;
        first_invalid_value = more.first_invalid_value;
    }
    invalid += more.invalid;
    left.insert(left.end(), more.left.begin(), more.left.end());
    right.insert(right.end(), more.right.begin(), more.right.end());
}

std::string Audio::invalid_report() const
{
    std::ostringstream text;
    text << invalid << " invalid samples";
    if (invalid > 0)
        text << ", the first at frame " << first_invalid << " (" << static_cast<double>(first_invalid) / rate
             << " s): " << first_invalid_value;
    return text.str();
}

double rms_db(const Audio& audio, double from, double length)
{
    return to_db(std::sqrt(mean_square(audio, from, length)));
}

double peak_db(const Audio& audio, double from, double length)
{
    const std::size_t begin = std::min(audio.at(from), audio.frames());
    const std::size_t end = std::min(audio.at(from + length), audio.frames());
    // Stays 0 when the window holds no frames, which to_db reports as silence.
    float peak = 0.0f;
    for (std::size_t frame = begin; frame < end; ++frame)
        peak = std::max({peak, std::abs(audio.left[frame]), std::abs(audio.right[frame])});
    return to_db(peak);
}

double largest_step(const Audio& audio, double from, double length)
{
    // Frame 0 has no neighbour before it, so the loop starts at 1 at the earliest. A window that
    // starts later does count the step into its first frame.
    const std::size_t begin = std::max<std::size_t>(audio.at(from), 1);
    const std::size_t end = std::min(audio.at(from + length), audio.frames());
    double step = 0.0;
    for (std::size_t frame = begin; frame < end; ++frame)
        step = std::max({step, std::abs(static_cast<double>(audio.left[frame]) - audio.left[frame - 1]),
                         std::abs(static_cast<double>(audio.right[frame]) - audio.right[frame - 1])});
    return step;
}

ConformanceHost::ConformanceHost()
{
    params.rescan = [](const clap_host_t* self, clap_param_rescan_flags flags)
    {
        auto& owner = of(self);
        // Takes the mutex and gives it back before returning, so it has to come before the lock
        // below: std::mutex is not recursive, and nesting the two would deadlock.
        owner.record(Callback::params_rescan);
        const std::lock_guard lock(owner.mutex);
        // Flags of successive rescans add up until forget() clears them.
        owner.rescans |= flags;
    };
    params.clear = [](const clap_host_t* self, clap_id, clap_param_clear_flags)
    { of(self).record(Callback::params_clear); };
    params.request_flush = [](const clap_host_t* self) { of(self).record(Callback::params_request_flush); };
    state.mark_dirty = [](const clap_host_t* self) { of(self).record(Callback::state_mark_dirty); };
    thread_check.is_main_thread = [](const clap_host_t* self)
    { return std::this_thread::get_id() == of(self).main; };
    // Reads an atomic and not the mutex, so asking does not wait for the log. Until
    // set_audio_thread is called the stored id belongs to no thread, and the answer is false.
    thread_check.is_audio_thread = [](const clap_host_t* self)
    { return std::this_thread::get_id() == of(self).audio.load(); };

    host.clap_version = host_clap_version;
    // The callbacks are plain C function pointers and cannot capture, so they find this object
    // through host_data. It must stay at its address as long as a plug-in holds the host.
    host.host_data = this;
    host.name = "conformance host";
    host.vendor = "Velkora Tests";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host_t* self, const char* id) -> const void*
    {
        auto& owner = of(self);
        // Lookups are logged before the id is compared, so those that end in null are in the log
        // as well.
        owner.record(Callback::get_extension);
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &owner.params;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0)
            return &owner.state;
        if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
            return &owner.thread_check;
        return nullptr;
    };
    // These three requests are logged but not carried out; a test that wants the restart, the
    // processing or the main-thread call has to make it itself.
    host.request_restart = [](const clap_host_t* self) { of(self).record(Callback::request_restart); };
    host.request_process = [](const clap_host_t* self) { of(self).record(Callback::request_process); };
    host.request_callback = [](const clap_host_t* self) { of(self).record(Callback::request_callback); };
}

void ConformanceHost::set_audio_thread(std::thread::id id)
{
    audio.store(id);
}

// Runs inside the host callback, so the thread id it stores is that of the plug-in's calling
// thread.
void ConformanceHost::record(Callback callback)
{
    const std::lock_guard lock(mutex);
    log.push_back({callback, std::this_thread::get_id()});
}

// Hands out a copy, so a test can walk it while callbacks go on adding to the log.
std::vector<ConformanceHost::Call> ConformanceHost::calls() const
{
    const std::lock_guard lock(mutex);
    return log;
}

int ConformanceHost::count(Callback callback) const
{
    const std::lock_guard lock(mutex);
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const Call& call) { return call.callback == callback; }));
}

std::uint32_t ConformanceHost::rescan_flags() const
{
    const std::lock_guard lock(mutex);
    return rescans;
}

void ConformanceHost::forget()
{
    const std::lock_guard lock(mutex);
    log.clear();
    rescans = 0;
}

const char* ConformanceHost::name(Callback callback)
{
    // There is no default label, so a compiler can warn when an enumerator is added without its
    // name here.
    switch (callback)
    {
    case Callback::request_restart: return "request_restart";
    case Callback::request_process: return "request_process";
    case Callback::request_callback: return "request_callback";
    case Callback::get_extension: return "get_extension";
    case Callback::params_rescan: return "params.rescan";
    case Callback::params_clear: return "params.clear";
    case Callback::params_request_flush: return "params.request_flush";
    case Callback::state_mark_dirty: return "state.mark_dirty";
    }
    return "?";
}

// Reads the parameter list once and keeps it. A parameter whose get_info fails is left out, so a
// position in infos need not equal the plug-in's own index. An instance that is not ready leaves
// the list empty, and callers check ready() before going on.
Synth::Synth(const ClapLibrary& library, ConformanceHost& host)
    : instance(library, host.clap())
    , left_buffer(largest_block)
    , right_buffer(largest_block)
{
    output_sink.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
    if (!instance.ready())
        return;
    const auto& surface = params();
    const std::uint32_t count = surface.count(plugin());
    for (std::uint32_t index = 0; index < count; ++index)
    {
        clap_param_info_t info{};
        if (surface.get_info(plugin(), index, &info))
            infos.push_back(info);
    }
}

// Gives out a reference, so the instance must be ready and its plug-in must offer this extension;
// state() has the same precondition.
const clap_plugin_params_t& Synth::params() const
{
    return *instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

const clap_plugin_state_t& Synth::state() const
{
    return *instance.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
}

// The frame limit must not exceed largest_block, the length of the two buffers render() hands to
// the plug-in. With start_processing false, true means just that activation worked.
bool Synth::activate(double rate, std::uint32_t frames, bool start_processing)
{
    sample_rate = rate;
    max_frames = frames;
    if (!plugin()->activate(plugin(), rate, 1, frames))
        return false;
    return !start_processing || plugin()->start_processing(plugin());
}

void Synth::deactivate()
{
    plugin()->deactivate(plugin());
}

void Synth::reset()
{
    plugin()->reset(plugin());
}

clap_id Synth::id(std::string_view name) const
{
    for (const auto& info : infos)
        if (name == info.name)
            return info.id;
    // This failure does not end the test, so the caller carries on with the invalid id.
    ADD_FAILURE() << "the plug-in shows no parameter named \"" << name << "\"";
    return CLAP_INVALID_ID;
}

double Synth::value(clap_id id) const
{
    // NaN is what remains when the plug-in writes no value, and value_differences counts NaN as a
    // difference.
    double value = std::numeric_limits<double>::quiet_NaN();
    params().get_value(plugin(), id, &value);
    return value;
}

const char* Synth::name(clap_id id) const
{
    for (const auto& info : infos)
        if (info.id == id)
            return info.name;
    return "(unknown)";
}

// Time 0 places the event on the first frame of the next block. Returning the Synth allows calls
// to be chained.
Synth& Synth::set(clap_id id, double value)
{
    return add(wrapper_test::parameter_event(0, id, value));
}

Synth& Synth::note_on(int key, double velocity)
{
    return add(wrapper_test::note_event(CLAP_EVENT_NOTE_ON, 0, static_cast<std::int16_t>(key), velocity));
}

Synth& Synth::note_off(int key)
{
    return add(wrapper_test::note_event(CLAP_EVENT_NOTE_OFF, 0, static_cast<std::int16_t>(key), 0.0));
}

Synth& Synth::midi(std::uint8_t status, std::uint8_t first, std::uint8_t second)
{
    return add(wrapper_test::midi_event(0, status, first, second));
}

Audio Synth::render(std::size_t frames)
{
    Audio audio;
    audio.rate = sample_rate;
    audio.left.reserve(frames);
    audio.right.reserve(frames);
    std::size_t done = 0;
    while (done < frames)
    {
        // A chosen size of 0 becomes 1, so the loop moves on, and the inner max keeps the upper
        // bound of clamp from dropping below its lower one. For 1000 frames at the usual size, the
        // blocks are 512 and 488.
        const auto wanted = std::clamp<std::uint32_t>(block_size(), 1, std::max<std::uint32_t>(max_frames, 1));
        const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(wanted, frames - done));
        for (std::uint32_t frame = 0; frame < block; ++frame)
        {
            // The phase runs on from block to block: after a first block of 512 frames the next
            // one starts at entry 2, the remainder of 512 divided by 6.
            left_buffer[frame] = garbage[garbage_phase % garbage_kinds];
            right_buffer[frame] = garbage[(garbage_phase + 1) % garbage_kinds];
            ++garbage_phase;
        }
        float* channels[] = {left_buffer.data(), right_buffer.data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        // Every bit starts set, so the mask holds a leftover claim of constant channels just as
        // the buffers hold leftover samples.
        output.constant_mask = ~std::uint64_t{0};
        // Song position follows the frames rendered so far: 48000 frames at 48 kHz are one second,
        // which is 2 beats at this tempo.
        const double beats = static_cast<double>(steady_time) / sample_rate * tempo / seconds_per_minute;
        const clap_event_transport_t transport = wrapper_test::transport_at(tempo, beats);
        clap_process_t process{};
        process.steady_time = steady_time;
        process.frames_count = block;
        process.transport = &transport;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = pending->clap();
        process.out_events = &output_sink;
        last_status = process_call ? process_call(plugin(), &process) : plugin()->process(plugin(), &process);
        // A fresh list, so queued events reach one block and are not sent again with the next.
        pending = std::make_unique<InputEvents>();
        steady_time += block;

        // Checks before the next pass overwrites the buffers. The increment sits behind the
        // validity test, so it counts bad samples alone, and its old value of 0 marks the first;
        // left is looked at before right.
        for (std::uint32_t frame = 0; frame < block; ++frame)
            for (float sample : {left_buffer[frame], right_buffer[frame]})
                if (!is_valid_sample(sample) && audio.invalid++ == 0)
                {
                    audio.first_invalid = done + frame;
                    audio.first_invalid_value = sample;
                }
        audio.left.insert(audio.left.end(), left_buffer.begin(), left_buffer.begin() + block);
        audio.right.insert(audio.right.end(), right_buffer.begin(), right_buffer.begin() + block);
        done += block;
    }
    return audio;
}

std::vector<std::uint8_t> Synth::save()
{
    MemoryOutputStream stream;
    EXPECT_TRUE(state().save(plugin(), &stream.stream));
    return stream.bytes;
}

bool Synth::load(const std::vector<std::uint8_t>& bytes, std::uint64_t largest_read)
{
    MemoryInputStream stream(bytes);
    stream.largest_read = largest_read;
    return state().load(plugin(), &stream.stream);
}

double held_note_db(Synth& synth, int key, double seconds, double from)
{
    synth.note_on(key);
    const Audio audio = synth.render_seconds(seconds);
    // Queued after rendering, so the note sounds on until the caller renders again.
    synth.note_off(key);
    EXPECT_EQ(audio.invalid, 0u) << audio.invalid_report();
    return rms_db(audio, from, seconds - from);
}

double reference_note_db(const ClapLibrary& library, double rate, double seconds, double from)
{
    // A host of its own keeps the callbacks of this instance out of the log the test is watching.
    ConformanceHost host;
    Synth fresh(library, host);
    if (!fresh.ready() || !fresh.activate(rate))
    {
        ADD_FAILURE() << "no fresh instance at " << rate << " Hz";
        return silence_db;
    }
    return held_note_db(fresh, middle_c, seconds, from);
}

bool is_global_setting(const clap_param_info_t& info)
{
    return (info.flags & CLAP_PARAM_IS_AUTOMATABLE) == 0 || std::string_view(info.name) == "FX LoopRecord";
}

std::vector<double> all_values(const Synth& synth)
{
    std::vector<double> values;
    for (const auto& info : synth.parameters())
        values.push_back(synth.value(info.id));
    return values;
}

std::string value_differences(const Synth& synth, const std::vector<double>& expected,
                              const std::vector<double>& actual, double tolerance)
{
    constexpr int listed_at_most = 12;
    std::ostringstream text;
    int found = 0;
    for (std::size_t index = 0; index < synth.parameters().size(); ++index)
    {
        // A missing entry becomes NaN, and since a comparison with NaN is false it falls through
        // to the report instead of passing as equal.
        const double want = index < expected.size() ? expected[index] : std::nan("");
        const double got = index < actual.size() ? actual[index] : std::nan("");
        if (std::abs(want - got) <= tolerance)
            continue;
        // Counting goes on past the limit: 15 differences give 12 lines and "3 more". Seventeen
        // digits are enough to tell two neighbouring doubles apart.
        if (found++ < listed_at_most)
            text << "\n  \"" << synth.parameters()[index].name << "\": expected " << std::setprecision(17) << want
                 << ", got " << got;
    }
    if (found > listed_at_most)
        text << "\n  ... " << found - listed_at_most << " more";
    return found == 0 ? std::string() : std::to_string(found) + " parameters differ:" + text.str();
}

// Uses the fixture's host, so several instances started in one test share one callback log.
std::unique_ptr<Synth> ConformanceTest::started(double rate, std::uint32_t max_frames)
{
    auto synth = std::make_unique<Synth>(library, host);
    if (!synth->ready() || !synth->activate(rate, max_frames))
    {
        ADD_FAILURE() << "no instance active at " << rate << " Hz";
        return nullptr;
    }
    return synth;
}

std::uint32_t session_seed()
{
    // Text that does not start with a number is read as seed 0.
    if (const char* given = std::getenv("VELKORA_CONFORMANCE_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

bool sanitized_build()
{
#ifdef VELKORA_CONFORMANCE_SANITIZED
    return true;
#else
    return false;
#endif
}
}  // namespace conformance
