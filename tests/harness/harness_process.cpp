/*
 * Starts the harness as a child process through harness::run_child and gathers what it writes, and
 * supplies the small file helpers the tests use. The binary and plug-in paths are macros fixed at
 * compile time.
 */
#include "harness_process.h"

#include "harness_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace harness_test
{
std::string harness_path() { return RENDER_HARNESS_PATH; }
std::string test_plugin_path() { return HARNESS_TEST_PLUGIN_PATH; }
std::string no_entry_plugin_path() { return HARNESS_NO_ENTRY_PLUGIN_PATH; }

HarnessResult run_harness(const HarnessCall& call)
{
    HarnessResult result;
    harness::ChildRun run;
    run.program = harness_path();
    run.arguments = call.arguments;
    run.input = call.input;
    run.environment = call.environment;
    run.time_limit = call.time_limit;
    // Each chunk is appended whole before the limit is tested, so the output can end up longer
    // than close_output_after. Returning false asks for the pipe to be closed, and a limit of 0
    // never does.
    run.on_output = [&](std::string_view chunk)
    {
        result.output.append(chunk);
        return call.close_output_after == 0 || result.output.size() < call.close_output_after;
    };
    const harness::ChildResult child = harness::run_child(run);
    result.exit_code = child.exit_code;
    result.timed_out = child.timed_out;
    return result;
}

std::string make_temporary_folder()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X characters in place, which is why the pattern is a mutable
    // string. If it fails, the result is an empty string.
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/velkora-test-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// A file that cannot be opened reads as an empty string, so a log that was never written looks the
// same as an empty one.
std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Replaces earlier contents. The stream closes on return, so a child started afterwards sees the
// whole text.
void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}
}  // namespace harness_test
