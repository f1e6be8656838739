#pragma once

#include "input_reader.h"

#include <events.h>
#include <ext/params.h>

#include <cstdint>
#include <vector>

namespace harness
{
// One slot fits any event the harness builds, so the list is a flat array.
union EventSlot
{
    clap_event_header_t header;
    clap_event_param_value_t param_value;
    clap_event_note_t note;
    clap_event_midi_t midi;
};

// The block's input events; storage is reserved once and reused every block.
class EventList
{
public:
    EventList();

    void clear() { count = 0; }
    EventSlot& append();
    std::uint32_t size() const { return count; }
    const clap_input_events_t* input_events() const { return &input; }

private:
    static std::uint32_t size_of(const clap_input_events_t* list);
    static const clap_event_header_t* get(const clap_input_events_t* list, std::uint32_t index);

    std::vector<EventSlot> slots;
    std::uint32_t count = 0;
    clap_input_events_t input;
};

// Clamps to 0..1 and maps onto the parameter's range; stepped parameters round
// halves away from zero.
double map_parameter_value(const clap_param_info_t& info, double normalised);

// Low eight bits of the value truncated toward zero, as two's complement would give.
std::uint8_t midi_data_byte(double value);

void build_parameter_event(EventSlot& slot, const EventRecord& record, const clap_param_info_t& info);
void build_midi_note_event(EventSlot& slot, const EventRecord& record);
void build_clap_note_event(EventSlot& slot, const EventRecord& record);

clap_event_transport_t build_transport(const BlockHeader& header);
}  // namespace harness
