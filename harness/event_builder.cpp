/*
 * Turns parsed protocol records into the CLAP structures a plug-in reads during a block. Each
 * event builder fills a slot obtained from EventList::append, and the plug-in reads the slots back
 * through the list's size and get callbacks. Numbers from the text are clamped, wrapped or
 * saturated on the way, depending on the field. The transport is built separately, from the block
 * header alone.
 */
#include "event_builder.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace harness
{
namespace
{
constexpr std::uint8_t MIDI_NOTE_OFF_STATUS = 0x80;  // channel 1
constexpr std::uint8_t MIDI_NOTE_ON_STATUS = 0x90;   // channel 1
constexpr double MIDI_VELOCITY_SCALE = 127.0;
constexpr double BEATS_PER_BAR = 4.0;
constexpr std::uint16_t TIME_SIGNATURE_NUMERATOR = 4;
constexpr std::uint16_t TIME_SIGNATURE_DENOMINATOR = 4;

// Input text may hold "nan", "inf" or huge numbers; conversions saturate
// instead of being undefined.
template <typename Int>
Int saturate(double value)
{
    // Has to come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    // Works for signed types only, as an unsigned one would give 0. For 16 bits it is 32768, so
    // 32767.5 still passes and truncates to 32767. The 64-bit maximum has no exact double, hence
    // the test against the value just past it.
    constexpr double past_highest = -lowest;  // 2^(bits-1), exactly representable
    if (value < lowest)
        return std::numeric_limits<Int>::min();
    if (value >= past_highest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

clap_event_header_t make_header(std::uint32_t size, std::uint16_t type, std::uint32_t time)
{
    clap_event_header_t header{};
    header.size = size;
    header.time = time;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
    return header;
}
}  // namespace

EventList::EventList()
    : slots(MAX_BLOCK_EVENTS)
{
    // The callbacks find the list through this address, so the object must stay where it is while
    // its input is in use.
    input.ctx = this;
    input.size = &EventList::size_of;
    input.get = &EventList::get;
}

// No bounds check: at most MAX_BLOCK_EVENTS appends may follow a clear. Slots are reused, so the
// memory is zeroed to leave nothing of an earlier event.
EventSlot& EventList::append()
{
    EventSlot& slot = slots[count++];
    std::memset(&slot, 0, sizeof(slot));
    return slot;
}

std::uint32_t EventList::size_of(const clap_input_events_t* list)
{
    return static_cast<const EventList*>(list->ctx)->count;
}

const clap_event_header_t* EventList::get(const clap_input_events_t* list, std::uint32_t index)
{
    const auto* self = static_cast<const EventList*>(list->ctx);
    if (index >= self->count)
        return nullptr;
    return &self->slots[index].header;
}

double map_parameter_value(const clap_param_info_t& info, double normalised)
{
    // Written so that NaN also lands on 0.
    const double clamped = normalised >= 0.0 ? (normalised > 1.0 ? 1.0 : normalised) : 0.0;
    const double value = info.min_value + (info.max_value - info.min_value) * clamped;
    return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round(value) : value;
}

// Wraps to the low eight bits instead of clamping: 300 becomes 44. fmod keeps the sign, so -1
// needs the added 256 to become 255.
std::uint8_t midi_data_byte(double value)
{
    if (!std::isfinite(value))
        return 0;
    double low_bits = std::fmod(std::trunc(value), 256.0);
    if (low_bits < 0.0)
        low_bits += 256.0;
    return static_cast<std::uint8_t>(low_bits);
}

void build_parameter_event(EventSlot& slot, const EventRecord& record, const clap_param_info_t& info)
{
    auto& event = slot.param_value;
    event.header = make_header(sizeof(clap_event_param_value_t), CLAP_EVENT_PARAM_VALUE, record.time);
    event.param_id = record.target;
    event.cookie = info.cookie;
    // -1 is CLAP's wildcard: the change applies to the whole parameter, not to one note, port,
    // channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = map_parameter_value(info, record.value);
}

void build_midi_note_event(EventSlot& slot, const EventRecord& record)
{
    auto& event = slot.midi;
    event.header = make_header(sizeof(clap_event_midi_t), CLAP_EVENT_MIDI, record.time);
    event.port_index = 0;
    // Any kind other than note-off becomes a note-on, so callers must sort out parameter records
    // first.
    event.data[0] = record.kind == event_kind_note_off ? MIDI_NOTE_OFF_STATUS : MIDI_NOTE_ON_STATUS;
    event.data[1] = static_cast<std::uint8_t>(record.target & 0xffu);
    event.data[2] = midi_data_byte(record.value);
}

void build_clap_note_event(EventSlot& slot, const EventRecord& record)
{
    auto& event = slot.note;
    const std::uint16_t type = record.kind == event_kind_note_off ? CLAP_EVENT_NOTE_OFF : CLAP_EVENT_NOTE_ON;
    event.header = make_header(sizeof(clap_event_note_t), type, record.time);
    event.note_id = -1;
    event.port_index = 0;
    event.channel = 0;
    // Saturates where the MIDI form wraps: 40000 becomes 32767.
    event.key = saturate<std::int16_t>(static_cast<double>(record.target));
    // Velocity 100 becomes about 0.787. There is no clamp, so 254 gives 2.0.
    event.velocity = std::isnan(record.value) ? 0.0 : record.value / MIDI_VELOCITY_SCALE;
}

clap_event_transport_t build_transport(const BlockHeader& header)
{
    clap_event_transport_t transport{};
    transport.header = make_header(sizeof(clap_event_transport_t), CLAP_EVENT_TRANSPORT, 0);
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                      | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (header.playing != 0)
        transport.flags |= CLAP_TRANSPORT_IS_PLAYING;

    constexpr double beat_factor = static_cast<double>(CLAP_BEATTIME_FACTOR);
    // CLAP holds beats as fixed-point integers, hence the scaling and rounding.
    transport.song_pos_beats = saturate<std::int64_t>(std::round(header.position_beats * beat_factor));
    transport.tempo = header.tempo;
    // Position 9.5 is in bar 2, which starts at beat 8. floor keeps positions before zero right:
    // -0.5 is in bar -1, starting at -4.
    transport.bar_number = saturate<std::int32_t>(std::floor(header.position_beats / BEATS_PER_BAR));
    transport.bar_start = saturate<std::int64_t>(transport.bar_number * BEATS_PER_BAR * beat_factor);
    transport.tsig_num = TIME_SIGNATURE_NUMERATOR;
    transport.tsig_denom = TIME_SIGNATURE_DENOMINATOR;
    return transport;
}
}  // namespace harness
