/*
 * Parses block headers and event records from text and checks a header's limits; the two readers
 * test only that each field parses, not its range.
 */
#include "input_reader.h"

namespace harness
{
bool read_block_header(std::FILE* input, BlockHeader& header)
{
    return std::fscanf(input, "%u %lf %lf %u %u %u", &header.frames, &header.tempo,
                       &header.position_beats, &header.playing, &header.reset,
                       &header.event_count)
           == 6;
}

bool read_event_record(std::FILE* input, EventRecord& record)
{
    return std::fscanf(input, "%u %u %u %lf", &record.time, &record.kind, &record.target,
                       &record.value)
           == 4;
}

bool header_is_in_range(const BlockHeader& header)
{
    // A block without events is accepted, one without frames is not.
    return header.frames >= 1 && header.frames <= MAX_BLOCK_FRAMES
           && header.event_count <= MAX_BLOCK_EVENTS;
}
}  // namespace harness
