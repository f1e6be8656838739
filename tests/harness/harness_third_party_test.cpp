/*
 * Tries the harness on an installed plug-in that was not written for these tests: one run lists
 * its parameters, the other tries to render with it. Both are skipped where the plug-in is absent.
 */
#include "harness_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace harness_test
{
namespace
{
// A real plug-in from another maker: an audio effect, so it has no note port.
const char* const compressor_path = "/usr/lib/clap/ZamComp.clap";

class ThirdPartyPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test body from running.
        if (!std::filesystem::exists(compressor_path))
            GTEST_SKIP() << compressor_path << " is not installed (Debian package zam-plugins)";
    }
};

TEST_F(ThirdPartyPlugin, InspectListsItsParameters)
{
    HarnessCall call;
    call.arguments = {compressor_path, "inspect"};
    const HarnessResult result = run_harness(call);
    EXPECT_EQ(result.exit_code, 0);
    // The empty prefix splits the output into all its lines.
    const auto lines = lines_starting_with(result.output, "");
    ASSERT_GE(lines.size(), 5u);
    // Five tabs separate the six columns of a parameter line.
    for (const auto& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5) << line;
    EXPECT_EQ(lines[0].substr(0, 9), "0\tAttack\t");
}

TEST_F(ThirdPartyPlugin, RenderEndsForWantOfANotePort)
{
    HarnessCall call;
    call.arguments = {compressor_path, "48000"};
    call.input = block(64);
    const HarnessResult result = run_harness(call);
    // The refusal comes before the ready line, so the valid block is never answered and the output
    // stays empty.
    EXPECT_EQ(result.exit_code, 8);
    EXPECT_EQ(result.output, "");
}
}  // namespace
}  // namespace harness_test
