#pragma once

#include "eq/EQChannelLanes.h"

#include "common/CpuFeatures.h"

namespace velkora
{
#if VELKORA_SIMD_HAS_AVX2
// EQChannelLanes' work with a channel's seven bands in one group of eight
// 256-bit lanes (the spare lane idles on zero input) instead of two groups of
// four, two channels in lockstep: each lane does the same operations in the
// same order, with the same silence stops, flushes, recoveries and rests, on
// the channel's own state. So a channel gives the same bits whichever of this
// and its process() runs each block. Only where simd::avx2_lanes() holds.
// Where simd::avx512_lanes() holds too, a pair runs both channels' bands in
// one group of sixteen 512-bit lanes, with the same bits again.
class EQChannelWideLanes
{
public:
    using Channel = EQChannelLanes<simd::DefaultLanes>;

    // What channel.process() and Channel::process_pair() do.
    static void process(Channel& channel, float* x, int count, const EQChannelControls& controls);
    static void process_pair(Channel& left, float* left_x, Channel& right, float* right_x, int count,
                             const EQChannelControls& controls);

private:
    class Run;
#if VELKORA_SIMD_HAS_AVX512
    class PairRun;
    static void process_pair_sixteen(Channel& left, float* left_x, Channel& right, float* right_x, int count,
                                     const EQChannelControls& controls);
#endif
};
#endif
}  // namespace velkora
