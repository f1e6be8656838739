// Blocks as a careless or busy host delivers them: garbage left in the output
// buffers, notes in either dialect, and a long random session that must end
// exactly where a fresh instance starts.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace conformance
{
namespace
{
constexpr double clearly_audible_db = -40.0;
constexpr double full_scale_db = 0.0;
constexpr double same_level_db = 1.5;
// Free-running modulators stand elsewhere after a long session.
constexpr double restored_level_db = 4.0;
constexpr std::uint8_t note_on_status = 0x90;
constexpr std::uint8_t note_off_status = 0x80;
constexpr std::uint8_t loudest_velocity = 127;

using Processing = ConformanceTest;

TEST_F(Processing, GarbageInTheOutputBuffersIsOverwrittenEverywhere)
{
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    std::uint32_t size = 0;
    // Odd sizes, so the garbage pattern lands differently in every block.
    synth->block_size = [&] { return size = size % 997 + 13; };
    const Audio before_any_note = synth->render_seconds(0.2);
    EXPECT_EQ(before_any_note.invalid, 0u) << before_any_note.invalid_report();
    synth->note_on(middle_c);
    const Audio note = synth->render_seconds(note_seconds);
    EXPECT_EQ(note.invalid, 0u) << note.invalid_report();
    EXPECT_LE(peak_db(note, 0.0, note_seconds), full_scale_db);
}

TEST_F(Processing, NotesSoundAsClapEventsAndAsMidi)
{
    struct Dialect
    {
        const char* name;
        std::function<void(Synth&)> note_on;
        std::function<void(Synth&)> note_off;
    };
    const Dialect dialects[] = {
        {"CLAP note events", [](Synth& synth) { synth.note_on(middle_c); },
         [](Synth& synth) { synth.note_off(middle_c); }},
        {"MIDI events", [](Synth& synth) { synth.midi(note_on_status, middle_c, loudest_velocity); },
         [](Synth& synth) { synth.midi(note_off_status, middle_c, 0); }},
    };
    constexpr double release_seconds = 2.0;
    constexpr double released_drop_db = 40.0;
    std::vector<double> levels;
    for (const Dialect& dialect : dialects)
    {
        SCOPED_TRACE(dialect.name);
        auto synth = started();
        ASSERT_NE(synth, nullptr);
        dialect.note_on(*synth);
        const Audio held = synth->render_seconds(note_seconds);
        dialect.note_off(*synth);
        const Audio released = synth->render_seconds(release_seconds);
        EXPECT_EQ(held.invalid + released.invalid, 0u);
        const double level = rms_db(held, measure_from, note_seconds - measure_from);
        EXPECT_GT(level, clearly_audible_db);
        EXPECT_LT(rms_db(released, release_seconds - measure_from, measure_from), level - released_drop_db);
        levels.push_back(level);
    }
    EXPECT_NEAR(levels.front(), levels.back(), same_level_db);
}

// A minute of random parameter values, notes and block sizes; then the state
// of a fresh instance loaded back in, and a note must sound as on that fresh
// instance. Global settings stay out of it: the state does not carry them, and
// the looper's recording plays on until the editor clears it, which no host
// call can. Rerun a failure with VELKORA_CONFORMANCE_SEED set to its seed.
TEST_F(Processing, RandomSessionRestoredToTheStartStateSoundsLikeAFreshInstance)
{
    constexpr double session_seconds = 60.0;
    constexpr std::uint32_t largest_session_block = 2048;
    constexpr int most_events_per_block = 4;
    constexpr double extreme_value_chance = 0.2;
    constexpr double parameter_share = 0.7;
    constexpr double note_on_share = 0.85;  // the rest are note-offs
    constexpr double tail_seconds = 3.0;
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));

    const double reference = reference_note_db(library, default_rate);
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    const std::vector<std::uint8_t> start_state = synth->save();
    const std::vector<double> start_values = all_values(*synth);
    std::vector<clap_id> automated;
    for (const auto& info : synth->parameters())
        if (!is_global_setting(info))
            automated.push_back(info.id);

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> exponent(0.0, std::log2(static_cast<double>(largest_session_block)));
    std::uniform_int_distribution<std::size_t> any_parameter(0, automated.size() - 1);
    std::uniform_int_distribution<int> any_key(0, 127);
    std::uniform_int_distribution<int> event_count(0, most_events_per_block);
    std::set<int> held;

    const auto total = static_cast<std::size_t>(session_seconds * default_rate);
    std::size_t done = 0;
    while (done < total)
    {
        const auto frames = static_cast<std::uint32_t>(std::exp2(exponent(random)));
        std::vector<std::uint32_t> times(static_cast<std::size_t>(event_count(random)));
        for (auto& time : times)
            time = static_cast<std::uint32_t>(unit(random) * frames) % frames;
        std::sort(times.begin(), times.end());
        for (std::uint32_t time : times)
        {
            const double kind = unit(random);
            if (kind < parameter_share)
            {
                const double value = unit(random) < extreme_value_chance ? std::round(unit(random)) : unit(random);
                synth->add(wrapper_test::parameter_event(time, automated[any_parameter(random)], value));
            }
            else if (kind < note_on_share)
            {
                const int key = any_key(random);
                held.insert(key);
                synth->add(wrapper_test::note_event(CLAP_EVENT_NOTE_ON, time, static_cast<std::int16_t>(key),
                                                    unit(random)));
            }
            else
            {
                const int key = held.empty() ? any_key(random) : *held.begin();
                held.erase(key);
                synth->add(wrapper_test::note_event(CLAP_EVENT_NOTE_OFF, time, static_cast<std::int16_t>(key), 0.0));
            }
        }
        synth->block_size = [frames] { return frames; };
        const Audio block = synth->render(frames);
        ASSERT_EQ(block.invalid, 0u) << "at " << static_cast<double>(done) / default_rate << " s: "
                                     << block.invalid_report();
        done += frames;
    }

    for (int key : held)
        synth->note_off(key);
    synth->block_size = [] { return usual_block; };
    synth->render(usual_block);
    ASSERT_TRUE(synth->load(start_state));
    const Audio tail = synth->render_seconds(tail_seconds);
    EXPECT_EQ(tail.invalid, 0u) << tail.invalid_report();
    EXPECT_EQ(value_differences(*synth, start_values, all_values(*synth)), "");
    EXPECT_NEAR(held_note_db(*synth), reference, restored_level_db);
}
}  // namespace
}  // namespace conformance
