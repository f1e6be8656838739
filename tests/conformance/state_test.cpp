// The state extension as hosts use it: saved, loaded into a fresh instance
// and saved again without a byte changing, whatever the stream's read sizes;
// rejected when it is no state at all; and the host told to rescan its values
// as soon as a load has changed them.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace conformance
{
namespace
{
constexpr std::uint64_t stingy_reads = 7;
constexpr std::size_t random_bytes = std::size_t{1} << 20;
constexpr std::size_t shown_context = 60;

// Every parameter but the global settings (which the state does not carry) to
// a random value, through one flush of an inactive instance.
void randomise(Synth& synth, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    InputEvents in;
    for (const auto& info : synth.parameters())
        if (!is_global_setting(info))
            in.add(wrapper_test::parameter_event(0, info.id, unit(random)));
    OutputEvents out;
    synth.params().flush(synth.plugin(), in.clap(), out.clap());
}

// Where two chunks part, with the text around it (the chunk is mostly XML).
std::string first_difference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    if (at == expected.size() && at == actual.size())
        return "";
    const auto around = [&](const std::vector<std::uint8_t>& bytes)
    {
        const std::size_t from = at > shown_context ? at - shown_context : 0;
        const std::size_t to = std::min(bytes.size(), at + shown_context);
        std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                         bytes.begin() + static_cast<std::ptrdiff_t>(to));
        for (char& letter : text)
            if (letter < ' ')
                letter = '.';
        return text;
    };
    std::ostringstream text;
    text << "sizes " << expected.size() << " and " << actual.size() << ", first difference at byte " << at
         << "\n  saved:    " << around(expected) << "\n  reloaded: " << around(actual);
    return text.str();
}

using State = ConformanceTest;

TEST_F(State, SaveLoadSaveGivesTheSameBytesWhateverTheReadSizes)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const bool randomised : {false, true})
        for (const std::uint64_t largest_read : {UINT64_MAX, stingy_reads})
        {
            SCOPED_TRACE(std::string(randomised ? "random values" : "the default program") + ", reads of at most "
                         + std::to_string(largest_read) + " bytes");
            Synth source(library, host);
            ASSERT_TRUE(source.ready());
            if (randomised)
                randomise(source, random);
            const std::vector<std::uint8_t> saved = source.save();
            ASSERT_FALSE(saved.empty());

            Synth target(library, host);
            ASSERT_TRUE(target.ready());
            ASSERT_TRUE(target.load(saved, largest_read));
            EXPECT_EQ(first_difference(saved, target.save()), "");
        }
}

TEST_F(State, RandomValuesRestoreIntoAFreshInstance)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Synth source(library, host);
    ASSERT_TRUE(source.ready());
    randomise(source, random);

    Synth target(library, host);
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(target.load(source.save()));
    EXPECT_EQ(value_differences(source, all_values(source), all_values(target)), "");
}

TEST_F(State, NoStateAtAllIsRefusedAndChangesNothing)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::uint8_t> noise(random_bytes);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& value : noise)
        value = static_cast<std::uint8_t>(byte(random));

    for (const auto& [name, bytes] :
         {std::pair{"empty", std::vector<std::uint8_t>{}}, std::pair{"1 MiB of noise", noise}})
    {
        SCOPED_TRACE(name);
        Synth synth(library, host);
        ASSERT_TRUE(synth.ready());
        randomise(synth, random);
        const std::vector<double> before = all_values(synth);
        EXPECT_FALSE(synth.load(bytes));
        EXPECT_EQ(value_differences(synth, before, all_values(synth)), "");
    }
}

// Some hosts never answer request_callback, so a load must not wait for one.
TEST_F(State, ALoadAsksForARescanOfValuesAndTextsOnTheMainThreadAtOnce)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Synth source(library, host);
    ASSERT_TRUE(source.ready());
    randomise(source, random);
    const std::vector<std::uint8_t> saved = source.save();

    auto target = started();
    ASSERT_NE(target, nullptr);
    host.forget();
    ASSERT_TRUE(target->load(saved));
    constexpr std::uint32_t needed = CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT;
    EXPECT_EQ(host.rescan_flags() & needed, needed) << "rescan flags " << host.rescan_flags()
                                                    << ", callback requests "
                                                    << host.count(ConformanceHost::Callback::request_callback);
    for (const auto& call : host.calls())
        if (call.callback == ConformanceHost::Callback::params_rescan)
        {
            EXPECT_EQ(call.thread, host.main_thread());
        }
}
}  // namespace
}  // namespace conformance
