// 60 s at 48 kHz rendered through the whole plug-in by the render harness,
// for a light sound and a heavy one with a held note, and for silence (no
// note at all). Prints the wall and CPU time of the rendering (the plug-in's
// start-up is shown apart), the CPU seconds per minute of audio, the real-time
// factor (rendered seconds per wall-clock second) and the output's peak, which
// tells a silent voice, and so a cheap one, from a sounding one.
//
// Usage: plugin_realtime_bench [--repeat N] [--sound NAME] [--old OLD_HARNESS OLD_PLUGIN] [HARNESS PLUGIN]
// With --sound it renders only that sound (light, heavy or silence), which is
// what a profiler wrapped around the benchmark wants. Without paths it uses the harness and plug-in of its own build tree. With
// --repeat it renders each sound N times per build and keeps each figure's
// best. With --old it renders through both builds, alternating between them
// so that a busy spell on the machine falls on both, and prints the speed-up.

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

std::string render_script(const std::vector<std::pair<int, double>>& changes, bool held_note)
{
    std::string script;
    char line[96];
    for (int block = 0; block < BLOCK_COUNT; ++block)
    {
        const double beats = static_cast<double>(block) * BLOCK_FRAMES * TEMPO / (60.0 * SAMPLE_RATE);
        const std::size_t events = block == 0 ? changes.size() + (held_note ? 1 : 0) : 0;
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
        if (!held_note)
            continue;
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

constexpr double SECONDS_PER_MINUTE = 60.0;
// Peaks further apart than this mean the builds play different sounds.
constexpr double PEAK_AGREEMENT_DB = 0.1;

struct Sound
{
    std::string name;
    Settings settings;
    bool held_note = true;
};

struct Build
{
    std::string label;
    std::string harness;
    std::string plugin;
    std::vector<std::string> scripts;  // one per sound, with this build's parameter ids
};

// Each figure's best over the repetitions: the least any run needed.
struct Best
{
    bool any = false;
    double startup_seconds = 0.0;
    double render_wall_seconds = 0.0;
    double render_cpu_seconds = 0.0;
    float peak = 0.0f;

    void take(const Run& run)
    {
        if (!any || run.render_wall_seconds < render_wall_seconds)
            peak = run.peak;
        startup_seconds = any ? std::min(startup_seconds, run.startup_seconds) : run.startup_seconds;
        render_wall_seconds = any ? std::min(render_wall_seconds, run.render_wall_seconds) : run.render_wall_seconds;
        render_cpu_seconds = any ? std::min(render_cpu_seconds, run.render_cpu_seconds) : run.render_cpu_seconds;
        any = true;
    }

    double cpu_per_minute() const { return render_cpu_seconds * SECONDS_PER_MINUTE / RENDERED_SECONDS; }
    double real_time_factor() const { return render_wall_seconds > 0.0 ? RENDERED_SECONDS / render_wall_seconds : 0.0; }
};

double ratio(double numerator, double denominator)
{
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

// Resolves the sounds' settings against one build's parameter listing.
std::optional<std::string> prepare_build(Build& build, const std::vector<Sound>& sounds)
{
    const Run inspect = run_harness(build.harness, {build.plugin, "inspect"}, "", true);
    const ParameterIds ids(inspect.output);
    if (inspect.status != 0 || ids.empty())
        return "could not list the parameters of " + build.plugin + " (harness exit " + std::to_string(inspect.status)
               + ")";
    for (const Sound& sound : sounds)
    {
        std::vector<std::pair<int, double>> changes;
        for (const auto& [name, value] : sound.settings)
        {
            const std::optional<int> id = ids.find(name);
            if (!id)
                return build.plugin + " has no single parameter named \"" + name + "\"";
            changes.emplace_back(*id, value);
        }
        build.scripts.push_back(render_script(changes, sound.held_note));
    }
    return std::nullopt;
}

void print_row(const std::string& sound, const std::string& build, const Best& best)
{
    std::printf("%-8s %-8s %11.3f %14.3f %13.3f %15.1fx %12s\n", sound.c_str(), build.c_str(), best.startup_seconds,
                best.render_wall_seconds, best.cpu_per_minute(), best.real_time_factor(), decibels(best.peak).c_str());
}
}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* USAGE =
        "usage: plugin_realtime_bench [--repeat N] [--sound NAME] [--old OLD_HARNESS OLD_PLUGIN] [HARNESS PLUGIN]";
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int repeat = 1;
    std::string only_sound;
    std::vector<Build> builds;
    std::vector<std::string> paths;
    for (std::size_t at = 0; at < arguments.size(); ++at)
    {
        if (arguments[at] == "--repeat" && at + 1 < arguments.size())
            repeat = std::atoi(arguments[++at].c_str());
        else if (arguments[at] == "--sound" && at + 1 < arguments.size())
            only_sound = arguments[++at];
        else if (arguments[at] == "--old" && at + 2 < arguments.size() && builds.empty())
        {
            builds.push_back(Build{"old", arguments[at + 1], arguments[at + 2], {}});
            at += 2;
        }
        else if (arguments[at].rfind("--", 0) == 0)
            return fail(USAGE);
        else
            paths.push_back(arguments[at]);
    }
    if (repeat < 1 || (paths.size() != 0 && paths.size() != 2))
        return fail(USAGE);
    builds.push_back(Build{builds.empty() ? "" : "new",
                           paths.empty() ? VELKORA_RENDER_HARNESS : paths[0],
                           paths.empty() ? VELKORA_PLUGIN : paths[1],
                           {}});
    const TemporaryHome home;

    std::vector<Sound> sounds{{"light", {}, true}, {"heavy", heavy_settings(), true}, {"silence", {}, false}};
    if (!only_sound.empty())
    {
        std::erase_if(sounds, [&](const Sound& sound) { return sound.name != only_sound; });
        if (sounds.empty())
            return fail("no sound named \"" + only_sound + "\"");
    }
    for (Build& build : builds)
        if (const std::optional<std::string> problem = prepare_build(build, sounds))
            return fail(*problem);

    std::printf("%d s at %d Hz in blocks of %d frames: light and heavy hold one note, silence plays none\n",
                RENDERED_SECONDS, SAMPLE_RATE, BLOCK_FRAMES);
    for (const Build& build : builds)
        std::printf("%s%s%s\n", build.label.c_str(), build.label.empty() ? "through " : ": ", build.plugin.c_str());
    std::printf("best of %d%s; start-up is launching the harness and loading the plug-in\n\n", repeat,
                builds.size() > 1 ? " per build, the builds alternating" : "");
    std::printf("%-8s %-8s %11s %14s %13s %16s %12s\n", "sound", "build", "start-up s", "render wall s", "cpu s / min",
                "real-time factor", "peak");
    const std::size_t expected_bytes = std::strlen(READY_LINE)
                                       + static_cast<std::size_t>(BLOCK_COUNT) * BLOCK_FRAMES * 2 * sizeof(float);
    bool peaks_agree = true;
    for (std::size_t sound = 0; sound < sounds.size(); ++sound)
    {
        const std::string& name = sounds[sound].name;
        std::vector<Best> best(builds.size());
        for (int attempt = 0; attempt < repeat; ++attempt)
        {
            for (std::size_t turn = 0; turn < builds.size(); ++turn)
            {
                // Old, new, new, old, ...: neither build always goes first.
                const std::size_t which = attempt % 2 == 0 ? turn : builds.size() - 1 - turn;
                const Build& build = builds[which];
                const Run run = run_harness(build.harness, {build.plugin, std::to_string(SAMPLE_RATE)},
                                            build.scripts[sound], false);
                if (run.status != 0 || run.output_bytes != expected_bytes)
                    return fail(name + (build.label.empty() ? "" : " (" + build.label + ")")
                                + ": the harness ended with exit " + std::to_string(run.status) + " after "
                                + std::to_string(run.output_bytes) + " of " + std::to_string(expected_bytes)
                                + " bytes");
                best[which].take(run);
            }
        }
        for (std::size_t which = 0; which < builds.size(); ++which)
            print_row(name, builds[which].label, best[which]);
        if (builds.size() < 2)
            continue;
        const Best& old_best = best.front();
        const Best& new_best = best.back();
        std::printf("%-8s %-8s %11s %13.2fx %12.2fx\n", name.c_str(), "speed-up", "",
                    ratio(old_best.render_wall_seconds, new_best.render_wall_seconds),
                    ratio(old_best.render_cpu_seconds, new_best.render_cpu_seconds));
        const bool both_silent = !(old_best.peak > 0.0f) && !(new_best.peak > 0.0f);
        const bool both_sound = old_best.peak > 0.0f && new_best.peak > 0.0f;
        if (!both_silent
            && (!both_sound
                || std::fabs(20.0 * std::log10(static_cast<double>(old_best.peak) / new_best.peak))
                       > PEAK_AGREEMENT_DB))
            peaks_agree = false;
    }
    if (builds.size() > 1)
    {
        std::printf("\nspeed-up: the old build's time over the new one's, of the wall and of the CPU\n");
        if (!peaks_agree)
            std::printf("the builds' peaks differ: compare their sound with scripts/compare_builds.py\n");
    }
    return 0;
}
