// The wrapper driven through the real render harness, as the main job drives the synth.

#include "clap_test_host.h"
#include "harness_test_support.h"
#include "wrapper_test_telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace wrapper_test
{
namespace
{
using harness_test::block;

// Each test joins block() pieces into a script, and render() runs the harness on it and cuts the
// raw output back into per-block channels. The sizes given to render() must match those in the
// script, because nothing in the output marks where a block ends. Channel 0 then shows the held
// velocity and channel 1 the telemetry slots. inspect() takes another route: it asks the harness
// for the parameter listing, which listed_values() reduces to the current values.
constexpr double render_rate = 48000.0;
constexpr float velocity_tolerance = 1.0e-6f;
// At 120 beats per minute a beat lasts half a second, which is 24000 frames at 48 kHz.
constexpr double frames_per_beat_at_120 = 24000.0;

// slot() throws when the block is shorter than the slot's position, so small blocks must be
// checked for length first.
struct Block
{
    std::vector<float> channel0;
    std::vector<float> channel1;
    float slot(int index) const { return channel1.at(static_cast<std::size_t>(index)); }
};

// The list of blocks holds complete ones only and may be shorter than requested, so tests check
// its size before indexing.
struct Run
{
    harness_test::HarnessResult result;
    bool ready = false;
    std::vector<Block> blocks;
};

// Renders the script at 48 kHz and cuts the stream into the given block sizes.
Run render(const std::string& script, const std::vector<unsigned>& frames,
           const std::vector<std::string>& extra_arguments = {})
{
    harness_test::HarnessCall call;
    call.arguments = {plugin_path(), "48000"};
    call.arguments.insert(call.arguments.end(), extra_arguments.begin(), extra_arguments.end());
    call.input = script;
    Run run;
    run.result = harness_test::run_harness(call);
    const std::string& output = run.result.output;
    run.ready = output.compare(0, harness_test::ready_line.size(), harness_test::ready_line) == 0;
    std::size_t offset = harness_test::ready_line.size();
    for (const unsigned count : frames)
    {
        // The channels follow each other as whole planes, not interleaved: 64 frames are 256 bytes
        // of channel 0, then 256 of channel 1.
        const std::size_t plane = count * sizeof(float);
        // Output that ends early stops the cutting here, and the blocks read so far are kept.
        if (output.size() < offset + 2 * plane)
            break;
        Block rendered;
        rendered.channel0.resize(count);
        rendered.channel1.resize(count);
        // Copied rather than cast, since the bytes behind the ready line need not be aligned for
        // floats.
        std::memcpy(rendered.channel0.data(), output.data() + offset, plane);
        std::memcpy(rendered.channel1.data(), output.data() + offset + plane, plane);
        run.blocks.push_back(std::move(rendered));
        offset += 2 * plane;
    }
    return run;
}

std::string inspect(const std::vector<std::string>& extra_arguments = {})
{
    harness_test::HarnessCall call;
    call.arguments = {plugin_path(), "inspect"};
    call.arguments.insert(call.arguments.end(), extra_arguments.begin(), extra_arguments.end());
    const auto result = harness_test::run_harness(call);
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
    // its output still returned.
    EXPECT_EQ(result.exit_code, 0);
    return result.output;
}

// The listed current values, one per parameter, in listing order.
std::vector<double> listed_values(const std::string& listing)
{
    std::vector<double> values;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        std::string field;
        while (std::getline(columns, field, '\t'))
            fields.push_back(field);
        // The fifth of six tab-separated columns is the current value. A malformed line becomes
        // -1, which keeps the count right and cannot pass for a normalised value.
        values.push_back(fields.size() == 6 ? std::stod(fields[4]) : -1.0);
    }
    return values;
}

void expect_velocity(const Block& rendered, std::size_t from, std::size_t to, float velocity)
{
    // The range excludes its end. A failed ASSERT leaves this helper but not the calling test.
    for (std::size_t frame = from; frame < to; ++frame)
        ASSERT_NEAR(rendered.channel0.at(frame), velocity, velocity_tolerance) << "frame " << frame;
}

TEST(WrapperThroughHarness, InspectListsEveryParameterAsNormalisedWithDefaultsAndAutomation)
{
    // The last column differs for the parameter that the processor defines as not automatable.
    EXPECT_EQ(inspect(), "0\tGain Level\t0\t1\t0.5\t32\n"
                         "1\tMix Amount\t0\t1\t0.25\t32\n"
                         "2\tCFG Setting\t0\t1\t0\t0\n"
                         "3\tEcho Cc\t0\t1\t0\t32\n"
                         "4\tSolo\t0\t1\t1\t32\n");
}

TEST(WrapperThroughHarness, StateFileIsHandedToTheProcessorWhole)
{
    const std::string folder = harness_test::make_temporary_folder();
    const std::vector<double> defaults{0.5, 0.25, 0.0, 0.0, 1.0};
    struct Case
    {
        std::string name;
        std::string bytes;
        std::vector<double> expected;
    };
    // Each byte is divided by 255, so 51, 102, 153, 204 and 255 give 0.2 to 1.0. The cut short
    // case has the right marker but 3 bytes instead of 7, so the processor must keep its defaults
    // instead of taking the one value present.
    const std::vector<Case> cases{
        {"complete", std::string("WT") + char(51) + char(102) + char(153) + char(204) + char(255),
         {0.2, 0.4, 0.6, 0.8, 1.0}},
        {"empty", "", defaults},
        {"cut short", "WT\x33", defaults},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string path = folder + "/" + test.name + ".state";
        harness_test::write_file(path, test.bytes);
        const auto values = listed_values(inspect({path}));
        // Fatal on purpose: the loop below indexes the expected values by the listing's size.
        ASSERT_EQ(values.size(), test.expected.size());
        for (std::size_t index = 0; index < values.size(); ++index)
            EXPECT_NEAR(values[index], test.expected[index], 1.0e-6) << "parameter " << index;
    }
}

TEST(WrapperThroughHarness, NotesArriveAsMidiAtTheirSampleTimesAcrossBlocks)
{
    // An event reads as frame, kind, key and velocity, with kind 1 for on and 0 for off. The
    // second note starts at frame 50 of block 1, sounds through block 2, which has no events, and
    // ends at frame 0 of block 3.
    const auto run = render(block(64, {"3 1 60 100", "40 0 60 0"}) + block(64, {"50 1 62 127"}) + block(64)
                                + block(64, {"0 0 62 0"}),
                            {64, 64, 64, 64});
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.blocks.size(), 4u);
    expect_velocity(run.blocks[0], 0, 3, 0.0f);
    expect_velocity(run.blocks[0], 3, 40, 100.0f / 127.0f);
    expect_velocity(run.blocks[0], 40, 64, 0.0f);
    expect_velocity(run.blocks[1], 0, 50, 0.0f);
    expect_velocity(run.blocks[1], 50, 64, 1.0f);
    expect_velocity(run.blocks[2], 0, 64, 1.0f);
    expect_velocity(run.blocks[3], 0, 64, 0.0f);
    EXPECT_EQ(run.blocks[0].slot(last_key), 60.0f);
    EXPECT_EQ(run.blocks[0].slot(midi_in_count), 2.0f);
    EXPECT_EQ(run.blocks[1].slot(last_key), 62.0f);
}

