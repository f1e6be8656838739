// The host's view of the parameters: complete and stable info, texts that
// read back to themselves, value events that stick, and events that are not
// ours (unknown ids, another event space) that change nothing.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace conformance
{
namespace
{
// Largest gap allowed between a value sent and the value read, one millionth of the 0 to 1 range
// that the first test demands of each parameter.
constexpr double value_tolerance = 1.0e-6;
constexpr std::uint32_t text_capacity = 256;
constexpr int random_values_per_parameter = 3;
// Values that once showed texts which read back as a different text.
constexpr double near_a_rounding_step = 0.0502;
constexpr double just_below_the_top = 0.9997;
// A hair below the middle: a bipolar value that rounds to zero from below.
constexpr double just_below_the_middle = 0.4995;
// Any space but 0, CLAP's core event space, so an event stamped with it must be skipped however
// familiar its type, id and key look.
constexpr std::uint16_t foreign_space = 0x7A11;
// Caps only the lines printed. With 40 failures the report still says "40 failures" and then lists
// the first 15.
constexpr int reported_at_most = 15;
constexpr double silence_db = -90.0;

// The marker in the displayed name is the sole sign of a meta parameter here. One named without it
// would go out in the common batch of the value test and could move the values checked beside it.
bool is_meta(const clap_param_info_t& info)
{
    return std::string_view(info.name).find("*meta") != std::string_view::npos;
}

std::string listed(const std::vector<std::string>& failures)
{
    std::ostringstream text;
    text << failures.size() << " failures";
    for (std::size_t index = 0; index < failures.size() && index < reported_at_most; ++index)
        text << "\n  " << failures[index];
    return text.str();
}

using Parameters = ConformanceTest;

// Checks one instance's list against the CLAP rules first, then compares a second instance with it
// entry by entry.
TEST_F(Parameters, InfoIsCompleteUniqueInRangeAndTheSameForEveryInstance)
{
    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());
    const auto& params = synth.params();
    const std::uint32_t count = params.count(synth.plugin());
    ASSERT_GT(count, 0u);
    ASSERT_EQ(synth.parameters().size(), count) << "get_info failed for some index below count";
    // Valid indices run from 0 to count - 1, so count itself is the first that must be refused.
    clap_param_info_t beyond{};
    EXPECT_FALSE(params.get_info(synth.plugin(), count, &beyond));

    std::set<clap_id> ids;
    for (const auto& info : synth.parameters())
    {
        SCOPED_TRACE(info.name);
        // insert reports false in second when the id is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(ids.insert(info.id).second) << "id " << info.id << " twice";
        EXPECT_NE(info.id, CLAP_INVALID_ID);
        EXPECT_GT(std::string_view(info.name).size(), 0u);
        // Exact on purpose: the other tests draw from 0 to 1 and send the result without scaling
        // it to the parameter's own range.
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_GE(info.default_value, info.min_value);
        EXPECT_LE(info.default_value, info.max_value);
        const double value = synth.value(info.id);
        EXPECT_GE(value, info.min_value);
        EXPECT_LE(value, info.max_value);
    }

    // Ids must survive a reload: hosts store automation under them.
    Synth other(library, host);
    ASSERT_TRUE(other.ready());
    // The loop below indexes both lists with one counter, so unequal sizes have to end the test
    // here.
    ASSERT_EQ(other.parameters().size(), synth.parameters().size());
    for (std::size_t index = 0; index < synth.parameters().size(); ++index)
    {
        const auto& first = synth.parameters()[index];
        const auto& second = other.parameters()[index];
        SCOPED_TRACE(first.name);
        EXPECT_EQ(first.id, second.id);
        // Names and modules are char arrays inside the info structs, so their characters are
        // compared, not their addresses.
        EXPECT_STREQ(first.name, second.name);
        EXPECT_STREQ(first.module, second.module);
        EXPECT_EQ(first.flags, second.flags);
        // No tolerance: two instances of the same library must report the very same default.
        EXPECT_EQ(first.default_value, second.default_value);
    }
}

// value_to_text(v) = T, text_to_value(T) = v', value_to_text(v') must be T again.
TEST_F(Parameters, EveryTextReadsBackToTheSameText)
{
    // The seed goes into the failure trace, so a failed run can be repeated with the same random
    // values.
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());
    const auto& params = synth.params();
    std::vector<std::string> failures;
    for (const auto& info : synth.parameters())
    {
        // Six fixed values plus three random ones make nine round trips per parameter. Both ends
        // of the range and the default are always among them.
        std::vector<double> values{0.0,       1.0, info.default_value, near_a_rounding_step, just_below_the_top,
                                   just_below_the_middle};
        for (int draw = 0; draw < random_values_per_parameter; ++draw)
            values.push_back(unit(random));
        for (double value : values)
        {
            std::ostringstream where;
            where << "\"" << info.name << "\" at " << value << ": ";
            char text[text_capacity] = {};
            if (!params.value_to_text(synth.plugin(), info.id, value, text, text_capacity))
            {
                failures.push_back(where.str() + "no text");
                continue;
            }
            // Starts outside the 0 to 1 range, so it cannot be mistaken for a value that was read.
            double read = -1.0;
            if (!params.text_to_value(synth.plugin(), info.id, text, &read))
            {
                failures.push_back(where.str() + "\"" + text + "\" does not read back");
                continue;
            }
            char again[text_capacity] = {};
            params.value_to_text(synth.plugin(), info.id, read, again, text_capacity);
            // Only the texts are compared. A value may come back changed, say 0.0502 as 0.05, as
            // long as both show the same text. The std::string on the left makes this a comparison
            // of characters instead of pointers.
            if (std::string(text) != again)
            {
                std::ostringstream failure;
                failure << where.str() << "\"" << text << "\" reads back as " << read << ", which shows \"" << again
                        << "\"";
                failures.push_back(failure.str());
            }
        }
    }
    // Failures are gathered over all parameters and reported once, so one bad text does not hide
    // the rest.
    EXPECT_TRUE(failures.empty()) << listed(failures);
}

