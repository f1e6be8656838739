/*
 * Runs the harness binary with the scriptable test plug-in and checks both sides of the
 * conversation. The plug-in's log shows which calls, events and transports it received, and the
 * harness's output shows the samples or the parameter list. Most tests go through run_test_plugin,
 * which joins the configuration, the script from block and the log. Expected values follow from
 * the plug-in's parameter table and its signal: a ramp in channel 0 and Gain in channel 1.
 */
#include "harness_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace harness_test
{
namespace
{

// Reduces the log to the order of calls. Each line is cut at its first blank or equals sign, so
// "activate rate=44100" becomes "activate", and the lines that describe a block's contents are
// dropped.
std::vector<std::string> lifecycle(const std::string& log)
{
    std::vector<std::string> calls;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::string word = line.substr(0, line.find_first_of(" ="));
        if (word != "event" && word != "transport" && word != "get_in_event_beyond")
            calls.push_back(word);
    }
    return calls;
}

TEST(RenderMode, CallsTheLifecycleInOrderWithRequestsBetweenBlocks)
{
    // The first process call asks for a restart and a callback, and the second block carries the
    // reset flag, so all three are due between blocks one and two.
    const auto run = run_test_plugin("request_restart_at=1 request_callback_at=1", {"44100"},
                                     block(32) + block(32, {}, 120, 0, 1, 1) + block(32));
    EXPECT_EQ(run.result.exit_code, 0);
    // Due work runs before the second process call in a fixed order: reset, main-thread callback,
    // then the full stop, deactivate, activate, start sequence. The third block follows without
    // any of it.
    EXPECT_EQ(lifecycle(run.log),
              (std::vector<std::string>{"entry_init", "create", "plugin_init", "activate", "start_processing",
                                        "process", "reset", "on_main_thread", "stop_processing", "deactivate",
                                        "activate", "start_processing", "process", "process", "stop_processing",
                                        "deactivate", "destroy", "entry_deinit"}));
    // A restart must activate again with the same rate and frame limits, hence the two lines have
    // to be equal.
    const auto activations = lines_starting_with(run.log, "activate");
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0], "activate rate=44100 min=1 max=8192");
    EXPECT_EQ(activations[1], activations[0]);
    EXPECT_NE(run.log.find("host_name=Tessivar host_vendor=Tessivar host_version=1 host_clap=1.2.6 host_ext_log=null"),
              std::string::npos);
}

TEST(RenderMode, InspectNeverActivatesAndEndsInOrder)
{
    const auto run = run_test_plugin("", {"inspect"});
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(lifecycle(run.log),
              (std::vector<std::string>{"entry_init", "create", "plugin_init", "destroy", "entry_deinit"}));
}

TEST(RenderMode, ParameterEventsAreMappedFilteredAndKeepTheirOrder)
{
    // Fields are time, kind 2 for a parameter, id and normalised value. The time is different in
    // each line, so it identifies the survivors below.
    const auto run = run_test_plugin("", {"48000"},
                                     block(64, {
                                                   "0 2 0 1.5",    // Gain 0..10, clamped to 10
                                                   "1 2 1 0.5",    // Steps 0..3, 1.5 rounds to 2
                                                   "2 2 9 0.25",   // Negative -5..5, -2.5 rounds to -3
                                                   "3 2 2 0.5",    // hidden: dropped
                                                   "4 2 3 0.5",    // read-only: dropped
                                                   "5 2 4 0.5",    // empty range: dropped
                                                   "6 2 5 0.5",    // absent: dropped
                                                   "7 2 7 0.75",   // duplicate id: the first record rules
                                                   "8 2 0 -0.2",   // clamped to 0
                                               }));
    EXPECT_EQ(run.result.exit_code, 0);
    const auto events = lines_starting_with(run.log, "event");
    const char* prefix = "event size=56 time=";
    // Four of the nine are dropped, which leaves times 0, 1, 2, 7 and 8.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], std::string(prefix) + "0 space=0 flags=0 param id=0 value=10 cookie=Gain note_id=-1 port=-1 channel=-1 key=-1");
    EXPECT_EQ(events[1], std::string(prefix) + "1 space=0 flags=0 param id=1 value=2 cookie=Steps note_id=-1 port=-1 channel=-1 key=-1");
    EXPECT_EQ(events[2], std::string(prefix) + "2 space=0 flags=0 param id=9 value=-3 cookie=Negative note_id=-1 port=-1 channel=-1 key=-1");
    // DupFirst spans -1..1, so 0.75 maps to -1 + 0.75 * 2 = 0.5. The second record, 0..100, would
    // have given 75.
    EXPECT_EQ(events[3], std::string(prefix) + "7 space=0 flags=0 param id=7 value=0.5 cookie=DupFirst note_id=-1 port=-1 channel=-1 key=-1");
    EXPECT_EQ(events[4], std::string(prefix) + "8 space=0 flags=0 param id=0 value=0 cookie=Gain note_id=-1 port=-1 channel=-1 key=-1");
    // Comparing with a single line also shows that there was just one process call.
    EXPECT_EQ(lines_starting_with(run.log, "get_in_event_beyond"), std::vector<std::string>{"get_in_event_beyond=null"});
}

