#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace harness_test
{
struct HarnessResult
{
    int exit_code = -1;  // -1: killed by a signal or by the time limit
    bool timed_out = false;
    std::string output;
};

struct HarnessCall
{
    std::vector<std::string> arguments;  // without the program itself
    std::string input;
    std::vector<std::string> environment;  // "NAME=value", added to the test's own
    std::chrono::milliseconds time_limit{20000};
    // Close our end of the harness's output after this many bytes (0: read all).
    std::size_t close_output_after = 0;
};

// Runs the real harness binary with pipes on standard input and output.
HarnessResult run_harness(const HarnessCall& call);

std::string harness_path();
std::string test_plugin_path();
std::string no_entry_plugin_path();

// A fresh empty folder below the system's temporary folder.
std::string make_temporary_folder();
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
}  // namespace harness_test
