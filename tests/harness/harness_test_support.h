/*
 * Builds harness scripts, runs them against the test plug-in and splits up what comes back. A test
 * makes its input with block, hands it to run_test_plugin, then reads the samples or filters the
 * log with lines_starting_with.
 */
#pragma once

#include "harness_process.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace harness_test
{
inline const std::string ready_line = "READY\n";

// One block of the text protocol.
inline std::string block(unsigned frames, const std::vector<std::string>& events = {},
                         double tempo = 120.0, double position = 0.0, unsigned playing = 1,
                         unsigned reset = 0)
{
    // The event count is derived from the list, so header and event lines cannot disagree.
    // std::to_string writes six decimals: 5.5 becomes "5.500000", while anything finer is lost.
    std::string text = std::to_string(frames) + " " + std::to_string(tempo) + " "
                       + std::to_string(position) + " " + std::to_string(playing) + " "
                       + std::to_string(reset) + " " + std::to_string(events.size()) + "\n";
    // Event lines are passed on unchecked, so tests can send any text.
    for (const auto& event : events)
        text += event + "\n";
    return text;
}

// Runs the test plug-in under the harness with a configuration and a log file.
struct TestPluginRun
{
    HarnessResult result;
    std::string log;
    std::vector<float> samples;  // everything after READY, in stream order
};

inline TestPluginRun run_test_plugin(const std::string& config, const std::vector<std::string>& arguments,
                                     const std::string& input = {})
{
    // A new folder for each run keeps the log lines of different runs apart.
    const std::string folder = make_temporary_folder();
    const std::string log_path = folder + "/plugin.log";
    HarnessCall call;
    // The plug-in path comes first, then the caller's arguments: a sample rate, or "inspect" with
    // an optional state file.
    call.arguments.push_back(test_plugin_path());
    call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
    call.input = input;
    call.environment = {"HARNESS_TEST_PLUGIN_CONFIG=" + config, "HARNESS_TEST_PLUGIN_LOG=" + log_path};

    TestPluginRun run;
    run.result = run_harness(call);
    run.log = read_file(log_path);
    const std::string& output = run.result.output;
    // Without the ready line, as in inspect mode, samples stays empty and the text is found only
    // in result.output.
    if (output.compare(0, ready_line.size(), ready_line) == 0)
    {
        const std::size_t bytes = output.size() - ready_line.size();
        // Rounds down, so a trailing part of a float is left out here. Tests that care about exact
        // length compare the output size.
        run.samples.resize(bytes / sizeof(float));
        std::memcpy(run.samples.data(), output.data() + ready_line.size(), run.samples.size() * sizeof(float));
    }
    return run;
}

// The log lines that begin with a prefix, in order.
inline std::vector<std::string> lines_starting_with(const std::string& log, const std::string& prefix)
{
    // The prefix must match at the start of a line: "activate" does not find "deactivate". An
    // empty prefix returns every line.
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < log.size())
    {
        // A last line without a newline still counts, and a final newline adds no empty line.
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}
}  // namespace harness_test
