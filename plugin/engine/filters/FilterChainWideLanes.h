#pragma once

#include "common/CpuFeatures.h"

#include "filters/LadderLanes.h"

namespace velkora
{
#if VELKORA_SIMD_HAS_AVX2 && VELKORA_SIMD_HAS_SSE2
// The chain's packed loop (LadderLanes::run_chain_block) in 256-bit lanes:
// one vector holds every stage's first ladders, another their second ones
// (lanes 0-2 the first stage, 3 the last, 4-6 the middle one, 7 spare), so a
// step ticks two vectors instead of four, or one of 512 bits. Each lane does
// the 128-bit loop's operations in their order, with its silence stops,
// flushes and recoveries, and the state goes back to the 128-bit lanes after
// the loop, so any path may run any block. Only where simd::avx2_lanes() holds.
class FilterChainWideLanes
{
public:
    using Narrow = LadderLanes<simd::Sse2Lanes>;

    // Steps from..to - 1 of the packed loop; every stage is of type.
    static void run_packed(const Narrow::PackedChain& chain, int type, const ChainSignals& signals, int from, int to);

private:
    template <int TYPE>
    static void run_type(const Narrow::PackedChain& chain, const ChainSignals& signals, int from, int to);
    // DRIVEN: some stage has distortion at some step of the run.
    template <int TYPE, bool DRIVEN>
    VELKORA_AVX2_TARGET static void run_loop(const Narrow::PackedChain& chain, const ChainSignals& signals, int from,
                                             int to);
#if VELKORA_SIMD_HAS_AVX512
    // run_loop for low-pass stages without distortion in 512-bit lanes, where
    // simd::avx512_lanes() holds: the first and the second ladders tick in one
    // vector, the second ones' half on the samples SKEW behind.
    VELKORA_AVX512_TARGET static void run_low_pass_sixteen(const Narrow::PackedChain& chain,
                                                           const ChainSignals& signals, int from, int to);
#endif
};
#endif
}  // namespace velkora
