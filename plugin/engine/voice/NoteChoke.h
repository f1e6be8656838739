#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

namespace velkora
{
// A choke (end a note at once, without its release) has no MIDI message of its
// own, so it travels in the block's MIDI buffer as a short sysex message of
// ours: in order with the notes, and short enough that neither the message nor
// the buffer allocates.
struct NoteChoke
{
    // -1 matches every key; channel is 1 to 16, or -1 for every channel.
    int key = -1;
    int channel = -1;

    static constexpr juce::uint8 NON_COMMERCIAL_ID = 0x7D;
    static constexpr juce::uint8 TAG_FIRST = 'V';
    static constexpr juce::uint8 TAG_SECOND = 'C';
    static constexpr juce::uint8 ANY = 0x7F;
    static constexpr int HIGHEST_KEY = 127;
    static constexpr int CHANNEL_COUNT = 16;
    // Payload: id, tag, key flag, key, channel; with the framing bytes it
    // still fits a message's inline storage.
    static constexpr int PAYLOAD_SIZE = 6;

    static constexpr int MESSAGE_SIZE = PAYLOAD_SIZE + 2;
    static constexpr juce::uint8 SYSEX_START = 0xF0;
    static constexpr juce::uint8 SYSEX_END = 0xF7;

    // The whole sysex message; added to a MidiBuffer as raw bytes, it never allocates.
    std::array<juce::uint8, MESSAGE_SIZE> to_bytes() const
    {
        const bool any_key = key < 0 || key > HIGHEST_KEY;
        const bool any_channel = channel < 1 || channel > CHANNEL_COUNT;
        return {SYSEX_START,
                NON_COMMERCIAL_ID,
                TAG_FIRST,
                TAG_SECOND,
                static_cast<juce::uint8>(any_key ? ANY : 0),
                static_cast<juce::uint8>(any_key ? 0 : key),
                static_cast<juce::uint8>(any_channel ? ANY : channel),
                SYSEX_END};
    }

    static std::optional<NoteChoke> from_message(const juce::MidiMessage& message)
    {
        if (!message.isSysEx() || message.getSysExDataSize() != PAYLOAD_SIZE)
            return std::nullopt;
        const juce::uint8* data = message.getSysExData();
        if (data[0] != NON_COMMERCIAL_ID || data[1] != TAG_FIRST || data[2] != TAG_SECOND)
            return std::nullopt;
        NoteChoke choke;
        choke.key = data[3] == ANY ? -1 : data[4];
        choke.channel = data[5] == ANY ? -1 : data[5];
        return choke;
    }
};
}  // namespace velkora