// A value sent is the value read, except where the design says otherwise:
// switches and lists snap to their steps (the snapped value then reads back
// as itself), and meta parameters move others, so they go one at a time after
// the rest and only their own value is checked.
TEST_F(Parameters, ValueEventsReadBackThroughProcessAndFlush)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    for (const bool through_flush : {false, true})
    {
        SCOPED_TRACE(through_flush ? "flush while inactive" : "process");
        // Each path gets a host and an instance of its own, so values left by the process pass
        // cannot help the flush pass.
        ConformanceHost own_host;
        Synth synth(library, own_host);
        ASSERT_TRUE(synth.ready());
        if (!through_flush)
        {
            // Processing needs an activated plug-in, while the flush pass stays inactive to cover
            // the route a host uses when no audio runs.
            ASSERT_TRUE(synth.activate(default_rate));
        }
        // Delivers one batch by the path under test and returns only after the plug-in was given
        // it, so values can be read right afterwards. The process path needs the rendered block
        // for that, because set only queues its event.
        const auto send = [&](const std::vector<std::pair<clap_id, double>>& changes)
        {
            InputEvents in;
            for (const auto& [id, value] : changes)
                in.add(wrapper_test::parameter_event(0, id, value));
            if (through_flush)
            {
                OutputEvents out;
                synth.params().flush(synth.plugin(), in.clap(), out.clap());
                return;
            }
            for (const auto& [id, value] : changes)
                synth.set(id, value);
            synth.render(usual_block);
        };

        // Taken before anything is sent, since the global settings are put back from it at the
        // end.
        const std::vector<double> initial = all_values(synth);
        std::vector<std::pair<clap_id, double>> sent;
        for (const auto& info : synth.parameters())
            if (!is_meta(info))
                sent.emplace_back(info.id, unit(random));
        send(sent);
        std::vector<std::pair<clap_id, double>> snapped;
        // Any deviation counts as snapping at first, and the second send decides. If 0.3 reads
        // back as 0, then 0 is sent and must read as 0; a reading that moves again is a failure.
        for (const auto& [id, value] : sent)
            if (std::abs(synth.value(id) - value) > value_tolerance)
                snapped.emplace_back(id, synth.value(id));
        send(snapped);
        std::vector<std::string> failures;
        for (const auto& [id, value] : snapped)
            if (std::abs(synth.value(id) - value) > value_tolerance)
                failures.push_back(std::string(synth.name(id)) + " snapped to " + std::to_string(value)
                                   + " but then reads " + std::to_string(synth.value(id)));

        for (const auto& info : synth.parameters())
        {
            if (!is_meta(info))
                continue;
            // The same two steps for a single meta parameter: send a random value, take what it
            // reads, send that and expect it unchanged. Other parameters may move meanwhile and
            // are not looked at.
            const double value = unit(random);
            send({{info.id, value}});
            const double read = synth.value(info.id);
            send({{info.id, read}});
            if (std::abs(synth.value(info.id) - read) > value_tolerance)
                failures.push_back(std::string(info.name) + " sent " + std::to_string(value) + " reads "
                                   + std::to_string(read) + ", then " + std::to_string(synth.value(info.id)));
        }
        EXPECT_TRUE(failures.empty()) << listed(failures);

        // Global settings outlive the instance; later tests expect the usual ones.
        std::vector<std::pair<clap_id, double>> usual;
        // The subtraction turns the element's address into its index, so info must stay a
        // reference into the vector and initial must be in the same order as parameters().
        for (const auto& info : synth.parameters())
            if (is_global_setting(info))
                usual.emplace_back(info.id, initial[&info - synth.parameters().data()]);
        // Still reached after failed EXPECTs, which do not leave the test. The ASSERTs that do
        // leave it come before the first value is sent.
        send(usual);
    }
}