TEST(WrapperThroughHarness, ParameterEventsReachSetParameterInOrderBeforeTheBlock)
{
    // Kind 2 is a parameter event: frame, kind, index, value. Parameter 1 is set twice, so both
    // the order of calls and the final value can be checked.
    const auto run = render(block(64, {"0 2 1 0.2", "5 2 0 0.9", "9 2 1 0.7", "63 2 4 0.1"}) + block(64), {64, 64});
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.blocks.size(), 2u);
    const Block& first = run.blocks[0];
    ASSERT_EQ(first.slot(set_call_count), 4.0f);
    const std::vector<std::pair<float, float>> expected_calls{{1, 0.2f}, {0, 0.9f}, {1, 0.7f}, {4, 0.1f}};
    for (std::size_t call = 0; call < expected_calls.size(); ++call)
    {
        EXPECT_EQ(first.slot(set_calls + 2 * static_cast<int>(call)), expected_calls[call].first) << "call " << call;
        EXPECT_FLOAT_EQ(first.slot(set_calls + 2 * static_cast<int>(call) + 1), expected_calls[call].second);
    }
    // Already in place when the block renders, though the last came at its final frame.
    EXPECT_FLOAT_EQ(first.slot(parameter_values + 0), 0.9f);
    EXPECT_FLOAT_EQ(first.slot(parameter_values + 1), 0.7f);
    EXPECT_FLOAT_EQ(first.slot(parameter_values + 4), 0.1f);
    // The call count belongs to one block, whereas the value set earlier stays in force.
    EXPECT_EQ(run.blocks[1].slot(set_call_count), 0.0f);
    EXPECT_FLOAT_EQ(run.blocks[1].slot(parameter_values + 1), 0.7f);
}

