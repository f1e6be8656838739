#pragma once

#include "filters/StageOutputLanes.h"

#include "common/CpuFeatures.h"

namespace velkora
{
#if VELKORA_SIMD_HAS_AVX2
// StageOutputLanes over eight samples at a time in 256-bit lanes, sixteen in
// 512-bit ones where simd::avx512_lanes() holds, the rest handed to the
// narrower lanes: the same float operations per sample, so the same bits.
// Only where simd::avx2_lanes() holds.
class StageOutputWideLanes
{
public:
    static void write_stage_output(const StageOutputSignals& signals, int count);
    static void write_filter_mix(const std::array<const float*, StageOutputSignals::MAX_LANES>& stages,
                                 const float* bypass, const float* distortion, float* mix, int count);

private:
    // The sixteen-sample groups from the start; each answers where it stopped.
    static int write_stage_output_sixteen(const StageOutputSignals& signals, int count,
                                          engine_math::PanGainCache& pan_gains);
    static int write_filter_mix_sixteen(const std::array<const float*, StageOutputSignals::MAX_LANES>& stages,
                                        const float* bypass, const float* distortion, float* mix, int count);
};
#endif
}  // namespace velkora
