#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velkora
{
// The per-block float buffers the engine stages hand to each other. Stages
// write from sample 0 for the stretch they render. Sized by the processor's
// prepare step, never in the block path.
class EngineBuffers
{
public:
    enum Buffer
    {
        EQ_BAND_LEVELS = 0,
        EQ_BAND_OUTPUTS,
        LFO_OUTPUTS,
        MFO_OUTPUTS,
        FILTER_STAGE_OUTPUTS,
        FILTER_MIX,
        OSCILLATOR_OUTPUTS,
        MASTER_SYNC,
        SPARE_0,
        FM_SIGNAL,
        AMP_ENVELOPE,
        SPARE_1,
        LANE_INPUTS,
        LANE_LEVELS,
        LANE_OUTPUTS,
        FILTER_ENVELOPE_OUTPUTS,
        SPARE_2,
        RIGHT_SCRATCH,
        VELOCITY,
        BUFFER_COUNT
    };

    static constexpr std::array<int, BUFFER_COUNT> CHANNEL_COUNTS{7, 7, 3, 4, 6, 2, 3, 1, 1, 1,
                                                                  1, 1, 9, 9, 9, 3, 1, 1, 1};
    static constexpr int INITIAL_BLOCK_SIZE = 1;

    explicit EngineBuffers(int block_size = INITIAL_BLOCK_SIZE);

    // Re-sizes every buffer and clears it; sizes below one sample become one.
    void set_block_size(int size);
    int get_block_size() const { return block_size; }

    static int channel_count(Buffer buffer) { return CHANNEL_COUNTS[static_cast<std::size_t>(buffer)]; }

    juce::AudioBuffer<float>& get(Buffer buffer) { return buffers[static_cast<std::size_t>(buffer)]; }
    const juce::AudioBuffer<float>& get(Buffer buffer) const { return buffers[static_cast<std::size_t>(buffer)]; }
    // Taking a write pointer marks the buffer as not clear.
    float* write(Buffer buffer, int channel) { return get(buffer).getWritePointer(channel); }
    const float* read(Buffer buffer, int channel) const { return get(buffer).getReadPointer(channel); }

private:
    std::array<juce::AudioBuffer<float>, BUFFER_COUNT> buffers;
    int block_size = 0;
};
}  // namespace velkora
