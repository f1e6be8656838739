/*
 * Checks the harness's parsing and event-building functions directly, without starting a process.
 * The tests build records and headers by hand, or read them from text through an in-memory stream,
 * and compare the resulting CLAP structures field by field. Out-of-range numbers and random bytes
 * get as much attention as ordinary input, because the script comes from outside the harness.
 */
#include "event_builder.h"
#include "input_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace harness
{
namespace
{
// Everything but range and flags stays zero, as the mapping tests vary nothing else.
clap_param_info_t parameter(double min, double max, bool stepped)
{
    clap_param_info_t info{};
    info.min_value = min;
    info.max_value = max;
    info.flags = stepped ? CLAP_PARAM_IS_STEPPED : 0;
    return info;
}

TEST(ParameterMapping, ClampsMapsAndRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double min, max;
        bool stepped;
        double normalised, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The range -5..5 at 0.25 gives -2.5, which rounds to -3, and at 0.75 gives 2.5, which rounds
    // to 3. In 0..3, 0.49 gives 1.47 and so 1. NaN falls to the minimum and infinity to the
    // maximum.
    const Case cases[] = {
        {0, 10, false, 1.5, 10},      {0, 10, false, -0.2, 0},   {0, 10, false, 0.25, 2.5},
        {0, 3, true, 0.5, 2},         {0, 3, true, 0.49, 1},     {-5, 5, true, 0.25, -3},
        {-5, 5, true, 0.75, 3},       {-1, 1, false, 0.5, 0},    {0, 10, false, nan, 0},
        {0, 10, false, std::numeric_limits<double>::infinity(), 10},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(map_parameter_value(parameter(c.min, c.max, c.stepped), c.normalised), c.expected)
            << c.min << ".." << c.max << " stepped " << c.stepped << " at " << c.normalised;
}

TEST(MidiNotes, DataBytesAreLowBitsOfTheTruncatedValue)
{
    EXPECT_EQ(midi_data_byte(127.0), 127);
    EXPECT_EQ(midi_data_byte(99.9), 99);
    // 300 is 0x12c and its low eight bits are 0x2c, or 44. All eight bits are kept, so -1 becomes
    // 255 and not 127.
    EXPECT_EQ(midi_data_byte(300.0), 44);
    EXPECT_EQ(midi_data_byte(-1.0), 255);
    EXPECT_EQ(midi_data_byte(1e300), 0);
    EXPECT_EQ(midi_data_byte(std::numeric_limits<double>::quiet_NaN()), 0);

    EventSlot slot;
    // The key 0x13c is cut to 0x3c by the same low-byte rule.
    build_midi_note_event(slot, EventRecord{5, 3, 0x13c, 127.0});  // kind 3 acts as note on
    EXPECT_EQ(slot.midi.header.type, CLAP_EVENT_MIDI);
    EXPECT_EQ(slot.midi.header.size, 24u);
    EXPECT_EQ(slot.midi.header.time, 5u);
    EXPECT_EQ(slot.midi.data[0], 0x90);
    EXPECT_EQ(slot.midi.data[1], 0x3c);
    EXPECT_EQ(slot.midi.data[2], 127);

    // Reuses the slot that held a MIDI event, so the builder has to set every field checked below.
    // Velocity is the value divided by 127, here 1.
    build_clap_note_event(slot, EventRecord{0, 0, 60, 127.0});
    EXPECT_EQ(slot.note.header.type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ(slot.note.header.size, 40u);
    EXPECT_DOUBLE_EQ(slot.note.velocity, 1.0);
    EXPECT_EQ(slot.note.note_id, -1);
}

TEST(Transport, BarsAndBeatsFollowThePosition)
{
    struct Case
    {
        double position;
        unsigned playing;
        std::int32_t bar_number;
        double bar_start_beats;
        std::uint32_t flags;
    };
    // A bar is four beats and its number is rounded down, not towards zero: -0.5 lies in bar -1,
    // which starts at beat -4. Playing adds 16 to the flags, 11 becoming 27, and any non-zero
    // value counts as playing, as the 7 shows.
    const Case cases[] = {
        {5.5, 1, 1, 4.0, 27},
        {-0.5, 0, -1, -4.0, 11},
        {0.0, 0, 0, 0.0, 11},
        {8.0, 7, 2, 8.0, 27},
    };
    // CLAP stores beat times as fixed-point integers, so expected positions are scaled by this
    // factor before comparing.
    constexpr double factor = static_cast<double>(CLAP_BEATTIME_FACTOR);
    for (const Case& c : cases)
    {
        BlockHeader header;
        header.tempo = 133.5;
        header.position_beats = c.position;
        header.playing = c.playing;
        const clap_event_transport_t transport = build_transport(header);
        EXPECT_EQ(transport.header.size, 104u);
        EXPECT_EQ(transport.header.type, CLAP_EVENT_TRANSPORT);
        EXPECT_EQ(transport.flags, c.flags);
        EXPECT_EQ(transport.song_pos_beats, static_cast<std::int64_t>(c.position * factor));
        EXPECT_EQ(transport.bar_number, c.bar_number);
        EXPECT_EQ(transport.bar_start, static_cast<std::int64_t>(c.bar_start_beats * factor));
        EXPECT_EQ(transport.tempo, 133.5);
        EXPECT_EQ(transport.tsig_num, 4);
        EXPECT_EQ(transport.tsig_denom, 4);
        EXPECT_EQ(transport.song_pos_seconds, 0);
    }
}

TEST(Transport, HostilePositionsSaturateInsteadOfOverflowing)
{
    // Converting a double outside the range of int64_t is undefined in C++, so the limit has to be
    // applied before the cast. Only the sign of the result is checked, and NaN must give 0.
    for (double position : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()})
    {
        BlockHeader header;
        header.position_beats = position;
        const clap_event_transport_t transport = build_transport(header);
        if (std::isnan(position))
            EXPECT_EQ(transport.song_pos_beats, 0);
        else
            EXPECT_EQ(transport.song_pos_beats > 0, position > 0);
    }
}

TEST(EventList, AnswersOnlyIndicesBelowItsSize)
{
    EventList list;
    build_clap_note_event(list.append(), EventRecord{0, 1, 60, 64});
    const clap_input_events_t* input = list.input_events();
    EXPECT_EQ(input->size(input), 1u);
    EXPECT_NE(input->get(input, 0), nullptr);
    EXPECT_EQ(input->get(input, 1), nullptr);
    // The pointer taken before clear is used again afterwards: it has to follow the list and not
    // show a snapshot of it.
    list.clear();
    EXPECT_EQ(input->size(input), 0u);
    EXPECT_EQ(input->get(input, 0), nullptr);
}

// The stream reads straight from the string's memory, so the string must outlive it, and the
// caller closes it. Read mode keeps the const_cast from leading to a write.
std::FILE* text_stream(const std::string& text)
{
    return fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

TEST(InputReader, FieldsAreWhitespaceSeparatedAcrossLines)
{
    // The header breaks after its second field and the second record after its first, so line ends
    // must count as plain blanks. The header order is frames, tempo, position, playing, reset,
    // event count.
    const std::string text = "256 120.5\n3.25 1\t0 2\n0 1 60 100\n255\n2 7 0.5";
    std::FILE* input = text_stream(text);
    BlockHeader header;
    ASSERT_TRUE(read_block_header(input, header));
    EXPECT_EQ(header.frames, 256u);
    EXPECT_DOUBLE_EQ(header.position_beats, 3.25);
    EXPECT_EQ(header.event_count, 2u);
    EventRecord record;
    ASSERT_TRUE(read_event_record(input, record));
    ASSERT_TRUE(read_event_record(input, record));
    EXPECT_EQ(record.time, 255u);
    EXPECT_EQ(record.kind, 2u);
    EXPECT_DOUBLE_EQ(record.value, 0.5);
    // At the end of the text a header read has to report failure.
    EXPECT_FALSE(read_block_header(input, header));
    std::fclose(input);
}

// Arbitrary bytes must only ever read or not read: no crash, no endless loop.
TEST(InputReader, SurvivesArbitraryBytes)
{
    std::mt19937 random(1234);
    const std::string alphabet = "0123456789 .-+eEnaifNA\n\t\r\x01\xff xX";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text(random() % 200, ' ');
        // About a quarter of the characters are arbitrary bytes. The rest come from characters
        // found in numbers, so that some fields parse and reading gets past the first one.
        for (char& c : text)
            c = (random() % 4 == 0) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        // fmemopen may refuse a buffer of size zero.
        if (text.empty())
            continue;
        std::FILE* input = text_stream(text);
        BlockHeader header;
        EventRecord record;
        int reads = 0;
        // A header needs six fields, so fewer than 200 characters cannot hold 1000 of them.
        // Reaching the cap means that reads succeed without consuming input. The event count may
        // be huge, hence at most eight records are tried per header.
        while (read_block_header(input, header) && reads++ < 1000)
            for (unsigned event = 0; event < std::min(header.event_count, 8u); ++event)
                if (!read_event_record(input, record))
                    break;
        EXPECT_LT(reads, 1000);
        std::fclose(input);
    }
}
}  // namespace
}  // namespace harness
