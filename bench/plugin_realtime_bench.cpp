// One held note, 60 s at 48 kHz, rendered through the whole plug-in by the
// render harness, for a light and a heavy sound. Prints the wall and CPU time
// of the rendering (the plug-in's start-up is shown apart), the real-time
// factor (rendered seconds per wall-clock second) and the output's peak, which
// tells a silent voice, and so a cheap one, from a sounding one.
//
// Usage: plugin_realtime_bench [--repeat N] [HARNESS PLUGIN]
// Without paths it uses the harness and plug-in of its own build tree. With
// --repeat it renders each sound N times and reports the fastest run.

#include "harness_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr int SAMPLE_RATE = 48000;
constexpr int BLOCK_FRAMES = 512;
constexpr int RENDERED_SECONDS = 60;
constexpr int BLOCK_COUNT = SAMPLE_RATE * RENDERED_SECONDS / BLOCK_FRAMES;
constexpr double TEMPO = 120.0;
constexpr int HELD_KEY = 45;
constexpr int VELOCITY = 100;
constexpr const char* READY_LINE = "READY\n";

using Clock = std::chrono::steady_clock;

struct Run
{
    int status = -1;
    std::string output;  // kept only when asked for
    std::size_t output_bytes = 0;
    float peak = 0.0f;
    double startup_seconds = 0.0;  // launch until READY
    double render_wall_seconds = 0.0;  // READY until the end of the output
    double render_cpu_seconds = 0.0;  // CPU the harness used after READY
};

// User and system time of a running process, in seconds; read at READY so
// that loading the plug-in stays out of the rendering's CPU time.
std::optional<double> process_cpu_seconds(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it do not.
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // utime and stime are the 14th and 15th fields; the stream starts at the 3rd.
    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15)
            system = std::strtoull(field.c_str(), nullptr, 10);
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!fields || ticks <= 0)
        return std::nullopt;
    return static_cast<double>(user + system) / static_cast<double>(ticks);
}

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Runs the harness with pipes on both ends; its audio is counted, not kept.
Run run_harness(const std::string& harness, const std::vector<std::string>& arguments, const std::string& input,
                bool keep_output)
{
    Run run;
    pid_t child = -1;
    std::string head;
    // Read sizes need not be whole samples: the rest waits for the next read.
    std::string partial_sample;
    const Clock::time_point launched = Clock::now();
    Clock::time_point ready = launched;
    double cpu_at_ready = 0.0;
    bool got_ready = false;

    harness::ChildRun child_run;
    child_run.program = harness;
    child_run.arguments = arguments;
    child_run.input = input;
    child_run.on_start = [&](pid_t started) { child = started; };
    child_run.on_output = [&](std::string_view chunk)
    {
        run.output_bytes += chunk.size();
        if (keep_output)
            run.output.append(chunk);
        std::size_t used = 0;
        if (!got_ready && head.size() < std::strlen(READY_LINE))
        {
            used = std::min(chunk.size(), std::strlen(READY_LINE) - head.size());
            head.append(chunk.substr(0, used));
            if (head == READY_LINE)
            {
                got_ready = true;
                ready = Clock::now();
                cpu_at_ready = process_cpu_seconds(child).value_or(0.0);
            }
        }
        if (got_ready && !keep_output)
        {
            partial_sample.append(chunk.substr(used));
            const std::size_t whole = partial_sample.size() / sizeof(float) * sizeof(float);
            for (std::size_t at = 0; at < whole; at += sizeof(float))
            {
                float sample = 0.0f;
                std::memcpy(&sample, partial_sample.data() + at, sizeof(float));
                if (std::isfinite(sample))
                    run.peak = std::max(run.peak, std::fabs(sample));
            }
            partial_sample.erase(0, whole);
        }
        return true;
    };
    const harness::ChildResult result = harness::run_child(child_run);
    const Clock::time_point finished = Clock::now();
    run.status = result.exit_code;
    if (got_ready)
    {
        run.startup_seconds = seconds_between(launched, ready);
        run.render_wall_seconds = seconds_between(ready, finished);
        run.render_cpu_seconds = std::max(0.0, result.cpu_seconds - cpu_at_ready);
    }
    return run;
}