TEST(WrapperThroughHarness, TransportReachesThePlayHead)
{
    struct Case
    {
        double tempo;
        double position;
        unsigned playing;
        double last_bar;
        double bars;
    };
    // With four beats to a bar, position 5.5 lies in bar 1, which starts at beat 4. Position -0.5
    // must round down to bar -1 starting at -4; rounding toward zero would give bar 0.
    const std::vector<Case> cases{
        {120.0, 0.0, 1, 0.0, 0.0},
        {90.0, 5.5, 1, 4.0, 1.0},
        {140.0, 9.25, 0, 8.0, 2.0},
        {60.0, -0.5, 1, -4.0, -1.0},
    };
    std::string script;
    for (const auto& test : cases)
        script += block(64, {}, test.tempo, test.position, test.playing);
    const auto run = render(script, std::vector<unsigned>(cases.size(), 64));
    ASSERT_EQ(run.result.exit_code, 0);
    ASSERT_EQ(run.blocks.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Case& test = cases[index];
        const Block& rendered = run.blocks[index];
        // For 5.5 beats at tempo 90 this is about 3.667 seconds, or 176000 samples at 48 kHz.
        const double seconds = test.position * 60.0 / test.tempo;
        EXPECT_EQ(rendered.slot(has_position), 1.0f);
        EXPECT_FLOAT_EQ(rendered.slot(bpm), static_cast<float>(test.tempo));
        EXPECT_FLOAT_EQ(rendered.slot(ppq), static_cast<float>(test.position));
        EXPECT_FLOAT_EQ(rendered.slot(last_bar_ppq), static_cast<float>(test.last_bar));
        EXPECT_FLOAT_EQ(rendered.slot(bar_count), static_cast<float>(test.bars));
        EXPECT_EQ(rendered.slot(playing), static_cast<float>(test.playing));
        EXPECT_EQ(rendered.slot(looping), 0.0f);
        EXPECT_EQ(rendered.slot(time_signature_numerator), 4.0f);
        EXPECT_EQ(rendered.slot(time_signature_denominator), 4.0f);
        EXPECT_FLOAT_EQ(rendered.slot(time_in_seconds), static_cast<float>(seconds));
        EXPECT_EQ(rendered.slot(time_in_samples), static_cast<float>(std::llround(seconds * render_rate)));
    }
}

TEST(WrapperThroughHarness, LongRunOfRandomBlockSizesRendersEveryFrameAndEndsCleanly)
{
    constexpr unsigned largest_block = 8192;
    constexpr int block_total = 160;
    // A fixed seed repeats the same block sizes on every run with the same library.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<unsigned> size(1, largest_block);
    // The smallest and largest sizes are put in by hand, since random picks might miss them.
    std::vector<unsigned> frames{1, largest_block};
    while (frames.size() < block_total)
        frames.push_back(size(random));

    std::string script;
    double elapsed = 0.0;
    for (std::size_t index = 0; index < frames.size(); ++index)
    {
        // The one note comes at the very start and is not released, so a lost event or gap in any
        // later block shows as a wrong velocity.
        const std::vector<std::string> events
            = index == 0 ? std::vector<std::string>{"0 1 48 90"} : std::vector<std::string>{};
        script += block(frames[index], events, 120.0, elapsed / frames_per_beat_at_120, 1);
        elapsed += frames[index];
    }

    const auto run = render(script, frames);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_FALSE(run.result.timed_out);
    ASSERT_TRUE(run.ready);
    // Comparing the exact byte count catches missing frames as well as stray output, which cutting
    // into blocks would not notice.
    ASSERT_EQ(run.result.output.size(), harness_test::ready_line.size() + static_cast<std::size_t>(elapsed) * 2 * sizeof(float));

    double start = 0.0;
    for (std::size_t index = 0; index < run.blocks.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Block& rendered = run.blocks[index];
        expect_velocity(rendered, 0, rendered.channel0.size(), 90.0f / 127.0f);
        // Blocks may be as short as one frame. The highest slot read here is prepare_count, so a
        // block reaching past it has all three.
        if (rendered.channel1.size() > static_cast<std::size_t>(prepare_count))
        {
            // At most 160 blocks of 8192 frames are rendered, few enough for a float to hold each
            // position exactly.
            EXPECT_EQ(rendered.slot(time_in_samples), static_cast<float>(start));
            // The processor is prepared once for the largest block, not again for each size that
            // arrives.
            EXPECT_EQ(rendered.slot(block_size), static_cast<float>(largest_block));
            EXPECT_EQ(rendered.slot(prepare_count), 1.0f);
        }
        start += static_cast<double>(rendered.channel0.size());
    }
}

TEST(WrapperThroughHarness, InputEndingRightAfterReadyEndsInOrder)
{
    const auto run = render("", {});
    EXPECT_EQ(run.result.exit_code, 0);
    // With no input blocks the ready line must be the entire output.
    EXPECT_EQ(run.result.output, harness_test::ready_line);
}
}  // namespace
}  // namespace wrapper_test
