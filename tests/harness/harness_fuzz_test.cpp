/*
 * Feeds random and damaged scripts to the real harness binary and checks how each run ends. A
 * valid script from seed_script is either damaged by mutate or replaced by raw bytes, then goes
 * through run_harness together with the test plug-in. All choices come from one generator with a
 * fixed seed, so a failing round number points at the same input on the next run.
 */
#include "harness_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace harness_test
{
namespace
{
// A valid script that mutations start from.
std::string seed_script()
{
    // Event lines read time, kind, id or key, value. The times stay inside their block: 127 is the
    // last frame of the 128-frame block. The middle block has no events, is stopped and asks for a
    // reset, so edits also land on those fields.
    return block(64, {"0 1 60 100", "3 2 0 0.5", "10 2 1 0.7"}) + block(1, {}, 90, 2.5, 0, 1)
           + block(128, {"127 0 60 0"});
}

std::string mutate(std::string text, std::mt19937& random)
{
    const std::string pieces[] = {"0", "1", "8192", "8193", "1025", "-1", "4294967296", " ", "\n",
                                  "nan", "inf", "1e308", "x", "2", "\t", "0.5", "99999999999999999999"};
    // One to six edits, applied one after another to the already changed text.
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int edit = 0; edit < edits && !text.empty(); ++edit)
    {
        // The loop condition keeps the text non-empty here, since a remainder by zero would be
        // undefined.
        const std::size_t at = random() % text.size();
        switch (random() % 4)
        {
        // Near the end fewer characters may go, because erase stops at the end of the text.
        case 0: text.erase(at, 1 + random() % 4); break;
        case 1: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 2: text[at] = static_cast<char>(random()); break;
        // Cuts the script off at a random place. A cut at 0 empties it and ends the loop early.
        default: text.resize(at); break;
        }
    }
    return text;
}

// Arbitrary input can only end the run normally or with the two input codes,
// and never hangs or crashes the harness.
TEST(HarnessFuzz, ArbitraryInputEndsWithADocumentedCode)
{
    std::mt19937 random(20261214);
    const std::set<int> allowed{0, 10, 11};
    const std::string seed = seed_script();
    for (int round = 0; round < 150; ++round)
    {
        std::string input;
        // Rounds 0, 3, 6 and so on send up to 511 raw bytes, possibly none. The other two thirds
        // send a mutated script, which gets further into the parser.
        if (round % 3 == 0)
        {
            input.resize(random() % 512);
            for (char& byte : input)
                byte = static_cast<char>(random());
        }
        else
        {
            input = mutate(seed, random);
        }
        HarnessCall call;
        call.arguments = {test_plugin_path(), round % 2 == 0 ? "48000" : "44100"};
        call.input = input;
        // Multiples of four are even, so the CLAP-only dialect is always paired with 48000 and
        // never with 44100.
        call.environment = {std::string("HARNESS_TEST_PLUGIN_CONFIG=") + (round % 4 == 0 ? "dialects=clap" : "")};
        call.time_limit = std::chrono::milliseconds(10000);
        const HarnessResult result = run_harness(call);
        ASSERT_FALSE(result.timed_out) << "round " << round;
        ASSERT_TRUE(allowed.count(result.exit_code) == 1) << "round " << round << " exit " << result.exit_code;
        // Even a run that rejects its input must have written the ready line first. The
        // subtraction below relies on this check, as a shorter output would wrap around.
        ASSERT_EQ(result.output.compare(0, ready_line.size(), ready_line), 0);
        // A frame is two 4-byte floats, so a remainder would mean that a frame was written in
        // part.
        ASSERT_EQ((result.output.size() - ready_line.size()) % 8, 0u);
    }
}
}  // namespace
}  // namespace harness_test
