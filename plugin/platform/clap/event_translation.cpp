/*
 * Translates between CLAP events and JUCE's MIDI and transport types. On the way in, add_to_midi
 * turns one event at a time into MIDI in the block's buffer, and position_from_transport builds
 * the play head position. On the way out, push_midi_output walks the processor's buffer and offers
 * its messages to the host. Both MIDI directions pass their times through time_in_block, so no
 * event lands outside the block. Nothing is remembered between calls.
 */
#include "event_translation.h"

#include <algorithm>
#include <cmath>

namespace velkora::clap_wrapper
{
namespace
{
constexpr long HIGHEST_MIDI_VALUE = 127;
constexpr int HIGHEST_KEY = 127;
constexpr int MIDI_CHANNEL_COUNT = 16;
constexpr int ALL_NOTES_OFF_CONTROLLER = 123;
constexpr std::uint8_t FIRST_STATUS_BYTE = 0x80;
constexpr int LARGEST_SHORT_MESSAGE = 3;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double BEAT_TIME_FACTOR = static_cast<double>(CLAP_BEATTIME_FACTOR);
constexpr double SECONDS_TIME_FACTOR = static_cast<double>(CLAP_SECTIME_FACTOR);

juce::uint8 velocity_byte(double velocity)
{
    // Rounds to the nearest step: 0.5 gives 63.5 and so 64. The clamp comes before the cast to a
    // byte, since a slightly negative velocity rounded to -1 would otherwise wrap to 255.
    const long scaled = std::lround(velocity * static_cast<double>(HIGHEST_MIDI_VALUE));
    return static_cast<juce::uint8>(std::clamp(scaled, 0L, HIGHEST_MIDI_VALUE));
}

// CLAP channels count from 0 and may be -1 (any); MIDI channels count from 1.
int midi_channel(std::int16_t channel)
{
    // Channel 15 becomes 16. A channel of -1 is clamped to 0 and so becomes MIDI channel 1,
    // because a MIDI message has to name one channel.
    return std::clamp<int>(channel, 0, MIDI_CHANNEL_COUNT - 1) + 1;
}

void add_note_off(const clap_event_note_t& note, int time, juce::MidiBuffer& midi)
{
    if (note.key >= 0 && note.key <= HIGHEST_KEY)
    {
        midi.addEvent(juce::MidiMessage::noteOff(midi_channel(note.channel), note.key, velocity_byte(note.velocity)), time);
        return;
    }
    // A key of -1 ends every note of the channel, or of all channels for channel -1.
    const int first = note.channel < 0 ? 1 : midi_channel(note.channel);
    // CLAP channel 3 gives first = last = 4 and one message; channel -1 gives 1 to 16 and sixteen
    // messages.
    const int last = note.channel < 0 ? MIDI_CHANNEL_COUNT : first;
    for (int channel = first; channel <= last; ++channel)
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, ALL_NOTES_OFF_CONTROLLER, 0), time);
}
}  // namespace

int time_in_block(std::uint32_t time, std::uint32_t frames)
{
    // In a block of 512 frames a time of 600 becomes 511. The subtraction is unsigned, so a frame
    // count of 0 would wrap and remove the limit; callers rule it out first.
    return static_cast<int>(std::min(time, frames - 1));
}

int midi_channel_or_any(std::int16_t channel)
{
    // The sign is tested first because midi_channel would turn -1 into channel 1.
    return channel < 0 ? -1 : midi_channel(channel);
}

