/*
 * Keeps one channel's band edges in step with the sample rate and gathers each block's levels and
 * smoothed controls for the band lanes. The filter state sits in the lanes object, which the
 * 256-bit and the default path both work on, so the path is chosen anew for each block. Levels and
 * smoothed values are read as the block starts and must be up to date by then.
 */
#include "eq/EQProcessor.h"
#include "eq/EQChannelWideLanes.h"

#include "common/EngineBuffers.h"

#include "data/EQData.h"
#include "data/VelkoraSynthData.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr float NYQUIST_SHARE = 0.5f;
}  // namespace

EQProcessor::EQProcessor(RuntimeNotifyer* runtime_notifyer, VelkoraSynthData& synth, EQData& eq_data,
                         EngineBuffers& engine_buffers)
    : RuntimeListener(runtime_notifyer)
    , synth_data(synth)
    , data(eq_data)
    , buffers(engine_buffers)
{
    set_up_bands();
}

// The last band ends at half the sample rate, so a new rate means new edges and a new set-up of
// the lanes.
void EQProcessor::on_runtime_changed()
{
    set_up_bands();
}

void EQProcessor::set_up_bands()
{
    const auto rate = static_cast<float>(sample_rate);
    for (int band = 0; band < BAND_COUNT; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        lower_edges[b] = LOWER_EDGES_HZ[b];
        // The test keeps the index inside the array for the last band. At 48000 Hz band 0 runs
        // from 20.6 to 82.41 Hz and band 6 from 2637.02 to 24000 Hz.
        upper_edges[b] = band + 1 < BAND_COUNT ? LOWER_EDGES_HZ[b + 1] : rate * NYQUIST_SHARE;
    }
    lanes.set_up(sample_rate, upper_edges, lower_edges);
}

void EQProcessor::clear_state()
{
    lanes.clear_state();
}

EQChannelControls EQProcessor::controls() const
{
    EQChannelControls controls;
    for (int band = 0; band < BAND_COUNT; ++band)
        controls.levels[static_cast<std::size_t>(band)] = buffers.read(EngineBuffers::EQ_BAND_LEVELS, band);
    controls.shape = synth_data.shape_smoothed.get_values();
    controls.mix = data.mix_smoothed.get_values();
    controls.bypass = synth_data.effect_bypass_smoothed.get_values();
    controls.distortion = synth_data.distortion_smoothed.get_values();
    return controls;
}

void EQProcessor::process(float* x, int count)
{
    // A longer request is cut to the block size: with blocks of 64, a count of 100 leaves the last
    // 36 samples as they were.
    count = std::min(count, buffers.get_block_size());
    if (count <= 0)
        return;
#if VELKORA_SIMD_HAS_AVX2
    if (simd::avx2_lanes())
    {
        EQChannelWideLanes::process(lanes, x, count, controls());
        return;
    }
#endif
    lanes.process(x, count, controls());
}

void EQProcessor::process_pair(EQProcessor& left, float* left_x, EQProcessor& right, float* right_x, int count)
{
    // The left processor's block size bounds both channels.
    count = std::min(count, left.buffers.get_block_size());
    if (count <= 0)
        return;
    // Both channels read the same bank's levels and controls.
#if VELKORA_SIMD_HAS_AVX2
    if (simd::avx2_lanes())
    {
        EQChannelWideLanes::process_pair(left.lanes, left_x, right.lanes, right_x, count, left.controls());
        return;
    }
#endif
    decltype(lanes)::process_pair(left.lanes, left_x, right.lanes, right_x, count, left.controls());
}
}  // namespace velkora
