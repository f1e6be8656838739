// What hosts do before and around playing: factory queries, throwaway and
// side-by-side instances, entry re-initialisation, every rate and block size,
// deactivation without stop_processing, processing without start_processing
// and reset between blocks.

#include "conformance_support.h"

#include "oscillators/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>

namespace conformance
{
namespace
{
// Serves as a floor for references and as a ceiling for a muted instance. The floor matters
// because two silent renders would agree with each other and pass a pure comparison.
constexpr double clearly_audible_db = -40.0;
// The same note on the same program at the same rate, however the host slices the blocks.
constexpr double same_level_db = 1.5;
// Adds up to 12865 frames, about 0.29 s at 44100 Hz and 1.6 s at 8000 Hz. No entry may exceed
// largest_block, the maximum the instance is activated with.
constexpr std::array block_size_tour{1u, 2u, 3u, 7u, 64u, 500u, 4096u, 8192u};

// Both levels are needed: a note at the wrong pitch can keep its overall level while the level at
// the expected frequency drops.
struct Heard
{
    double db = 0.0;
    double fundamental_db = 0.0;  // the level at the key's own frequency
};

// Equal temperament around key 69: key 57 gives 440 * 2^(-12/12) = 220 Hz. The divisor is a
// double, so keys between octaves keep their fraction instead of being truncated.
double key_hz(int key)
{
    constexpr double a4_hz = 440.0;
    constexpr int a4_key = 69;
    constexpr double keys_per_octave = 12.0;
    return a4_hz * std::exp2((key - a4_key) / keys_per_octave);
}

// A dry key (no effects) held for half a second. An instance that runs with
// another rate's constants plays off pitch, and its fundamental goes missing.
Heard hear(Synth& synth, int key)
{
    constexpr double held = 0.5;
    // The mix stays at 0 on this instance afterwards, so levels from here compare only with those
    // of another instance that went through the same function.
    synth.set("FX All Mix", 0.0).note_on(key);
    const Audio audio = synth.render_seconds(held);
    synth.note_off(key);
    // EXPECT rather than ASSERT, since the fatal form returns without a value and does not compile
    // in a function that returns one.
    EXPECT_EQ(audio.invalid, 0u) << audio.invalid_report();
    // Both levels skip the start of the note and cover the same stretch, one given in seconds and
    // the other in samples.
    const std::size_t from = audio.at(measure_from);
    return {rms_db(audio, measure_from, held - measure_from),
            to_db(velkora::test::amplitude_at(audio.left, audio.rate, key_hz(key), from, audio.frames() - from))};
}

using Factory = ConformanceTest;

TEST_F(Factory, CreatesNothingForAnyIdButItsOwn)
{
    const auto* factory = library.factory();
    ASSERT_NE(factory, nullptr);
    // Must hold before descriptor 0 is read below.
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const std::string own = factory->get_plugin_descriptor(factory, 0)->id;
    std::string shouted = own;
    // The cast to unsigned char is required: toupper is undefined for negative values, which a
    // plain char can hold.
    for (char& letter : shouted)
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Near misses of the real id: one character more, one less, and another case. They catch a
    // comparison that looks only at a prefix or ignores case, which an unrelated id would not.
    for (const std::string& id : {std::string(), std::string("com.example.other"), own + "x", own + " ", own + ".2",
                                  own.substr(0, own.size() - 1), shouted})
    {
        SCOPED_TRACE("id \"" + id + "\"");
        const clap_plugin_t* plugin = factory->create_plugin(factory, host.clap(), id.c_str());
        EXPECT_EQ(plugin, nullptr);
        // Reached only when the check above has failed; the caller owns whatever create_plugin
        // returns.
        if (plugin != nullptr)
            plugin->destroy(plugin);
    }
    EXPECT_EQ(library.clap_entry()->get_factory("clap.plugin-factory.other"), nullptr);
}

TEST_F(Factory, ThrowawayInstancesLeaveTheNextOneWorking)
{
    const auto* factory = library.factory();
    const char* id = factory->get_plugin_descriptor(factory, 0)->id;
    // Scanners create and destroy without init, or init and destroy without activating.
    const clap_plugin_t* never_initialised = factory->create_plugin(factory, host.clap(), id);
    ASSERT_NE(never_initialised, nullptr);
    never_initialised->destroy(never_initialised);
    {
        // Each block ends the instance's life before the next one is created, so the stages are
        // tested one after another and not side by side.
        Synth initialised_only(library, host);
        ASSERT_TRUE(initialised_only.ready());
    }
    {
        auto activated_only = started();
        ASSERT_NE(activated_only, nullptr);
    }
    const double reference = reference_note_db(library, default_rate);
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    // The reference also comes after the throwaway instances, so damage they did to shared state
    // could silence both notes alike; this check catches that.
    EXPECT_GT(reference, clearly_audible_db);
    EXPECT_NEAR(held_note_db(*synth), reference, same_level_db);
}

TEST_F(Factory, InstancesSideBySideKeepTheirOwnSettingsAndSound)
{
    // Measured before the pair exists, so it shows the level of an instance playing without a
    // neighbour.
    const double reference = reference_note_db(library, default_rate);
    auto playing = started();
    auto quiet = started();
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(quiet, nullptr);
    // One id serves both instances, because parameter ids belong to the plug-in and not to an
    // instance.
    const clap_id volume = quiet->id("MASTER Volume");
    const double usual_volume = playing->value(volume);
    quiet->set(volume, 0.0);

    // Interleaved block by block, as a host renders two tracks.
    playing->note_on(middle_c);
    quiet->note_on(middle_c);
    Audio loud;
    Audio silent;
    // The cast drops a partial last block, so slightly less than note_seconds may be rendered.
    for (int block = 0; block < static_cast<int>(note_seconds * default_rate / usual_block); ++block)
    {
        loud.append(playing->render(usual_block));
        silent.append(quiet->render(usual_block));
    }
    EXPECT_EQ(loud.invalid + silent.invalid, 0u);
    EXPECT_NEAR(rms_db(loud, measure_from, note_seconds - measure_from), reference, same_level_db);
    EXPECT_LT(peak_db(silent, measure_from, note_seconds), clearly_audible_db);
    // Reading the values back finds a shared parameter store even where the sound has not yet
    // followed it.
    EXPECT_DOUBLE_EQ(playing->value(volume), usual_volume);
    EXPECT_DOUBLE_EQ(quiet->value(volume), 0.0);
}

// Hosts that scan first and play later may deinit and init the entry again
// without unloading the file.
TEST(Entry, InitAgainAfterDeinitServesWorkingInstances)
{
    const std::string path = wrapper_test::plugin_path();
    ClapLibrary library(path);
    ASSERT_TRUE(library.loaded());
    const clap_plugin_entry_t* entry = library.clap_entry();
    {
        // The scope matters: CLAP wants all instances destroyed before deinit. The host is
        // declared first so that it outlives the plug-in that points to it.
        ConformanceHost host;
        Synth scanned(library, host);
        ASSERT_TRUE(scanned.ready());
    }
    entry->deinit();
    ASSERT_TRUE(entry->init(path.c_str()));  // paired with the library's own deinit
    // Fetched anew, as pointers obtained before deinit must not be used after it.
    ASSERT_NE(library.factory(), nullptr);

    const double reference = reference_note_db(library, default_rate);
    ConformanceHost host;
    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());
    ASSERT_TRUE(synth.activate(default_rate));
    EXPECT_GT(reference, clearly_audible_db);
    EXPECT_NEAR(held_note_db(synth), reference, same_level_db);
}

class EveryRate : public ConformanceTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(EveryRate, AnyBlockSizeUpToTheMaximumPlaysAsUsualBlocksDo)
{
    const double rate = GetParam();
    const std::uint32_t seed = session_seed();
    // Puts the seed into every failure message, so that a failing run of random block sizes can be
    // repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::size_t lead_in = 0;
    for (auto size : block_size_tour)
        lead_in += size;

