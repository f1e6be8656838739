#pragma once

#include "common/SimdLanes.h"

#include "filters/FilterPair.h"

#include <array>
#include <cstdint>

namespace velkora
{
// What the lanes of one stage read and write over a block.
struct StageLaneSignals
{
    static constexpr int MAX_LANES = 3;

    std::array<const float*, MAX_LANES> inputs{};
    std::array<float*, MAX_LANES> outputs{};
    const float* cutoff = nullptr;
    const float* resonance = nullptr;
    const float* distortion = nullptr;
};

// The lanes of one filter stage with their ladders side by side: the lanes'
// first ladders (b) in one vector, their second ladders (a) in another that
// runs a few samples behind, so that the two pole chains do not wait for each
// other. The coefficients, shared by every ladder of the stage, are computed
// once per sample. Each lane does the float operations of FilterPair::run in
// their order, with every ladder's silence stop, flushes and recoveries; the
// state is taken from the pairs and given back after the block, so the pairs
// may run on by themselves at any block. A type crossfade, pass-through or
// ladders whose tuning disagrees run through FilterPair::run.
template <typename Lanes> class LadderLanes
{
public:
    // Sets every pair to type and runs count samples of its lane; lanes is 1 or 3.
    static void run(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes, int type,
                    const StageLaneSignals& signals, int count);
    // Whether run() takes these pairs, already set to type, side by side.
    static bool runs_side_by_side(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes,
                                  int type);

private:
    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;
    using Ints = typename Lanes::Ints;

    // What every ladder of the stage holds alike: the coefficients and what update() compares.
    struct Corner
    {
        float p;
        float k;
        float r;
        float resonance;
        float last_cutoff;
        float last_resonance;
        bool recompute;
        double rate;
    };

    // One ladder in every lane. The previous inner poles (old_y1..3) always
    // equal y1..y3 between samples, so only these are kept.
    struct Ladders
    {
        Floats y1, y2, y3, y4, old_x;
        Ints silence;
        std::array<int, simd::WIDTH> recovered;
    };

    // The per-sample coefficients as the lanes use them.
    struct Tuning
    {
        float p;
        float k;
        float r;
        float resonance;
    };

    static Corner corner_of(const AnalogFilter& filter);
    static void give_corner(const Corner& corner, AnalogFilter& filter);
    static Ladders take(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes,
                        AnalogFilter FilterPair::*ladder);
    static void give(const Ladders& ladders, const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                     int lanes, AnalogFilter FilterPair::*ladder);

    VELKORA_LANES_INLINE static void follow(Corner& corner, float cutoff, float q);
    template <bool HIGH_PASS> VELKORA_LANES_INLINE static Floats tick(Ladders& ladders, Floats x, const Tuning& tuning);

    template <int TYPE, int LANES>
    static void run_block(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                          const StageLaneSignals& signals, int count);
};

extern template class LadderLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
extern template class LadderLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
