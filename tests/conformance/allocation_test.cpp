// Processing allocates nothing: a long random session counted at the malloc
// level around every process call. MIDI program changes load files by design,
// so the blocks that carry one are left out.

#include "allocation_hooks.h"
#include "conformance_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace conformance
{
namespace
{
constexpr double session_seconds = 20.0;
// Upper end of the random block lengths; activation must have prepared the plug-in for them.
constexpr std::uint32_t largest_session_block = 4096;
constexpr double event_chance = 0.5;
constexpr double note_chance = 0.3;
constexpr double program_change_chance = 0.003;
constexpr std::uint8_t program_change_status = 0xC0;
constexpr int programs_tried = 8;
constexpr int blocks_described = 8;

// Names an event for the failure message; parameter events show the parameter's name rather than
// its id.
std::string describe(const Synth& synth, const clap_event_header_t& event)
{
    switch (event.type)
    {
    case CLAP_EVENT_PARAM_VALUE:
        // The cast relies on the type tested above and on CLAP event structures beginning with
        // their header.
        return std::string("\"") + synth.name(reinterpret_cast<const clap_event_param_value_t&>(event).param_id)
               + "\"";
    case CLAP_EVENT_NOTE_ON: return "note-on";
    case CLAP_EVENT_NOTE_OFF: return "note-off";
    case CLAP_EVENT_MIDI: return "MIDI";
    default: return "type " + std::to_string(event.type);
    }
}

// Drives the plug-in with random block lengths, parameter changes and notes, and sums the
// allocations made inside its process calls. Totals are checked once at the end, so a failure can
// list several offending blocks.
TEST(Allocation, ProcessingAllocatesNothing)
{
    if (!allocations_are_counted())
        GTEST_SKIP() << "AddressSanitizer owns malloc here; the count runs in the plain build";
    const std::uint32_t seed = session_seed();
    // Attaches the seed to any failure below, so that the same session can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    ClapLibrary library(wrapper_test::plugin_path());
    ASSERT_TRUE(library.loaded());
    ConformanceHost host;
    Synth synth(library, host);
    ASSERT_TRUE(synth.ready());

    // Activation sizes the buffers: if the count misses that, a zero below proves nothing.
    bool active = false;
    const long while_activating = count_allocations([&] { active = synth.activate(default_rate); });
    ASSERT_TRUE(active);
    ASSERT_GT(while_activating, 0) << "the hook does not see the plug-in's allocations";

    // Set by the loop before each render and read by the callback during it.
    bool carries_program_change = false;
    long allocations = 0;
    int blocks_allocating = 0;
    std::ostringstream first_blocks;
    std::size_t done = 0;
    // Captures the surrounding locals by reference, so it must not be called after the test body
    // ends.
    synth.process_call = [&](const clap_plugin_t* plugin, const clap_process_t* process)
    {
        clap_process_status status = CLAP_PROCESS_ERROR;
        // Counting covers the plug-in's call alone; the strings and streams used for the report
        // allocate outside it.
        const long counted = count_allocations([&] { status = plugin->process(plugin, process); });
        if (counted > 0 && !carries_program_change)
        {
            allocations += counted;
            // Every counted block raises the tally, but just the first eight are described.
            if (blocks_allocating++ < blocks_described)
            {
                // done is advanced after rendering, so this is the time at which the render began.
                first_blocks << "\n  at " << static_cast<double>(done) / default_rate << " s, " << process->frames_count
                             << " frames, " << counted << " allocations; events:";
                for (std::uint32_t index = 0; index < process->in_events->size(process->in_events); ++index)
                    first_blocks << " " << describe(synth, *process->in_events->get(process->in_events, index));
            }
        }
        return status;
    };

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Drawing the exponent evenly from 0 to 12 favours short blocks: about half fall below 64
    // frames, where an even draw of lengths would seldom go.
    std::uniform_real_distribution<double> exponent(0.0, std::log2(static_cast<double>(largest_session_block)));
    std::vector<clap_id> automated;
    // Leaves global settings out of the random changes.
    for (const auto& info : synth.parameters())
        if (!is_global_setting(info))
            automated.push_back(info.id);
    std::uniform_int_distribution<std::size_t> any_parameter(0, automated.size() - 1);
    const auto total = static_cast<std::size_t>(session_seconds * default_rate);
    int key = middle_c;
    while (done < total)
    {
        // An exponent of 6.5 gives 90 frames after truncation; exponent 0 still gives one frame,
        // so the loop advances.
        const auto frames = static_cast<std::uint32_t>(std::exp2(exponent(random)));
        if (unit(random) < event_chance)
            synth.set(automated[any_parameter(random)], unit(random));
        if (unit(random) < note_chance)
        {
            // Releases the previous key first, so the test holds at most one note. The first
            // release is for a middle C that was not started here.
            synth.note_off(key);
            // 0.5 becomes key 64; the remainder keeps the result within 0 to 127.
            key = static_cast<int>(unit(random) * 128) % 128;
            synth.note_on(key, unit(random));
        }
        // Drawn anew for each round, so one program change exempts a single render, and later ones
        // are counted again.
        carries_program_change = unit(random) < program_change_chance;
        if (carries_program_change)
            synth.midi(program_change_status, static_cast<std::uint8_t>(unit(random) * programs_tried), 0);
        // Matches the block size to the length rendered next.
        synth.block_size = [frames] { return frames; };
        synth.render(frames);
        done += frames;
    }
    // The message gives the number of offending blocks and the details of the first ones.
    EXPECT_EQ(allocations, 0) << blocks_allocating << " blocks allocated:" << first_blocks.str();
}
}  // namespace
}  // namespace conformance
