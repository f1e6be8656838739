// Host callbacks on the threads CLAP allows them: the test's own thread is the
// host's main thread, a second thread is its audio thread, and the plug-in's
// own message thread is neither.

#include "conformance_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

namespace conformance
{
namespace
{
using Callback = ConformanceHost::Callback;

// Both limits count seconds of rendered audio, not elapsed time, so a fast machine gets through
// them sooner.
constexpr double least_audio_seconds = 2.0;
constexpr double most_audio_seconds = 30.0;
constexpr int main_thread_rounds = 8;
constexpr std::uint8_t controller_status = 0xB0;
constexpr std::uint8_t modulation_wheel = 1;
constexpr std::uint8_t program_change_status = 0xC0;
// Chances are per block: about one block in 20 changes the note and one in 500 the program.
constexpr double note_chance = 0.05;
constexpr double program_change_chance = 0.002;
// Callbacks the plug-in's message thread may still post after the last call.
constexpr auto late_callbacks = std::chrono::milliseconds(300);

// Callbacks that CLAP restricts to the main thread. params_request_flush is left out because it is
// allowed on any thread but the audio thread, and the final check treats it separately.
bool main_thread_only(Callback callback)
{
    return callback == Callback::params_rescan || callback == Callback::params_clear
           || callback == Callback::state_mark_dirty;
}

TEST(Threads, HostCallbacksArriveOnlyOnTheThreadsTheyBelongTo)
{
    const std::uint32_t seed = session_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ClapLibrary library(wrapper_test::plugin_path());
    ASSERT_TRUE(library.loaded());
    ConformanceHost host;
    std::vector<std::uint8_t> other_state;
    {
        // A separate host keeps the callbacks of this preparation out of the record that is judged
        // at the end.
        ConformanceHost scratch_host;
        Synth other(library, scratch_host);
        ASSERT_TRUE(other.ready());
        InputEvents in;
        in.add(wrapper_test::parameter_event(0, other.id("F1 Cutoff"), 0.9));
        OutputEvents out;
        other.params().flush(other.plugin(), in.clap(), out.clap());
        other_state = other.save();
    }

    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());
    ASSERT_TRUE(synth.activate(default_rate, largest_block, false));
    // start_processing is left to the audio thread below, since CLAP makes it an audio-thread
    // call.
    const clap_plugin_t* plugin = synth.plugin();
    const std::vector<std::uint8_t> own_state = synth.save();

    std::atomic<bool> main_done{false};
    std::atomic<bool> audio_started{false};
    // Needs no atomic: only the audio thread writes it, and the main thread reads it after join.
    std::size_t invalid_samples = 0;
    std::thread audio(
        [&]
        {
            // Registered before the first plug-in call on this thread, so the host already knows
            // the thread when callbacks arrive.
            host.set_audio_thread(std::this_thread::get_id());
            plugin->start_processing(plugin);
            audio_started = true;
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            std::vector<clap_id> automated;
            for (const auto& info : synth.parameters())
                if (!is_global_setting(info))
                    automated.push_back(info.id);
            std::uniform_int_distribution<std::size_t> any_parameter(0, automated.size() - 1);
            const auto least = static_cast<std::size_t>(least_audio_seconds * default_rate);
            const auto most = static_cast<std::size_t>(most_audio_seconds * default_rate);
            std::size_t rendered = 0;
            int key = middle_c;
            // Runs until the main thread is done and at least 2 seconds are rendered, but never
            // starts a block once 30 seconds are reached, so the loop ends even if the main thread
            // is slow.
            while ((!main_done || rendered < least) && rendered < most)
            {
                synth.set(automated[any_parameter(random)], unit(random));
                synth.midi(controller_status, modulation_wheel, static_cast<std::uint8_t>(unit(random) * 127));
                if (unit(random) < note_chance)
                {
                    synth.note_off(key);
                    // Gives a key from middle_c to middle_c + 11. The old key is released first,
                    // so at most one key is held.
                    key = middle_c + static_cast<int>(unit(random) * 12);
                    synth.note_on(key);
                }
                if (unit(random) < program_change_chance)
                    synth.midi(program_change_status, static_cast<std::uint8_t>(unit(random) * 8), 0);
                const Audio block = synth.render(usual_block);
                invalid_samples += block.invalid;
                rendered += block.frames();
            }
            // The extra block delivers this last note-off, which would otherwise still be queued
            // when processing stops.
            synth.note_off(key);
            synth.render(usual_block);
            plugin->stop_processing(plugin);
        });

    // Read before join, after which the thread object no longer holds the id.
    const std::thread::id audio_thread = audio.get_id();
    // Waits until start_processing has returned, so that the loads below meet a running audio
    // thread.
    while (!audio_started)
        std::this_thread::yield();
    for (int round = 0; round < main_thread_rounds; ++round)
    {
        // Even rounds load the altered state and odd ones the plug-in's own, so each load brings
        // in different contents. Saving and text conversion follow while audio is rendering.
        EXPECT_TRUE(synth.load(round % 2 == 0 ? other_state : own_state));
        synth.save();
        for (const auto& info : synth.parameters())
        {
            char text[CLAP_NAME_SIZE] = {};
            synth.params().value_to_text(plugin, info.id, synth.value(info.id), text, sizeof(text));
        }
    }
    main_done = true;
    audio.join();
    EXPECT_EQ(invalid_samples, 0u);

    // Comes after join, because the plug-in must have stopped processing before it is deactivated.
    // Load and flush are then repeated inactive, where flush belongs to the main thread.
    synth.deactivate();
    EXPECT_TRUE(synth.load(other_state));
    InputEvents in;
    in.add(wrapper_test::parameter_event(0, synth.id("F1 Reso"), 0.4));
    OutputEvents out;
    synth.params().flush(plugin, in.clap(), out.clap());
    std::this_thread::sleep_for(late_callbacks);

    // Keyed by callback and thread, so a thousand repeats of one mistake become a single line with
    // a count.
    std::map<std::string, int> wrong;
    for (const auto& call : host.calls())
    {
        const bool on_main = call.thread == host.main_thread();
        const bool on_audio = call.thread == audio_thread;
        // A params_rescan from the plug-in's message thread counts as wrong, while a
        // params_request_flush from there is accepted.
        if ((main_thread_only(call.callback) && !on_main)
            || (call.callback == Callback::params_request_flush && on_audio))
            ++wrong[std::string(ConformanceHost::name(call.callback)) + (on_audio ? " on the audio thread"
                                                                                   : " off the main thread")];
    }
    std::ostringstream report;
    for (const auto& [what, times] : wrong)
        report << "\n  " << what << ": " << times << " times";
    EXPECT_TRUE(wrong.empty()) << report.str();
}
}  // namespace
}  // namespace conformance