TEST(RenderMode, NotesUseMidiWheneverThePortSpeaksIt)
{
    // The third note has kind 3, a key above 127 and a fractional value. As MIDI, 300 becomes 2c
    // and 64.9 becomes 40 in hex. As a CLAP note the key stays 300 and the velocity is 64.9 / 127.
    const std::string notes = block(64, {"0 1 60 127", "10 0 60 0", "20 3 300 64.9"});
    struct Case
    {
        const char* dialects;
        std::vector<std::string> expected;
    };
    // A port with both dialects must give the same lines as a MIDI-only port.
    const Case cases[] = {
        {"dialects=both",
         {"event size=24 time=0 space=0 flags=0 midi port=0 data=90 3c 7f",
          "event size=24 time=10 space=0 flags=0 midi port=0 data=80 3c 00",
          "event size=24 time=20 space=0 flags=0 midi port=0 data=90 2c 40"}},
        {"dialects=midi",
         {"event size=24 time=0 space=0 flags=0 midi port=0 data=90 3c 7f",
          "event size=24 time=10 space=0 flags=0 midi port=0 data=80 3c 00",
          "event size=24 time=20 space=0 flags=0 midi port=0 data=90 2c 40"}},
        {"dialects=clap",
         {"event size=40 time=0 space=0 flags=0 note_on note_id=-1 port=0 channel=0 key=60 velocity=1",
          "event size=40 time=10 space=0 flags=0 note_off note_id=-1 port=0 channel=0 key=60 velocity=0",
          "event size=40 time=20 space=0 flags=0 note_on note_id=-1 port=0 channel=0 key=300 velocity="
              + [] { char text[64]; std::snprintf(text, sizeof(text), "%.17g", 64.9 / 127.0); return std::string(text); }()}},
    };
    for (const Case& c : cases)
    {
        const auto run = run_test_plugin(c.dialects, {"48000"}, notes);
        EXPECT_EQ(run.result.exit_code, 0) << c.dialects;
        EXPECT_EQ(lines_starting_with(run.log, "event"), c.expected) << c.dialects;
    }
}

TEST(RenderMode, TransportFollowsTheBlockHeader)
{
    const auto run = run_test_plugin("", {"48000"}, block(16, {}, 100.5, 5.5, 1) + block(16, {}, 90, -0.5, 0));
    const auto transports = lines_starting_with(run.log, "transport");
    ASSERT_EQ(transports.size(), 2u);
    // Beat times are scaled by 2^31: 5.5 beats give 11811160064, and the bar start at beat 4 gives
    // 8589934592.
    EXPECT_EQ(transports[0], "transport flags=27 beats=11811160064 seconds=0 tempo=100.5 tempo_inc=0 "
                             "loop_start_beats=0 loop_end_beats=0 loop_start_seconds=0 loop_end_seconds=0 "
                             "bar_start=8589934592 bar_number=1 tsig=4/4 header_size=104 header_type=9 time=0");
    // Beat -0.5 belongs to bar -1, whose start is beat -4, or -8589934592 when scaled.
    EXPECT_EQ(transports[1], "transport flags=11 beats=-1073741824 seconds=0 tempo=90 tempo_inc=0 "
                             "loop_start_beats=0 loop_end_beats=0 loop_start_seconds=0 loop_end_seconds=0 "
                             "bar_start=-8589934592 bar_number=-1 tsig=4/4 header_size=104 header_type=9 time=0");
}

