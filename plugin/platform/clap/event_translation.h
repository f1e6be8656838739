#pragma once

#include <events.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace velkora::clap_wrapper
{
// One incoming note, MIDI or sysex event into the block's MIDI buffer at its
// sample time (kept inside the block); every other event is left alone.
void add_to_midi(const clap_event_header_t& event, std::uint32_t frames, juce::MidiBuffer& midi);

// An event's sample time, kept inside a block of frames (frames > 0).
int time_in_block(std::uint32_t time, std::uint32_t frames);
// A CLAP channel (0 to 15) as a MIDI channel (1 to 16); -1 (any) stays -1.
int midi_channel_or_any(std::int16_t channel);

// The host's transport as the processor sees it; no transport, no position.
juce::Optional<juce::AudioPlayHead::PositionInfo> position_from_transport(const clap_event_transport_t* transport,
                                                                          double sample_rate);

// The processor's MIDI output as MIDI and sysex events on note port 0.
void push_midi_output(const juce::MidiBuffer& midi, std::uint32_t frames, const clap_output_events_t& out);

// The host sees the transport through this; the wrapper refreshes it before every block.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    void update(const clap_event_transport_t* transport, double sample_rate)
    {
        position = position_from_transport(transport, sample_rate);
    }

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    juce::Optional<PositionInfo> position;
};
}  // namespace velkora::clap_wrapper