// Ids by name from the inspect listing ("id\tname\tmin\tmax\tvalue\tflags").
class ParameterIds
{
public:
    explicit ParameterIds(const std::string& listing)
    {
        std::istringstream lines(listing);
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream fields(line);
            std::string id;
            std::string name;
            if (std::getline(fields, id, '\t') && std::getline(fields, name, '\t'))
                ids.emplace_back(name, std::stoi(id));
        }
    }

    bool empty() const { return ids.empty(); }

    // A name may stop before its last words ("ARP Step1" for "ARP Step1 B1")
    // when that leaves one match.
    std::optional<int> find(const std::string& name) const
    {
        std::optional<int> found;
        for (const auto& [full_name, id] : ids)
        {
            if (full_name == name)
                return id;
            if (full_name.rfind(name + " ", 0) == 0)
            {
                if (found)
                    return std::nullopt;
                found = id;
            }
        }
        return found;
    }

private:
    std::vector<std::pair<std::string, int>> ids;
};

using Settings = std::vector<std::pair<std::string, double>>;

// Every parameter is set on the host's 0..1 scale; integer settings are
// truncated towards 0 by the plug-in, so those aim at the middle of a step.
Settings heavy_settings()
{
    Settings settings{
        // FM on all three oscillators, as in the oscillator benchmark.
        {"FM Tune", 0.4}, {"FM Swing", 0.5}, {"FM Shape", 0.5},
        {"OSC2 Tune", 0.5 + 7.0 / 72.0}, {"OSC3 Tune", 0.5 - 12.0 / 72.0},
        // Effects.
        {"FX Chorus", 0.6}, {"FX DelayFBack", 0.5}, {"FX ReverbWet", 0.5}, {"FX ReverbRoom", 0.7},
        // Clear of the output limiter, as a player would set it.
        {"MASTER Volume", 0.3},
        // The arpeggiator at 1/16 with every step on.
        {"ARP Active", 1.0}, {"ARP SpeedMulti", 0.5}};
    for (int osc = 1; osc <= 3; ++osc)
    {
        const std::string prefix = "OSC" + std::to_string(osc);
        settings.insert(settings.end(), {{prefix + " Wave", 0.5}, {prefix + " FM Mass", 0.7}});
    }
    for (int filter = 1; filter <= 3; ++filter)
    {
        const std::string prefix = "F" + std::to_string(filter);
        for (int input = 1; input <= 3; ++input)
            // The first stage's inputs run 0..1, the later ones -1..1: both
            // pass the signal on.
            settings.emplace_back(prefix + " OSC" + std::to_string(input) + " Input", filter == 1 ? 0.8 : 1.0);
        settings.insert(settings.end(), {{prefix + " FilterType", 0.0},  // low pass
                                         {prefix + " CutoffMod", 1.0},
                                         {prefix + " Cutoff_MOD", 0.8},
                                         // Half envelope, half LFO.
                                         {prefix + " ModMix", 0.5}});
    }
    for (int band = 1; band <= 7; ++band)
    {
        const std::string prefix = "EQ" + std::to_string(band);
        // The switch is the band's hold: off lets its envelope run.
        settings.insert(settings.end(), {{prefix + " ENV Active", 0.0}, {prefix + " Gain", band % 2 ? 0.7 : 0.3}});
    }
    constexpr int tunes[16] = {0, 12, 7, 3, 0, 12, 10, 7, 0, 12, 7, 5, 3, 5, 7, 12};
    for (int step = 1; step <= 16; ++step)
    {
        const double semitones = tunes[step - 1] > 0 ? tunes[step - 1] + 0.5 : 0.0;
        settings.insert(settings.end(), {{"ARP Step" + std::to_string(step), 1.0},
                                         {"ARP Tune" + std::to_string(step), (semitones + 48.0) / 96.0}});
    }
    return settings;
}

