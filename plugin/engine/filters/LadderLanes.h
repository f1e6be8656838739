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
    // of run() stage after stage.
    static void run_chain(const std::array<std::array<FilterPair*, StageLaneSignals::MAX_LANES>, 3>& pairs,
                          const std::array<int, 3>& types, const ChainSignals& signals, int count);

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

extern template class LadderLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
extern template class LadderLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
