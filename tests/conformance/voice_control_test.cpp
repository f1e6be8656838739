// Host calls and events that end or change what sounds: reset, note chokes
// and MIDI program changes.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace conformance
{
namespace
{
constexpr double silence_db = -90.0;
constexpr double clearly_audible_db = -40.0;
// A voice is allowed this long to fade out before it must be silent.
constexpr double fade_seconds = 0.02;
constexpr double watched_seconds = 0.5;
// The fade-out may move the signal as fast as the note itself moves, a little more at most.
constexpr double click_margin = 1.5;
// Free-running modulators make a later note differ a little from a fresh instance's first.
constexpr double normal_level_db = 4.0;
constexpr double still_sounding_drop_db = 6.0;

struct Stop
{
    double before_db = 0.0;      // RMS of the held note just before
    double after_peak_db = 0.0;  // peak from fade_seconds after the stop on
    double after_rms_db = 0.0;   // RMS from fade_seconds after the stop on
    double fade_step = 0.0;      // largest sample step across the stop and its fade
    double note_step = 0.0;      // largest sample step of the held note
};

clap_event_note_t loud_note(std::int32_t note_id = -1)
{
    auto note = wrapper_test::note_event(CLAP_EVENT_NOTE_ON, 0, middle_c, 1.0);
    note.note_id = note_id;
    return note;
}

// Holds the note, lets the stop happen before the next block, and watches what follows.
template <typename StopAction>
Stop held_then_stopped(Synth& synth, const clap_event_note_t& note, StopAction&& stop)
{
    constexpr double held = 0.3;
    constexpr double last_part = 0.1;
    synth.add(note);
    Audio audio = synth.render_seconds(held);
    stop();
    const Audio after = synth.render_seconds(watched_seconds);
    EXPECT_EQ(audio.invalid + after.invalid, 0u);
    Stop result;
    result.before_db = rms_db(audio, held - last_part, last_part);
    result.note_step = largest_step(audio, held - last_part, last_part);
    audio.append(after);
    const double one_sample = 1.0 / audio.rate;
    result.fade_step = largest_step(audio, held - one_sample, fade_seconds + one_sample);
    result.after_peak_db = peak_db(after, fade_seconds, watched_seconds - fade_seconds);
    result.after_rms_db = rms_db(after, fade_seconds, watched_seconds - fade_seconds);
    return result;
}

using VoiceControl = ConformanceTest;

// CLAP's reset clears buffers and kills voices: nothing may ring on, not even effect tails.
TEST_F(VoiceControl, ResetSilencesTheHeldNoteWithAShortFadeAndTheNextNoteSounds)
{
    const double reference = reference_note_db(library, default_rate);
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    const Stop stop = held_then_stopped(*synth, loud_note(), [&] { synth->reset(); });
    EXPECT_GT(stop.before_db, clearly_audible_db);
    EXPECT_LT(stop.after_peak_db, silence_db) << "RMS " << stop.after_rms_db << " dBFS";
    EXPECT_LE(stop.fade_step, stop.note_step * click_margin);

    synth->note_off(middle_c);
    EXPECT_NEAR(held_note_db(*synth), reference, normal_level_db);
}

// Chokes end the note at once (a short fade, no release, no effect tail: the
// effects are dry here so that none could hide it); -1 matches anything.
TEST_F(VoiceControl, ChokesEndMatchingNotesAtOnceAndLeaveOthersSounding)
{
    constexpr std::int32_t note_id = 7;
    struct Choke
    {
        const char* name;
        std::int16_t key;
        std::int16_t channel;
        std::int16_t port;
        std::int32_t note_id;
        bool ends;
    };
    for (const Choke& test : {Choke{"exactly this note", middle_c, 0, 0, note_id, true},
                              Choke{"every wildcard", -1, -1, -1, -1, true},
                              Choke{"the key on any channel", middle_c, -1, -1, -1, true},
                              Choke{"any key of the channel", -1, 0, 0, -1, true},
                              Choke{"another key", middle_c + 1, 0, 0, -1, false}})
    {
        SCOPED_TRACE(test.name);
        auto synth = started();
        ASSERT_NE(synth, nullptr);
        synth->set("FX All Mix", 0.0);
        const Stop stop = held_then_stopped(*synth, loud_note(note_id),
                                            [&]
                                            {
                                                auto choke = wrapper_test::note_event(CLAP_EVENT_NOTE_CHOKE, 0,
                                                                                      test.key, 0.0, test.channel);
                                                choke.port_index = test.port;
                                                choke.note_id = test.note_id;
                                                synth->add(choke);
                                            });
        EXPECT_GT(stop.before_db, clearly_audible_db);
        if (test.ends)
        {
            EXPECT_LT(stop.after_peak_db, silence_db) << "RMS " << stop.after_rms_db << " dBFS";
            EXPECT_LE(stop.fade_step, stop.note_step * click_margin);
        }
        else
        {
            EXPECT_GT(stop.after_rms_db, stop.before_db - still_sounding_drop_db);
        }
    }
}

// Program n of the current bank (bank A, unpacked into the test's home on
// first use). The load runs on the audio thread, yet may tell the host later.
TEST_F(VoiceControl, MidiProgramChangesLoadThatProgramOfTheBank)
{
    constexpr std::uint8_t program_change_status = 0xC0;
    constexpr std::uint8_t in_bank = 1;
    constexpr std::uint8_t beyond_bank = 127;  // bank A holds fewer
    constexpr double seconds_to_settle = 0.2;
    for (const auto& [program, changes] : {std::pair{in_bank, true}, std::pair{beyond_bank, false}})
    {
        SCOPED_TRACE("program " + std::to_string(program));
        auto synth = started();
        ASSERT_NE(synth, nullptr);
        const std::vector<double> before = all_values(*synth);
        synth->midi(program_change_status, program, 0);
        const Audio settling = synth->render_seconds(seconds_to_settle);
        EXPECT_EQ(settling.invalid, 0u) << settling.invalid_report();
        const std::string differences = value_differences(*synth, before, all_values(*synth));
        EXPECT_EQ(differences.empty(), !changes) << differences;

        synth->note_on(middle_c);
        const Audio note = synth->render_seconds(1.0);
        EXPECT_EQ(note.invalid, 0u) << note.invalid_report();
        EXPECT_GT(rms_db(note, 0.0, 1.0), clearly_audible_db);
    }
}
}  // namespace
}  // namespace conformance
