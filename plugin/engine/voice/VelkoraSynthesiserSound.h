#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velkora
{
// The one sound: every note on every channel.
class VelkoraSynthesiserSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote(int midi_note_number) override;
    bool appliesToChannel(int midi_channel) override;
};
}  // namespace velkora
