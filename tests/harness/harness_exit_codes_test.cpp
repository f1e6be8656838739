/*
 * Runs the harness once per case against a configurable test plug-in and checks the exit code and
 * the amount of output. A table pairs plug-in settings, arguments and standard input with the
 * expected result. The test swaps placeholder arguments for real paths, hands the settings over in
 * an environment variable and compares what comes back. The output size tells how far a run got
 * before it ended: before READY, after it, or after some whole blocks.
 */
#include "harness_test_support.h"

#include <gtest/gtest.h>

namespace harness_test
{
namespace
{
struct ExitCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Settings for the test plug-in, separated by spaces when there are several; empty when the
    // case needs none.
    std::string config;
    std::vector<std::string> arguments;  // "PLUGIN" stands for the test plug-in's path
    std::string input;
    int expected_code;
    // Bytes of output expected: READY plus whole blocks of this many stereo frames.
    int rendered_frames;  // -1: nothing at all, not even READY; -2: not checked
};

// Ordered by exit code, with the successful runs last. Limits are tested from both sides: rate
// 7999 ends with 9 and 8000 with 0, and a block of 8193 frames ends with 10 while 8192 is
// rendered. The case with 1025 events supplies no event lines, so its code 10 shows that the
// header is refused before any event is read.
std::vector<ExitCase> exit_cases()
{
    // Sixteen frames. Cases that must fail only in a later block put this one first and expect its
    // 16 frames in the output.
    const std::string one_block = block(16);
    return {
        {"no_arguments", "", {}, "", 2, -1},
        {"one_argument", "", {"PLUGIN"}, "", 2, -1},
        {"four_arguments", "", {"PLUGIN", "48000", "state", "extra"}, "", 2, -1},
        {"missing_file", "", {"/nonexistent/plugin.clap", "inspect"}, "", 3, -1},
        {"no_entry_symbol", "", {"NO_ENTRY", "inspect"}, "", 3, -1},
        {"entry_init_fails", "entry_init=fail", {"PLUGIN", "inspect"}, "", 3, -1},
        {"null_factory", "factory=null", {"PLUGIN", "inspect"}, "", 4, -1},
        {"no_plugins", "plugin_count=0", {"PLUGIN", "inspect"}, "", 4, -1},
        {"create_answers_null", "create=null", {"PLUGIN", "inspect"}, "", 5, -1},
        {"plugin_init_fails", "plugin_init=fail", {"PLUGIN", "inspect"}, "", 5, -1},
        {"no_params", "params=none", {"PLUGIN", "inspect"}, "", 6, -1},
        {"no_audio_ports", "audio_ports=none", {"PLUGIN", "48000"}, one_block, 7, -1},
        {"two_output_ports", "audio_port_count=2", {"PLUGIN", "48000"}, one_block, 7, -1},
        {"audio_port_get_fails", "audio_port_get=fail", {"PLUGIN", "48000"}, one_block, 7, -1},
        {"three_channels", "channels=3", {"PLUGIN", "48000"}, one_block, 7, -1},
        {"no_note_ports", "note_ports=none", {"PLUGIN", "48000"}, one_block, 8, -1},
        {"note_port_get_fails", "note_port_get=fail", {"PLUGIN", "48000"}, one_block, 8, -1},
        {"no_known_dialect", "dialects=none", {"PLUGIN", "48000"}, one_block, 8, -1},
        {"rate_too_low", "", {"PLUGIN", "7999"}, one_block, 9, -1},
        {"rate_too_high", "", {"PLUGIN", "192001"}, one_block, 9, -1},
        {"rate_not_a_number", "", {"PLUGIN", "fast"}, one_block, 9, -1},
        // 2^32 + 48000 must not wrap around into range.
        {"rate_wrapping_to_48000", "", {"PLUGIN", "4295015296"}, one_block, 9, -1},
        {"rate_far_beyond_any_integer", "", {"PLUGIN", "99999999999999999999999"}, one_block, 9, -1},
        {"rate_negative", "", {"PLUGIN", "-48000"}, one_block, 9, -1},
        {"activate_fails", "activate_fail_from=1", {"PLUGIN", "48000"}, one_block, 9, -1},
        {"start_fails", "start_fail_from=1", {"PLUGIN", "48000"}, one_block, 9, -1},
        {"restart_fails", "request_restart_at=1 activate_fail_from=2", {"PLUGIN", "48000"},
         one_block + one_block, 9, 16},
        {"frames_zero", "", {"PLUGIN", "48000"}, one_block + block(0), 10, 16},
        {"frames_too_many", "", {"PLUGIN", "48000"}, block(8193), 10, 0},
        {"too_many_events", "", {"PLUGIN", "48000"}, "16 120 0 1 0 1025\n", 10, 0},
        {"event_time_at_frames", "", {"PLUGIN", "48000"}, block(16, {"16 1 60 100"}), 11, 0},
        {"event_missing_fields", "", {"PLUGIN", "48000"}, block(16, {"0 1 60"}), 11, 0},
        {"event_not_a_number", "", {"PLUGIN", "48000"}, block(16, {"0 note 60 100"}), 11, 0},
        {"process_error", "process_error_at=2", {"PLUGIN", "48000"}, one_block + one_block, 12, 16},
        {"missing_state_file", "", {"PLUGIN", "inspect", "/nonexistent/state"}, "", 13, -1},
        {"no_state_extension", "state=none", {"PLUGIN", "inspect", "STATE"}, "", 13, -1},
        {"state_load_fails", "state_load=fail", {"PLUGIN", "48000", "STATE"}, one_block, 13, -1},
        {"inspect", "", {"PLUGIN", "inspect"}, "", 0, -2},
        {"end_of_input_after_ready", "", {"PLUGIN", "48000"}, "", 0, 0},
        {"lowest_rate", "", {"PLUGIN", "8000"}, one_block, 0, 16},
        {"highest_rate_with_suffix", "", {"PLUGIN", "192000Hz"}, one_block, 0, 16},
        {"header_not_a_header", "", {"PLUGIN", "48000"}, one_block + "end\n", 0, 16},
        {"largest_block", "", {"PLUGIN", "48000"}, block(8192), 0, 8192},
    };
}

// Keeps test names readable instead of dumping the bytes of the case.
void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

// Carries no state of its own; it only gives the parameterised test its case type.
class ExitCodes : public testing::TestWithParam<ExitCase>
{
};

TEST_P(ExitCodes, EndWithTheDocumentedCodeAndOutput)
{
    const ExitCase& c = GetParam();
    const std::string folder = make_temporary_folder();
    // Written for every case, used or not. The folder is made anew each time, so cases do not
    // share a state file.
    const std::string state_path = folder + "/state";
    write_file(state_path, "0=2.5");

    std::vector<std::string> arguments;
    // Only a whole argument equal to a placeholder is replaced; others, such as a rate or a path
    // that does not exist, pass through as they are. PLUGIN is left for the second loop.
    for (const auto& argument : c.arguments)
    {
        if (argument == "NO_ENTRY")
            arguments.push_back(no_entry_plugin_path());
        else if (argument == "STATE")
            arguments.push_back(state_path);
        else
            arguments.push_back(argument);
    }
    HarnessCall call;
    for (const auto& argument : arguments)
        call.arguments.push_back(argument == "PLUGIN" ? test_plugin_path() : argument);
    call.input = c.input;
    // Set even when the case has no settings, so the variable's value comes from the case.
    call.environment = {"HARNESS_TEST_PLUGIN_CONFIG=" + c.config};
    const HarnessResult result = run_harness(call);

    // Stops the test here, since the exit code and output of a run that was cut off would say
    // nothing about the case.
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, c.expected_code);
    // A run that fails before it is ready must leave standard output completely empty. A value of
    // -2 matches neither branch, so the text printed by inspect is not compared.
    if (c.rendered_frames == -1)
    {
        EXPECT_EQ(result.output, "");
    }
    else if (c.rendered_frames >= 0)
    {
        // Eight bytes per frame are two channels of four-byte samples: 16 frames add 128 bytes to
        // the READY line, and 0 frames leave that line alone.
        EXPECT_EQ(result.output.size(), ready_line.size() + 8u * static_cast<unsigned>(c.rendered_frames));
    }
}

// Names each test after its case instead of its index, so a failure or a filter points straight to
// the row in the table.
INSTANTIATE_TEST_SUITE_P(Harness, ExitCodes, testing::ValuesIn(exit_cases()),
                         [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });
}  // namespace
}  // namespace harness_test
