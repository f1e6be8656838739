#pragma once

#include "filters/AnalogFilter.h"

#include "parameters/RuntimeNotifyer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace velkora
{
class EngineBuffers;
class EQData;
class VelkoraSynthData;

// One channel of the EQ: splits the signal into seven bands (ladder low pass
// at each upper edge, Butterworth high pass at each lower edge), scales each
// by its level, sums them back with band 0 inverted and blends, drives and
// clips the result. Band levels come from the engine buffers.
class EQProcessor : public RuntimeListener
{
public:
    static constexpr int BAND_COUNT = 7;
    // Lower edges of the bands in Hz; each band's upper edge is the next band's
    // lower edge, the last band's is half the sample rate.
    static constexpr std::array<float, BAND_COUNT> LOWER_EDGES_HZ{20.6f,   82.41f,  164.81f, 329.63f,
                                                                  659.25f, 1318.51f, 2637.02f};

    EQProcessor(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EQData& data, EngineBuffers& buffers);

    void on_runtime_changed() override;

    // Processes count samples of channel in place.
    void process(float* channel, int count);
    // Clears every band's ladder and biquad state.
    void clear_state();

    float get_upper_edge(int band) const { return upper_edges[static_cast<std::size_t>(band)]; }
    float get_lower_edge(int band) const { return lower_edges[static_cast<std::size_t>(band)]; }

private:
    void set_up_bands();

    VelkoraSynthData& synth_data;
    EQData& data;
    EngineBuffers& buffers;
    std::array<float, BAND_COUNT> upper_edges{};
    std::array<float, BAND_COUNT> lower_edges{};
    std::array<std::unique_ptr<AnalogFilter>, BAND_COUNT> low_passes;
    std::array<juce::IIRFilter, BAND_COUNT> high_passes;
};
}  // namespace velkora
