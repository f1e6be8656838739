// How fast the harness turns protocol text into CLAP events: a full block of
// 1024 parameter and note records, read and built as the render loop does.
#include "event_builder.h"
#include "input_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
std::string full_block_text()
{
    // The last field announces the record count and must agree with the loop below.
    std::string text = "8192 120 0 1 0 1024\n";
    // Times are 8 frames apart, so the last record falls at 1023 * 8 = 8184, inside the 8192
    // frames. Parameter records and notes alternate.
    for (unsigned index = 0; index < harness::MAX_BLOCK_EVENTS; ++index)
        text += std::to_string(index * 8) + (index % 2 == 0 ? " 2 0 0.5\n" : " 1 60 100\n");
    return text;
}

void read_and_build_full_block(benchmark::State& state)
{
    std::string text = full_block_text();
    clap_param_info_t info{};
    info.max_value = 1.0;
    harness::EventList events;
    for (auto _ : state)
    {
        // Opened anew for each pass so that reading starts at the top of the text; opening and
        // closing are thus part of the time measured.
        std::FILE* input = fmemopen(text.data(), text.size(), "r");
        harness::BlockHeader header;
        harness::read_block_header(input, header);
        // append does not check for room, so each pass of 1024 events has to start from an empty
        // list.
        events.clear();
        harness::EventRecord record;
        for (unsigned index = 0; index < header.event_count && harness::read_event_record(input, record); ++index)
        {
            if (record.kind == harness::event_kind_parameter)
                harness::build_parameter_event(events.append(), record, info);
            else
                harness::build_midi_note_event(events.append(), record);
        }
        benchmark::DoNotOptimize(events.size());
        std::fclose(input);
    }
    // Counts events rather than blocks, so the report shows events per second.
    state.SetItemsProcessed(state.iterations() * harness::MAX_BLOCK_EVENTS);
}
BENCHMARK(read_and_build_full_block);
}  // namespace
