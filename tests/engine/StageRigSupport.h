#pragma once

// What the stage rigs share: hand-written input into an engine buffer and
// every smoothed parameter settled on its plain value for a block.

#include "common/EngineBuffers.h"

#include "data/VelkoraSynthData.h"
#include "parameters/SmoothManager.h"
#include "parameters/SmoothedParameter.h"

#include <functional>

namespace velkora::test
{
// Writes count samples of source(channel, position + i) into the first channels of a buffer.
inline void fill_channels(EngineBuffers& buffers, EngineBuffers::Buffer buffer, int channels, long position, int count,
                          const std::function<float(int, long)>& source)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        float* out = buffers.write(buffer, channel);
        for (int i = 0; i < count; ++i)
            out[i] = source(channel, position + i);
    }
}

inline void smooth_to_plain_values(VelkoraSynthData& synth_data, int count)
{
    for (SmoothedParameter* smoothed : synth_data.get_smooth_manager()->get_smoothed_parameters())
        smoothed->smooth_value(0.0f, count);
}
}  // namespace velkora::test
