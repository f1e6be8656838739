#pragma once

#include "eq/EQChannelLanes.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>

namespace velkora
{
class EngineBuffers;
class EQData;
class VelkoraSynthData;

// One channel of the EQ: splits the signal into seven bands (ladder low pass
// at each upper edge, Butterworth high pass at each lower edge), scales each
// by its level, sums them back with band 0 inverted and blends, drives and
// clips the result. Band levels come from the engine buffers; the bands run
// side by side in EQChannelLanes, each block in 256-bit lanes
// (EQChannelWideLanes) where the processor has them.
class EQProcessor : public RuntimeListener
{
public:
    static constexpr int BAND_COUNT = EQChannelControls::BAND_COUNT;
    // Lower edges of the bands in Hz; each band's upper edge is the next band's
    // lower edge, the last band's is half the sample rate.
    static constexpr std::array<float, BAND_COUNT> LOWER_EDGES_HZ{20.6f,   82.41f,   164.81f, 329.63f,
                                                                  659.25f, 1318.51f, 2637.02f};

    EQProcessor(RuntimeNotifyer* notifyer, VelkoraSynthData& synth_data, EQData& data, EngineBuffers& buffers);

    void on_runtime_changed() override;

    // Processes count samples of channel in place.
    void process(float* channel, int count);
    // Two channels of one bank at once, each as its own process() would.
    static void process_pair(EQProcessor& left, float* left_channel, EQProcessor& right, float* right_channel,
                             int count);
    // Clears every band's ladder and biquad state.
    void clear_state();

    float get_upper_edge(int band) const { return upper_edges[static_cast<std::size_t>(band)]; }
    float get_lower_edge(int band) const { return lower_edges[static_cast<std::size_t>(band)]; }
    // How often a band's ladder cleared a non-finite state.
    int get_recoveries() const { return lanes.get_recoveries(); }

private:
    void set_up_bands();
    EQChannelControls controls() const;

    VelkoraSynthData& synth_data;
    EQData& data;
    EngineBuffers& buffers;
    std::array<float, BAND_COUNT> upper_edges{};
    std::array<float, BAND_COUNT> lower_edges{};
    EQChannelLanes<simd::DefaultLanes> lanes;
};
}  // namespace velkora
