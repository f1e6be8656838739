/*
 * Starts the built plug-in under the harness with a temporary home and turns what comes back into
 * parameter rows or float samples. run() makes the harness call for inspect() as well as for the
 * render tests. inspect() parses the listing, id_of() keeps that listing for name lookups, and
 * set() builds an event line from a name. samples_of() and channel_of() work on the result of a
 * render.
 */
#pragma once

// The built plug-in under the real render harness, with HOME in a temporary
// folder and no display.

#include "harness_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace harness_test
{
constexpr int host_entry_count = 352;
constexpr unsigned automatable_flag = 32;

struct Listed
{
    unsigned id;
    std::string name;
    double min, max, value;
    unsigned flags;
};

class PluginThroughHarness : public testing::Test
{
protected:
    PluginThroughHarness()
        : home(make_temporary_folder())
    {
    }

    HarnessResult run(const std::vector<std::string>& arguments, const std::string& input = {},
                      std::chrono::milliseconds limit = std::chrono::milliseconds(60000))
    {
        HarnessCall call;
        call.arguments.push_back(VELKORA_PLUGIN_PATH);
        // The plug-in path goes first, then the test's own arguments, such as "inspect" or a
        // sample rate like "48000".
        call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
        call.input = input;
        // Headless, and never near the real home folder.
        call.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "DISPLAY="};
        call.time_limit = limit;
        return run_harness(call);
    }

    std::vector<Listed> inspect()
    {
        const HarnessResult result = run({"inspect"});
        EXPECT_EQ(result.exit_code, 0);
        std::vector<Listed> listed;
        for (const std::string& line : lines_starting_with(result.output, ""))
        {
            std::istringstream fields(line);
            Listed entry;
            std::string field;
            std::getline(fields, field, '\t');
            entry.id = static_cast<unsigned>(std::stoul(field));
            // Names contain spaces, as in "OSC1 Phase", so the name is read up to the tab. Only
            // the numbers behind it can be read with >>.
            std::getline(fields, entry.name, '\t');
            fields >> entry.min >> entry.max >> entry.value >> entry.flags;
            listed.push_back(entry);
        }
        return listed;
    }

    static std::vector<float> samples_of(const HarnessResult& result)
    {
        // The samples are raw floats behind ready_line. The output must be at least as long as
        // ready_line, because the subtraction is unsigned and would wrap.
        std::vector<float> samples((result.output.size() - ready_line.size()) / sizeof(float));
        std::memcpy(samples.data(), result.output.data() + ready_line.size(), samples.size() * sizeof(float));
        return samples;
    }

    // The id listed for a parameter's display name; fails the test when missing.
    unsigned id_of(const std::string& name)
    {
        // The listing is fetched on the first lookup and kept, so a test that sets many parameters
        // pays for one extra harness run.
        if (listed.empty())
            listed = inspect();
        for (const Listed& entry : listed)
            if (entry.name == name)
                return entry.id;
        ADD_FAILURE() << "no parameter named " << name;
        return 0;
    }

    // A parameter-change event record at time 0.
    std::string set(const std::string& name, double normalised)
    {
        // std::to_string writes six decimals, so finer values are rounded.
        return "0 2 " + std::to_string(id_of(name)) + " " + std::to_string(normalised);
    }

    // One channel of a render made of equal blocks.
    static std::vector<float> channel_of(const HarnessResult& result, unsigned frames_per_block, int channel)
    {
        const std::vector<float> samples = samples_of(result);
        std::vector<float> out;
        out.reserve(samples.size() / 2);
        // A block holds all frames of channel 0, then all of channel 1. With 512 frames, the
        // second block starts at sample 1024 and its channel 1 at 1536. An incomplete block at the
        // end is left out.
        for (std::size_t start = 0; start + 2 * frames_per_block <= samples.size(); start += 2 * frames_per_block)
        {
            const auto first = samples.begin() + static_cast<long>(start + channel * frames_per_block);
            out.insert(out.end(), first, first + frames_per_block);
        }
        return out;
    }

    std::string home;
    std::vector<Listed> listed;
};

}  // namespace harness_test