TEST(RenderMode, WritesBlocksInChannelPlanesWithSteadyTime)
{
    // Covers a single frame and 8192, the largest block announced at activation, with uneven sizes
    // around them so that a wrong offset shows up.
    const std::vector<unsigned> sizes{100, 1, 8192, 7};
    std::string input;
    for (unsigned frames : sizes)
        input += block(frames, {"0 2 0 0.25"});
    const auto run = run_test_plugin("chatty=1", {"48000"}, input);
    EXPECT_EQ(run.result.exit_code, 0);

    // Plug-in chatter on stdout must not reach the stream: the size is exact.
    ASSERT_EQ(run.result.output.size(), ready_line.size() + 8u * (100 + 1 + 8192 + 7));
    // Two counters run side by side: offset counts samples and grows by two per frame, while
    // steady counts frames. Block three thus starts at sample 202 but at steady time 101.
    std::size_t offset = 0;
    long long steady = 0;
    for (unsigned frames : sizes)
    {
        for (unsigned i = 0; i < frames; ++i)
        {
            // The ramp runs on across blocks. Its highest value, 8299, is far below 2^24, so float
            // holds each step exactly and equality is a fair test.
            ASSERT_EQ(run.samples[offset + i], static_cast<float>(steady + i));
            // The event sets Gain to 0.25 of 0..10, and the second plane of each block carries it.
            ASSERT_EQ(run.samples[offset + frames + i], 2.5f);
        }
        offset += 2 * frames;
        steady += frames;
    }
    const auto processes = lines_starting_with(run.log, "process");
    ASSERT_EQ(processes.size(), 4u);
    EXPECT_EQ(processes[2], "process steady=101 frames=8192 audio_in=0 audio_out=1 channels=2 data64=null "
                            "latency=0 constant_mask=0 events=1");
}

TEST(RenderMode, MonoPortGetsItsPlaneWrittenTwice)
{
    // Only the ramp exists with one channel. The block of 5 appears as 0..4 twice, then the block
    // of 3 as 5..7 twice, so the output still has two planes per block.
    const auto run = run_test_plugin("channels=1", {"48000"}, block(5) + block(3));
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.samples, (std::vector<float>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7}));
}

TEST(RenderMode, ClosedReaderEndsInOrder)
{
    std::string input;
    // 400 blocks make about 13 MB of output, much more than a pipe holds, so the harness is still
    // writing when the reader goes away after three blocks' worth.
    for (int index = 0; index < 400; ++index)
        input += block(4096);
    const std::string folder = make_temporary_folder();
    // Builds the call by hand because run_test_plugin offers no way to set close_output_after.
    HarnessCall call;
    call.arguments = {test_plugin_path(), "48000"};
    call.input = input;
    call.environment = {"HARNESS_TEST_PLUGIN_LOG=" + folder + "/log"};
    call.close_output_after = 3 * 4096 * 8;
    const HarnessResult result = run_harness(call);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    const auto calls = lifecycle(read_file(folder + "/log"));
    // How many blocks get processed depends on timing, so only the last four calls are compared.
    // The size check keeps end() - 4 inside the vector.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"stop_processing", "deactivate", "destroy", "entry_deinit"}));
}

TEST(InspectMode, ListsVisibleParametersWithTheirCurrentValues)
{
    const std::string folder = make_temporary_folder();
    // Pairs of id and value as the plug-in's state loader reads them: Gain 2.5 and Negative -4.
    write_file(folder + "/state", "0=2.5 9=-4");
    struct Case
    {
        const char* config;
        bool with_state;
        const char* gain_value;
    };
    // With write_false the plug-in fills in the value but returns false, and the harness is
    // expected to use it all the same. With none nothing is written, so Gain shows its default 5
    // even though the state was loaded.
    const Case cases[] = {
        {"", false, "5"},
        {"", true, "2.5"},
        {"get_value=write_false", true, "2.5"},
        {"get_value=none", true, "5"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments{"inspect"};
        if (c.with_state)
            arguments.push_back(folder + "/state");
        const auto run = run_test_plugin(c.config, arguments);
        EXPECT_EQ(run.result.exit_code, 0);
        // Without an answer from get_value each line keeps its record's default.
        const bool reports = std::string(c.config) != "get_value=none";
        // Columns are id, name, minimum, maximum, value, flags. Hidden, read-only and empty-range
        // records and the index without info give no line, so five of nine remain. DupSecond shows
        // 0 because the plug-in looks id 7 up in the first record, and shows its own default 50
        // only when get_value gives nothing.
        const bool stored = c.with_state && reports;
        // Flags: 32 automatable, 1 stepped. A repeated id is listed again, with the
        // value the plug-in reports for that id.
        const std::string expected = std::string("0\tGain\t0\t10\t") + c.gain_value + "\t32\n"
                                     + "1\tSteps\t0\t3\t1\t33\n"
                                     + "7\tDupFirst\t-1\t1\t0\t32\n"
                                     + "7\tDupSecond\t0\t100\t" + (reports ? "0" : "50") + "\t32\n"
                                     + "9\tNegative\t-5\t5\t" + (stored ? "-4" : "0") + "\t1\n";
        EXPECT_EQ(run.result.output, expected) << c.config << (c.with_state ? " with state" : "");
    }
}
}  // namespace
}  // namespace harness_test