TEST_F(Parameters, UnknownIdsAndForeignEventsChangeNothing)
{
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    const std::vector<double> before = all_values(*synth);
    // Serves as the first unknown id, which relies on no parameter having an id equal to the count
    // or to count + 1000.
    const auto count = static_cast<clap_id>(synth->parameters().size());
    constexpr double unusual = 0.77;
    constexpr std::uint8_t note_on_status = 0x90;
    constexpr std::uint8_t loudest = 127;

    // The same events through flush and through process.
    InputEvents in;
    // Puts each event in two queues: in is handed to flush first, and the synth's own queue is
    // used up by the render after it.
    const auto send = [&](const auto& event)
    {
        in.add(event);
        synth->add(event);
    };
    // CLAP_INVALID_ID is the largest 32-bit value, so the one below it is the highest id a
    // parameter could have.
    for (clap_id unknown : {count, count + 1000, CLAP_INVALID_ID - 1, CLAP_INVALID_ID})
        send(wrapper_test::parameter_event(0, unknown, unusual));
    for (const auto& info : synth->parameters())
    {
        // Known id and a valid value: the space id is the only reason to ignore this event, so a
        // plug-in that checks just the type would change the value.
        auto foreign = wrapper_test::parameter_event(0, info.id, unusual);
        foreign.header.space_id = foreign_space;
        send(foreign);
    }
    auto foreign_note = wrapper_test::note_event(CLAP_EVENT_NOTE_ON, 0, middle_c, 1.0);
    foreign_note.header.space_id = foreign_space;
    send(foreign_note);
    auto foreign_midi = wrapper_test::midi_event(0, note_on_status, middle_c, loudest);
    foreign_midi.header.space_id = foreign_space;
    send(foreign_midi);

    OutputEvents out;
    synth->params().flush(synth->plugin(), in.clap(), out.clap());
    // Compared before rendering, so a change made by flush is not blamed on process.
    EXPECT_EQ(value_differences(*synth, before, all_values(*synth)), "") << "after flush";
    const Audio audio = synth->render_seconds(note_seconds);
    EXPECT_EQ(value_differences(*synth, before, all_values(*synth)), "") << "after process";
    // The foreign note-ons are the only notes sent, so any sound above the threshold means one was
    // taken as real.
    EXPECT_LT(peak_db(audio, 0.0, note_seconds), silence_db) << "a foreign note was played";
}
}  // namespace
}  // namespace conformance
