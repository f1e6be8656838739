#pragma once

#include "common/SimdLanes.h"

#include "filters/FilterPair.h"

#include <array>
#include <cstdint>

namespace velkora
{
class FilterChainWideLanes;

namespace ladder_timing
{
// The second ladders run this many samples behind the first: at one sample
// the second ladders' input would sit on the first ones' pole chain.
inline constexpr int SKEW = 2;
// Room for the samples between the two ladders; a power of two.
inline constexpr int RING = 4;
static_assert(RING > SKEW && (RING & (RING - 1)) == 0);
// In a chain each stage runs this many samples behind the one before, so that
// each reads the output the stage before wrote in an earlier step.
inline constexpr int CHAIN_SKEW = 4;
static_assert(CHAIN_SKEW > SKEW);
}  // namespace ladder_timing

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

// What the three stages read and write when they run as one chain. The first
// stage's lanes read their inputs as run() does; the later stages' inputs are
// formed in the loop from the stage before, lane by lane, and written to their
// input channels as the stages do by themselves.
struct ChainSignals
{
    static constexpr int STAGES = 3;
    static constexpr int LANES = StageLaneSignals::MAX_LANES;

    // stages[0].inputs are read; the later stages' inputs are written.
    std::array<StageLaneSignals, STAGES> stages{};
    std::array<std::array<float*, LANES>, STAGES> formed_inputs{};
    // The later stages' lane levels: a negative level takes the raw oscillator instead.
    std::array<std::array<const float*, LANES>, STAGES> levels{};
    std::array<const float*, LANES> oscillators{};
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

    // Whether run_chain takes stages of these types; others run stage after stage.
    static bool chains(const std::array<int, 3>& types);
    // The three stages of the voice in one sample loop, each stage a few
    // samples behind the one before, so that their pole chains overlap. Every
    // stage's pairs must be set to its type and run side by side, and chains()
    // must take the types; the outputs and the state after the block are those
    // of run() stage after stage. On Sse2Lanes the loop takes 256-bit lanes
    // (FilterChainWideLanes) where simd::avx2_lanes() holds, with the same bits.
    static void run_chain(const std::array<std::array<FilterPair*, StageLaneSignals::MAX_LANES>, 3>& pairs,
                          const std::array<int, 3>& types, const ChainSignals& signals, int count);

private:
    friend class FilterChainWideLanes;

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

    // Answers whether the corner's coefficients were taken anew.
    VELKORA_LANES_INLINE static bool follow(Corner& corner, float cutoff, float q);
    // The same coefficients per lane, or each lane's own where lanes of different stages share a vector.
    struct LaneTuning
    {
        Floats p;
        Floats k;
        Floats r;
        Floats resonance;
    };

    template <bool HIGH_PASS> VELKORA_LANES_INLINE static Floats tick(Ladders& ladders, Floats x, const Tuning& tuning);
    template <bool HIGH_PASS>
    VELKORA_LANES_INLINE static Floats tick(Ladders& ladders, Floats x, const LaneTuning& tuning);

    // What the second ladders take from the first, a few samples later.
    struct Slot
    {
        Floats h;
        Tuning tuning;
    };

    // The chain's packed loop: the first stage's slots, with the last stage's in the spare lane.
    struct PackedSlot
    {
        Floats h;
        LaneTuning tuning;
    };
    // What the packed loop carries from step to step, for a wider loop to take over.
    struct PackedChain
    {
        Ladders& first_a;
        Ladders& first_b;
        std::array<PackedSlot, ladder_timing::RING>& first_ring;
        Ladders& second_a;
        Ladders& second_b;
        std::array<Slot, ladder_timing::RING>& second_ring;
        Corner& first;
        Corner& second;
        Corner& third;
    };

    // One stage's lanes over a block: front(i) runs the first ladders on
    // sample i, back(j) the second ones on an earlier sample and writes it out.
    template <int TYPE, int LANES> struct Stage;

    template <int T1, int T2, int T3>
    static void run_chain_block(const std::array<std::array<FilterPair*, StageLaneSignals::MAX_LANES>, 3>& pairs,
                                const ChainSignals& signals, int count);

    template <int TYPE, int LANES>
    static void run_block(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                          const StageLaneSignals& signals, int count);
};

// AnalogFilter::update, once for every ladder of the stage.
template <typename Lanes> bool LadderLanes<Lanes>::follow(Corner& corner, float cutoff, float q)
{
    if (!corner.recompute && cutoff == corner.last_cutoff && q == corner.last_resonance) [[likely]]
        return false;
    corner.recompute = false;
    corner.last_cutoff = cutoff;
    corner.last_resonance = q;
    const float hz = AnalogFilter::cutoff_to_hz(cutoff);
    corner.resonance = AnalogFilter::resonance_for(q);
    const AnalogFilter::Tuning tuning = AnalogFilter::tuning_for(hz, corner.rate);
    corner.p = tuning.p;
    corner.k = tuning.k;
    corner.r = AnalogFilter::feedback_for(tuning, corner.resonance);
    return true;
}

extern template class LadderLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
extern template class LadderLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
