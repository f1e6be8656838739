#pragma once
// Runs a program (the render harness, in practice) as a child process with
// pipes on its standard input and output: what the harness tests and the
// real-time benchmark both need.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harness
{
struct ChildRun
{
    std::string program;
    std::vector<std::string> arguments;  // without the program itself
    std::string input;
    std::vector<std::string> environment;  // "NAME=value", added to our own
    std::chrono::milliseconds time_limit{0};  // 0: no limit
    // Called once the child runs.
    std::function<void(pid_t)> on_start;
    // Takes the output as it arrives; answering false closes our end of it.
    std::function<bool(std::string_view)> on_output;
};

struct ChildResult
{
    int exit_code = -1;  // -1: it did not start, or ended by a signal or the time limit
    bool timed_out = false;
    double cpu_seconds = 0.0;  // user and system time the child used
};

// Writing to a child that has closed its input must not end the caller, so
// this ignores SIGPIPE for the whole process.
ChildResult run_child(const ChildRun& run);
}  // namespace harness