    // The same timeline in the usual blocks: free-running modulators make the
    // note depend on when it starts.
    ConformanceHost usual_host;
    Synth usual(library, usual_host);
    ASSERT_TRUE(usual.ready());
    ASSERT_TRUE(usual.activate(rate));
    // Both instances render lead_in frames of silence first, so both notes start at the same frame
    // of their timelines.
    usual.render(lead_in);
    const double reference = held_note_db(usual);

    auto synth = started(rate, largest_block);
    ASSERT_NE(synth, nullptr);
    std::size_t next = 0;
    // The sizes sum to lead_in, so one render of that length has room for each of them once, in
    // order.
    synth->block_size = [&] { return block_size_tour[next++ % block_size_tour.size()]; };
    const Audio silence = synth->render(lead_in);
    EXPECT_EQ(silence.invalid, 0u) << silence.invalid_report();

    // Log-uniform, so that tiny blocks are as common as large ones.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> exponent(0.0, std::log2(static_cast<double>(largest_block)));
    // The exponent is never negative, so the truncated size is at least 1 and never above
    // largest_block: 3.5 gives 11.3 and so 11 frames. Sizes 4 to 7 are as likely as 8 to 15.
    synth->block_size = [&] { return static_cast<std::uint32_t>(std::exp2(exponent(random))); };
    EXPECT_GT(reference, clearly_audible_db);
    EXPECT_NEAR(held_note_db(*synth), reference, same_level_db);
}

// The cast to int keeps the decimal point out of the name, since test names allow only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rates, EveryRate,
                         ::testing::Values(8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

using Lifecycle = ConformanceTest;

TEST_F(Lifecycle, DeactivatedWithoutStopAndReactivatedAtAnotherRateSoundsRight)
{
    struct Case
    {
        double from;
        double to;
        std::uint32_t max_frames;
    };
    // An octave apart, 440 Hz and 220 Hz, so a leftover of the first note does not land on the
    // frequency where the second one's fundamental is measured.
    constexpr int played_key = 69;
    constexpr int next_key = 57;
    // One step up in rate with small blocks, one down with the largest. An oscillator still
    // stepping for 44100 Hz while running at 96000 Hz would play 220 Hz as about 479 Hz.
    for (const Case& test : {Case{44100.0, 96000.0, 256}, Case{96000.0, 8000.0, largest_block}})
    {
        SCOPED_TRACE(std::to_string(test.from) + " Hz to " + std::to_string(test.to) + " Hz");
        ConformanceHost fresh_host;
        Synth fresh(library, fresh_host);
        ASSERT_TRUE(fresh.ready());
        ASSERT_TRUE(fresh.activate(test.to, test.max_frames));
        const Heard expected = hear(fresh, next_key);

        auto synth = started(test.from);
        ASSERT_NE(synth, nullptr);
        synth->note_on(played_key);
        const Audio before = synth->render_seconds(note_seconds);
        EXPECT_EQ(before.invalid, 0u) << before.invalid_report();
        synth->deactivate();  // the note still held, processing never stopped
        ASSERT_TRUE(synth->activate(test.to, test.max_frames));
        // The release reaches the instance only after reactivation, so it must cope with a
        // note-off for a key pressed before.
        synth->note_off(played_key);
        const Heard heard = hear(*synth, next_key);
        EXPECT_NEAR(heard.db, expected.db, same_level_db);
        EXPECT_NEAR(heard.fundamental_db, expected.fundamental_db, same_level_db);
    }
}

TEST_F(Lifecycle, ProcessingWithoutStartProcessingStillPlays)
{
    const double reference = reference_note_db(library, default_rate);
    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());
    // The last argument leaves out start_processing.
    ASSERT_TRUE(synth.activate(default_rate, largest_block, false));
    EXPECT_NEAR(held_note_db(synth), reference, same_level_db);
    // Checked after the note, so it is the status left behind by rendering it.
    EXPECT_NE(synth.last_status, CLAP_PROCESS_ERROR);
}

TEST_F(Lifecycle, ResetBetweenBlocksLeavesTheNextNoteIntact)
{
    constexpr int blocks = 20;
    constexpr std::uint32_t small_block = 64;
    const double reference = reference_note_db(library, default_rate);
    auto synth = started();
    ASSERT_NE(synth, nullptr);
    synth->reset();  // before the very first block too
    for (int block = 0; block < blocks; ++block)
    {
        const Audio audio = synth->render(small_block);
        ASSERT_EQ(audio.invalid, 0u) << audio.invalid_report();
        // The last of these resets comes directly before the measured note, after 20 * 64 = 1280
        // frames of silence.
        synth->reset();
    }
    EXPECT_NEAR(held_note_db(*synth), reference, same_level_db);
}
}  // namespace
}  // namespace conformance
