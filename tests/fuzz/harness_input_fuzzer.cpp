// Bytes as the harness's standard input in render mode: the block and event
// readers and the event builders, run as the render loop runs them, without a
// plug-in. Parameter events are built against a few realistic descriptions.

#include "event_builder.h"
#include "input_reader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace harness;

// Ends the process through abort, which the fuzzer records as a crash together with the input that
// caused it. The message is printed first because nothing runs afterwards.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// The flags that every block's transport must carry. check_transport adds only the playing flag
// and compares for equality, so one flag more or less from build_transport fails the check.
constexpr std::uint32_t BASE_TRANSPORT_FLAGS =
    CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
// Status bytes with a channel nibble of zero. check_note_events compares the whole byte, so a note
// on any channel but the first fails.
constexpr std::uint8_t NOTE_OFF_STATUS = 0x80;
constexpr std::uint8_t NOTE_ON_STATUS = 0x90;

// The braces zero all fields that are not set here, such as the id. The range and the stepped flag
// are what the checks look at.
clap_param_info_t parameter(double min, double max, bool stepped)
{
    clap_param_info_t info{};
    info.min_value = min;
    info.max_value = max;
    info.flags = stepped ? CLAP_PARAM_IS_STEPPED : 0;
    return info;
}

// Ranges of the kinds a plug-in lists: unit, wide, negative, stepped.
const std::array<clap_param_info_t, 5> PARAMETERS = {
    parameter(0.0, 1.0, false), parameter(20.0, 20000.0, false), parameter(-1.0, 1.0, false),
    parameter(0.0, 3.0, true), parameter(-48.0, 48.0, true),
};

// Whatever value the record carries, the built event must land within the range in info, while its
// time and parameter id must pass through unchanged.
void check_parameter_event(const EventSlot& slot, const EventRecord& record, const clap_param_info_t& info)
{
    const auto& event = slot.param_value;
    check(event.header.type == CLAP_EVENT_PARAM_VALUE && event.header.size == sizeof(clap_event_param_value_t),
          "parameter event header");
    check(event.header.time == record.time && event.param_id == record.target, "parameter event fields");
    check(std::isfinite(event.value) && event.value >= info.min_value && event.value <= info.max_value,
          "parameter value outside its range");
    // With the range 0 to 3, a value of 2.0 passes and 2.4 fails, although both lie in range.
    if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
        check(event.value == std::round(event.value), "stepped parameter value not whole");
}

// Checks the MIDI form and the CLAP form of one record side by side.
void check_note_events(const EventSlot& midi, const EventSlot& note, const EventRecord& record)
{
    // Every kind but note off counts as note on here, so parameter records must not reach this
    // function; render handles them before.
    const std::uint8_t status = record.kind == event_kind_note_off ? NOTE_OFF_STATUS : NOTE_ON_STATUS;
    check(midi.midi.header.type == CLAP_EVENT_MIDI && midi.midi.data[0] == status, "MIDI note status");
    // Only the low byte of the target is the expected key: 60 stays 60, and 300 would be 44.
    check(midi.midi.data[1] == (record.target & 0xffu), "MIDI note key");
    const std::uint16_t type = record.kind == event_kind_note_off ? CLAP_EVENT_NOTE_OFF : CLAP_EVENT_NOTE_ON;
    check(note.note.header.type == type && note.note.header.size == sizeof(clap_event_note_t), "note event header");
    check(!std::isnan(note.note.velocity), "note velocity is NaN");
}

void check_transport(const clap_event_transport_t& transport, const BlockHeader& header)
{
    const std::uint32_t flags = BASE_TRANSPORT_FLAGS | (header.playing != 0 ? CLAP_TRANSPORT_IS_PLAYING : 0);
    check(transport.flags == flags, "transport flags");
    check(transport.tsig_num == 4 && transport.tsig_denom == 4, "time signature");
    // Where the position is an ordinary number, the bar is exact.
    constexpr double beats_per_bar = 4.0;
    // The limit keeps the casts below defined: at most 250000 bars fit easily in 32 bits, while
    // converting infinity, NaN or a huge double to an integer is undefined behaviour.
    if (std::isfinite(header.position_beats) && std::fabs(header.position_beats) < 1.0e6)
    {
        check(transport.bar_number == static_cast<std::int32_t>(std::floor(header.position_beats / beats_per_bar)),
              "bar number");
        check(transport.bar_start
                  == static_cast<std::int64_t>(transport.bar_number) * 4 * static_cast<std::int64_t>(CLAP_BEATTIME_FACTOR),
              "bar start");
    }
}

// Reads blocks until no further header can be read. The first header out of range or bad event
// ends the whole input, since what follows it can no longer be trusted to line up with a record.
void render(std::FILE* input)
{
    // Kept between blocks and between inputs. An input that returns halfway through a block leaves
    // its events here, so the clear before each block is needed for the count check to hold.
    static EventList events;
    BlockHeader header;
    while (read_block_header(input, header))
    {
        if (!header_is_in_range(header))
            return;
        // Repeats the limits by hand instead of relying on header_is_in_range, so that a mistake
        // in that function shows up here.
        check(header.frames >= 1 && header.frames <= MAX_BLOCK_FRAMES && header.event_count <= MAX_BLOCK_EVENTS,
              "a header out of range was accepted");
        events.clear();
        for (unsigned index = 0; index < header.event_count; ++index)
        {
            EventRecord record;
            // The time is looked at only after a successful read. Times count from the start of
            // the block, so 16 frames allow 0 to 15.
            if (!read_event_record(input, record) || record.time >= header.frames)
                return;
            EventSlot& slot = events.append();
            if (record.kind == event_kind_parameter)
            {
                // The remainder maps any target onto one of the five descriptions: target 7 picks
                // index 2, the range -1 to 1. The event itself must still carry 7 as its parameter
                // id.
                const clap_param_info_t& info = PARAMETERS[record.target % PARAMETERS.size()];
                build_parameter_event(slot, record, info);
                check_parameter_event(slot, record, info);
                continue;
            }
            // Lives outside the list: each record is built in both note forms, but only the MIDI
            // one takes a list slot, which keeps the list at one event per record.
            EventSlot note;
            build_midi_note_event(slot, record);
            build_clap_note_event(note, record);
            check_note_events(slot, note, record);
        }
        const clap_input_events_t* list = events.input_events();
        check(list->size(list) == header.event_count, "event count");
        // Valid indexes end at the count minus one, so the count itself is the first index that
        // must answer null.
        check(list->get(list, header.event_count) == nullptr, "an event past the end");
        for (std::uint32_t index = 0; index < list->size(list); ++index)
            check(list->get(list, index) != nullptr && list->get(list, index)->space_id == CLAP_CORE_EVENT_SPACE_ID,
                  "event list entry");
        check_transport(build_transport(header), header);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // fmemopen refuses an empty buffer; the harness reads a copy as its standard input.
    std::string text(reinterpret_cast<const char*>(bytes), size);
    text.push_back('\n');
    // The stream reads straight from the string's buffer, so the string must stay alive and
    // unchanged until the stream is closed.
    std::FILE* input = ::fmemopen(text.data(), text.size(), "r");
    if (input == nullptr)
        fail("fmemopen");
    // Returns normally on malformed input too, so the stream is closed for each input and a long
    // run does not pile up open streams.
    render(input);
    std::fclose(input);
    return 0;
}
