#pragma once

#include "common/OutputMeterFeed.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velkora
{
class ScopeBuffers;

// What the voice needs from the audio processor, which implements it; the
// output stage feeds the processor's level meter.
class VoiceHost : public OutputMeterFeed
{
public:
    virtual ~VoiceHost() = default;

    // The processor's copy of the host transport for the current block.
    virtual const juce::AudioPlayHead::CurrentPositionInfo& get_play_position() const = 0;
    // While the editor shows the oscilloscope the voice never falls silent.
    virtual bool is_oscilloscope_open() const = 0;
    // The oscilloscope's tracks for the block being rendered, or null: no
    // scope, or the editor is making or deleting it. Valid until the block ends.
    virtual ScopeBuffers* get_scope_buffers() const { return nullptr; }
};
}  // namespace velkora