void add_to_midi(const clap_event_header_t& event, std::uint32_t frames, juce::MidiBuffer& midi)
{
    // Type numbers have their known meaning only in the core event space; another space may use
    // the same number for a different struct.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || frames == 0)
        return;
    const int time = time_in_block(event.time, frames);
    switch (event.type)
    {
    case CLAP_EVENT_NOTE_ON:
    {
        // The header is the first member of each CLAP event struct, so once the type is known the
        // reference can be cast to the full event.
        const auto& note = reinterpret_cast<const clap_event_note_t&>(event);
        if (note.key < 0 || note.key > HIGHEST_KEY)
            return;
        // A note-on with MIDI velocity 0 would read as a note-off.
        const auto velocity = std::max<juce::uint8>(velocity_byte(note.velocity), 1);
        midi.addEvent(juce::MidiMessage::noteOn(midi_channel(note.channel), note.key, velocity), time);
        return;
    }
    case CLAP_EVENT_NOTE_OFF:
    // MIDI has no choke message, so a choke ends the note as an ordinary note-off.
    case CLAP_EVENT_NOTE_CHOKE:
        add_note_off(reinterpret_cast<const clap_event_note_t&>(event), time, midi);
        return;
    case CLAP_EVENT_MIDI:
    {
        // CLAP carries three bytes whatever the message. JUCE works out the real length from the
        // status byte, so a two-byte program change is stored without its spare byte.
        const auto& message = reinterpret_cast<const clap_event_midi_t&>(event);
        // Running status needs state across events, which CLAP does not promise.
        if (message.data[0] >= FIRST_STATUS_BYTE)
            midi.addEvent(message.data, LARGEST_SHORT_MESSAGE, time);
        return;
    }
    case CLAP_EVENT_MIDI_SYSEX:
    {
        const auto& sysex = reinterpret_cast<const clap_event_midi_sysex_t&>(event);
        if (sysex.buffer != nullptr && sysex.size > 0)
            midi.addEvent(sysex.buffer, static_cast<int>(sysex.size), time);
        return;
    }
    default:
        return;
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> position_from_transport(const clap_event_transport_t* transport,
                                                                          double sample_rate)
{
    if (transport == nullptr)
        return juce::nullopt;

    // Values the host does not flag stay unset, so the processor can tell an unknown tempo from a
    // real one.
    juce::AudioPlayHead::PositionInfo position;
    const auto flags = transport->flags;
    const bool has_tempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;
    const bool has_beats = (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
    const bool is_looping = (flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0;

    if (has_tempo)
        position.setBpm(transport->tempo);
    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        position.setTimeSignature(juce::AudioPlayHead::TimeSignature{transport->tsig_num, transport->tsig_denom});

    // CLAP stores beats as fixed-point integers scaled by CLAP_BEATTIME_FACTOR; dividing gives
    // quarter notes, the unit of JUCE's PPQ positions.
    const double beats = static_cast<double>(transport->song_pos_beats) / BEAT_TIME_FACTOR;
    if (has_beats)
    {
        position.setPpqPosition(beats);
        position.setPpqPositionOfLastBarStart(static_cast<double>(transport->bar_start) / BEAT_TIME_FACTOR);
        position.setBarCount(transport->bar_number);
        if (is_looping)
            position.setLoopPoints(juce::AudioPlayHead::LoopPoints{
                static_cast<double>(transport->loop_start_beats) / BEAT_TIME_FACTOR,
                static_cast<double>(transport->loop_end_beats) / BEAT_TIME_FACTOR});
    }

    // The host's own seconds win. Otherwise they follow from the beats as if the current tempo had
    // held since the start: 8 beats at 120 BPM give 4 seconds, or 192000 samples at 48 kHz.
    // Without either source both time fields stay unset.
    juce::Optional<double> seconds;
    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        seconds = static_cast<double>(transport->song_pos_seconds) / SECONDS_TIME_FACTOR;
    else if (has_beats && has_tempo && transport->tempo > 0.0)
        seconds = beats * SECONDS_PER_MINUTE / transport->tempo;
    if (seconds.hasValue())
    {
        position.setTimeInSeconds(*seconds);
        position.setTimeInSamples(static_cast<juce::int64>(std::llround(*seconds * sample_rate)));
    }

    position.setIsPlaying((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    position.setIsRecording((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    position.setIsLooping(is_looping);
    return position;
}

void push_midi_output(const juce::MidiBuffer& midi, std::uint32_t frames, const clap_output_events_t& out)
{
    if (frames == 0)
        return;
    for (const auto metadata : midi)
    {
        if (metadata.numBytes <= 0)
            continue;
        // Negative positions are raised to 0 before the cast; as unsigned, -1 would be a huge time
        // and end up on the last sample.
        const auto position = static_cast<std::uint32_t>(std::max(metadata.samplePosition, 0));
        const auto time = static_cast<std::uint32_t>(time_in_block(position, frames));
        if (metadata.numBytes <= LARGEST_SHORT_MESSAGE)
        {
            // Zeroed first, so the unused bytes of a one- or two-byte message are 0.
            clap_event_midi_t event{};
            event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            event.port_index = 0;
            std::copy_n(metadata.data, metadata.numBytes, event.data);
            out.try_push(&out, &event.header);
        }
        else
        {
            clap_event_midi_sysex_t event{};
            event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
            event.port_index = 0;
            // The event borrows these bytes from midi, which must not change while the host reads
            // them.
            event.buffer = metadata.data;
            event.size = static_cast<std::uint32_t>(metadata.numBytes);
            out.try_push(&out, &event.header);
        }
    }
}
}  // namespace velkora::clap_wrapper
