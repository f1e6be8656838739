#pragma once

#include "common/EngineMath.h"
#include "common/SimdLanes.h"

#include <array>

namespace velkora
{
// What a stage's output reads and writes over a block.
struct StageOutputSignals
{
    static constexpr int MAX_LANES = 3;

    std::array<const float*, MAX_LANES> lanes{};
    // 1: the last stage's single lane; otherwise all three, soft-summed.
    int lane_count = MAX_LANES;
    const float* output = nullptr;
    const float* distortion = nullptr;
    const float* pan = nullptr;
    float* left = nullptr;
    float* right = nullptr;
};

// The stage output (lane sum, level, drive, pan) and the filter mix over
// WIDTH samples at a time: each sample gets the float operations of the
// sample loop in their order; only the arctangents of a nonzero drive run
// sample by sample.
template <typename Lanes> class StageOutputLanes
{
public:
    static void write_stage_output(const StageOutputSignals& signals, int count);
    // The same with the pans' gains cached in pan_gains, so that a block can go on where another path stopped.
    static void write_stage_output(const StageOutputSignals& signals, int count, engine_math::PanGainCache& pan_gains);
    // mix = the three stage outputs' drive and soft sum, blended by bypass × distortion.
    static void write_filter_mix(const std::array<const float*, StageOutputSignals::MAX_LANES>& stages,
                                 const float* bypass, const float* distortion, float* mix, int count);

private:
    using Floats = typename Lanes::Floats;
};

extern template class StageOutputLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
extern template class StageOutputLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
