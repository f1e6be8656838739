/*
 * Checks the parameter listing row by row, then renders audio twice: blocks without notes must
 * give exact zeros, and a random session must end normally with finite samples within ±1. The
 * render tests join the text from block() into one input string, send it through a single run()
 * and decode the result with samples_of().
 */
#include "PluginHarnessFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace harness_test
{
namespace
{
TEST_F(PluginThroughHarness, InspectListsTheHostParametersInTableOrder)
{
    const std::vector<Listed> listed = inspect();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(host_entry_count));
    int not_automatable = 0;
    for (std::size_t index = 0; index < listed.size(); ++index)
    {
        const Listed& entry = listed[index];
        EXPECT_EQ(entry.id, index);
        EXPECT_EQ(entry.min, 0.0);
        EXPECT_EQ(entry.max, 1.0);
        EXPECT_GE(entry.value, 0.0);
        EXPECT_LE(entry.value, 1.0);
        // A name with CFG or RMT in it must have no flags at all; the others must have the
        // automatable flag and nothing else.
        const bool configuration = entry.name.find("CFG") != std::string::npos
                                   || entry.name.find("RMT") != std::string::npos;
        EXPECT_EQ(entry.flags, configuration ? 0u : automatable_flag) << entry.name;
        not_automatable += configuration ? 1 : 0;
        // The length is tested first because size() - 4 is unsigned and would wrap for a shorter
        // name.
        if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, "_MOD") == 0)
        {
            EXPECT_EQ(listed[index - 1].name + "_MOD", entry.name);
        }
    }
    EXPECT_EQ(not_automatable, 15);
    EXPECT_EQ(listed[0].name, "CFG SHIFT");
    EXPECT_EQ(listed[4].name, "OSC1 Phase");
    EXPECT_EQ(listed[5].name, "OSC1 Phase_MOD");
    EXPECT_EQ(listed[351].name, "CFG MIDIPickUp");
    // Values are normalised over each parameter's range: GLOB SpeedBPM is 128 in 20..1000.
    for (const Listed& entry : listed)
    {
        if (entry.name == "GLOB SpeedBPM")
        {
            // 108 / 980 is about 0.1102.
            EXPECT_NEAR(entry.value, (128.0 - 20.0) / 980.0, 1e-6);
        }
    }
}

TEST_F(PluginThroughHarness, BlocksWithoutNotesAreSilentAndEndOfInputEndsCleanly)
{
    const HarnessResult result = run({"48000"}, block(512) + block(1) + block(8192));
    EXPECT_EQ(result.exit_code, 0);
    // Two channels of four-byte floats make 8 bytes a frame: 8705 frames give 69640 bytes behind
    // ready_line. Stopping here on a mismatch also keeps samples_of() from reading output that is
    // too short.
    ASSERT_EQ(result.output.size(), ready_line.size() + 8u * (512 + 1 + 8192));
    for (float sample : samples_of(result))
        ASSERT_EQ(sample, 0.0f);
}

// Thousands of blocks of random sizes with notes, parameter changes for every
// id and resets: nothing may crash, hang or put a non-finite sample out.
TEST_F(PluginThroughHarness, SurvivesALongRandomSession)
{
    // The fixed seed lets a failing session be repeated with the same build.
    std::mt19937 random(4242);
    std::string input;
    double position = 0.0;
    constexpr int block_count = 1500;
    for (int index = 0; index < block_count; ++index)
    {
        const unsigned frames = 1 + random() % 8192;
        std::vector<std::string> events;
        const int event_count = static_cast<int>(random() % 6);
        for (int event = 0; event < event_count; ++event)
        {
            // The remainder keeps the event inside its block: the last possible time is frames -
            // 1.
            const unsigned time = random() % frames;
            switch (random() % 3)
            {
            case 0: events.push_back(std::to_string(time) + " 1 " + std::to_string(random() % 128) + " "
                                     + std::to_string(1 + random() % 127)); break;
            case 1: events.push_back(std::to_string(time) + " 0 " + std::to_string(random() % 128) + " 0"); break;
            default: events.push_back(std::to_string(time) + " 2 " + std::to_string(random() % host_entry_count) + " "
                                      + std::to_string((random() % 1001) / 1000.0)); break;
            }
        }
        // Times are drawn in random order, so the events are sorted by time. std::stoul stops at
        // the first space, so "512 1 60 100" sorts as 512. Events with equal times may end up in
        // either order.
        std::sort(events.begin(), events.end(), [](const std::string& a, const std::string& b) {
            return std::stoul(a) < std::stoul(b);
        });
        const double tempo = 40.0 + random() % 200;
        input += block(frames, events, tempo, position, random() % 4 != 0, random() % 50 == 0);
        position += frames / 48000.0 * tempo / 60.0;
    }
    // 1500 blocks of about 4096 frames on average are more than two minutes of audio, hence ten
    // minutes here in place of the default one.
    const HarnessResult result = run({"44100"}, input, std::chrono::milliseconds(600000));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    for (float sample : samples_of(result))
        ASSERT_TRUE(std::isfinite(sample) && std::abs(sample) <= 1.0f);
}
}  // namespace
}  // namespace harness_test
