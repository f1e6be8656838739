#pragma once

#include <cstdio>

namespace harness
{
struct BlockHeader
{
    unsigned frames = 0;
    double tempo = 0.0;
    double position_beats = 0.0;
    unsigned playing = 0;
    unsigned reset = 0;
    unsigned event_count = 0;
};

struct EventRecord
{
    unsigned time = 0;
    unsigned kind = 0;
    unsigned target = 0;
    double value = 0.0;
};

enum EventKind : unsigned
{
    event_kind_note_off = 0,
    event_kind_note_on = 1,
    event_kind_parameter = 2,
};

constexpr unsigned MAX_BLOCK_FRAMES = 8192;
constexpr unsigned MAX_BLOCK_EVENTS = 1024;

// Both readers consume whitespace-separated fields; line breaks mean nothing.
// They answer false when the fields do not all read (end of input included).
bool read_block_header(std::FILE* input, BlockHeader& header);
bool read_event_record(std::FILE* input, EventRecord& record);

bool header_is_in_range(const BlockHeader& header);
}  // namespace harness