std::string render_script(const std::vector<std::pair<int, double>>& changes)
{
    std::string script;
    char line[96];
    for (int block = 0; block < BLOCK_COUNT; ++block)
    {
        const double beats = static_cast<double>(block) * BLOCK_FRAMES * TEMPO / (60.0 * SAMPLE_RATE);
        const std::size_t events = block == 0 ? changes.size() + 1 : 0;
        std::snprintf(line, sizeof(line), "%d %.1f %.9f 1 0 %zu\n", BLOCK_FRAMES, TEMPO, beats, events);
        script += line;
        if (block != 0)
            continue;
        // Parameter changes before the key, so that it starts with them.
        for (const auto& [id, value] : changes)
        {
            std::snprintf(line, sizeof(line), "0 2 %d %.6f\n", id, value);
            script += line;
        }
        std::snprintf(line, sizeof(line), "0 1 %d %d\n", HELD_KEY, VELOCITY);
        script += line;
    }
    return script;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "plugin_realtime_bench: %s\n", message.c_str());
    return 1;
}

// A fresh home folder for the harness: settings or programs saved by a user
// must not change the sounds, and the run leaves nothing behind.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/velkora-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::string folder;
};

std::string decibels(float peak)
{
    if (!(peak > 0.0f))
        return "silent";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int repeat = 1;
    if (arguments.size() >= 2 && arguments[0] == "--repeat")
    {
        repeat = std::atoi(arguments[1].c_str());
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (repeat < 1 || (arguments.size() != 0 && arguments.size() != 2))
        return fail("usage: plugin_realtime_bench [--repeat N] [HARNESS PLUGIN]");
    const std::string harness = arguments.empty() ? VELKORA_RENDER_HARNESS : arguments[0];
    const std::string plugin = arguments.empty() ? VELKORA_PLUGIN : arguments[1];
    const TemporaryHome home;

    const Run inspect = run_harness(harness, {plugin, "inspect"}, "", true);
    const ParameterIds ids(inspect.output);
    if (inspect.status != 0 || ids.empty())
        return fail("could not list the parameters of " + plugin + " (harness exit " + std::to_string(inspect.status)
                    + ")");

    const std::vector<std::pair<std::string, Settings>> sounds{{"light", {}}, {"heavy", heavy_settings()}};
    std::printf("%d s at %d Hz in blocks of %d frames, one held note, through %s\n", RENDERED_SECONDS, SAMPLE_RATE,
                BLOCK_FRAMES, plugin.c_str());
    std::printf("best of %d; start-up is launching the harness and loading the plug-in\n\n", repeat);
    std::printf("%-6s %12s %15s %14s %17s %12s\n", "sound", "start-up s", "render wall s", "render cpu s",
                "real-time factor", "peak");
    const std::size_t expected_bytes =
        std::strlen(READY_LINE) + static_cast<std::size_t>(BLOCK_COUNT) * BLOCK_FRAMES * 2 * sizeof(float);
    for (const auto& [sound, settings] : sounds)
    {
        std::vector<std::pair<int, double>> changes;
        for (const auto& [name, value] : settings)
        {
            const std::optional<int> id = ids.find(name);
            if (!id)
                return fail("no single parameter named \"" + name + "\"");
            changes.emplace_back(*id, value);
        }
        const std::string script = render_script(changes);

        std::optional<Run> best;
        for (int attempt = 0; attempt < repeat; ++attempt)
        {
            Run run = run_harness(harness, {plugin, std::to_string(SAMPLE_RATE)}, script, false);
            if (run.status != 0 || run.output_bytes != expected_bytes)
                return fail(sound + ": the harness ended with exit " + std::to_string(run.status) + " after "
                            + std::to_string(run.output_bytes) + " of " + std::to_string(expected_bytes) + " bytes");
            if (!best || run.render_wall_seconds < best->render_wall_seconds)
                best = std::move(run);
        }
        const double factor = best->render_wall_seconds > 0.0 ? RENDERED_SECONDS / best->render_wall_seconds : 0.0;
        std::printf("%-6s %12.3f %15.3f %14.3f %16.1fx %12s\n", sound.c_str(), best->startup_seconds,
                    best->render_wall_seconds, best->render_cpu_seconds, factor, decibels(best->peak).c_str());
    }
    return 0;
}
