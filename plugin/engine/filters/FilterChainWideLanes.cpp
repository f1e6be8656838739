#include "filters/FilterChainWideLanes.h"

#if VELKORA_SIMD_HAS_AVX2 && VELKORA_SIMD_HAS_SSE2

#include "common/SixteenLanes.h"
#include "common/WideLanes.h"

#include <array>
#include <cstdint>

namespace velkora
{
namespace
{
using ladder_timing::CHAIN_SKEW;
using ladder_timing::RING;
using ladder_timing::SKEW;
using Narrow = FilterChainWideLanes::Narrow;

constexpr int LANES = wide::LANE_COUNT;
constexpr int ALL_LANES = wide::ALL_LANE_BITS;
// Where each stage's lanes sit in a vector: the last stage's one lane rides in
// the first stage's spare one, as in the 128-bit loop.
constexpr int LAST_LANE = 3;
constexpr int MIDDLE_LANES = 4;
constexpr int STAGE_LANES = StageLaneSignals::MAX_LANES;
constexpr float CUBIC_CLIP_DIVISOR = 6.0f;
constexpr float HIGH_PASS_LIMIT = 1.0f;
constexpr float BAND_PASS_GAIN = 2.0f;

// One ladder in every lane of every stage, as LadderLanes::Ladders holds them.
struct Ladders
{
    __m256 y1, y2, y3, y4, old_x;
    __m256i silence;
    std::array<int, LANES> recovered;
};

struct Tuning
{
    __m256 p, k, r, resonance;
};

struct Slot
{
    __m256 h;
    Tuning tuning;
};

// The narrow vectors: the first and the last stage's lanes low, the middle stage's high.
VELKORA_WIDE_INLINE __m256 joined(simd::Sse2Lanes::Floats low, simd::Sse2Lanes::Floats high)
{
    return _mm256_set_m128(high.v, low.v);
}
VELKORA_WIDE_INLINE simd::Sse2Lanes::Floats low_half(__m256 a)
{
    return {_mm256_castps256_ps128(a)};
}
VELKORA_WIDE_INLINE simd::Sse2Lanes::Floats high_half(__m256 a)
{
    return {_mm256_extractf128_ps(a, 1)};
}

// Templates over the narrow types, which only the chain's friends may name.
template <typename NarrowLadders>
VELKORA_WIDE_INLINE Ladders joined_ladders(const NarrowLadders& low, const NarrowLadders& high)
{
    return {joined(low.y1, high.y1),
            joined(low.y2, high.y2),
            joined(low.y3, high.y3),
            joined(low.y4, high.y4),
            joined(low.old_x, high.old_x),
            _mm256_set_m128i(high.silence.v, low.silence.v),
            {}};
}

template <typename NarrowLadders>
VELKORA_WIDE_INLINE void split(const Ladders& ladders, NarrowLadders& low, NarrowLadders& high)
{
    low.y1 = low_half(ladders.y1);
    low.y2 = low_half(ladders.y2);
    low.y3 = low_half(ladders.y3);
    low.y4 = low_half(ladders.y4);
    low.old_x = low_half(ladders.old_x);
    low.silence = {_mm256_castsi256_si128(ladders.silence)};
    high.y1 = high_half(ladders.y1);
    high.y2 = high_half(ladders.y2);
    high.y3 = high_half(ladders.y3);
    high.y4 = high_half(ladders.y4);
    high.old_x = high_half(ladders.old_x);
    high.silence = {_mm256_extracti128_si256(ladders.silence, 1)};
    for (int lane = 0; lane < simd::WIDTH; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        low.recovered[l] += ladders.recovered[l];
        high.recovered[l] += ladders.recovered[l + simd::WIDTH];
    }
}

// The middle stage's lanes share one stage's coefficients: its first lane's.
VELKORA_WIDE_INLINE float middle_lane(__m256 v)
{
    return _mm_cvtss_f32(_mm256_extractf128_ps(v, 1));
}

// LadderLanes::tick in every lane, with each lane's own coefficients.
template <bool HIGH_PASS> VELKORA_WIDE_INLINE __m256 tick(Ladders& ladders, __m256 x, const Tuning& tuning)
{
    using namespace wide;
    const __m256 zero = _mm256_setzero_ps();
    x = clean(x);
    ladders.silence = count_where(both(equal(x, zero), equal(ladders.y4, zero)), ladders.silence);
    const __m256 silent = greater(ladders.silence, AnalogFilter::SILENCE_SAMPLES);
    const int silent_lanes = bits(silent);
    if (silent_lanes == ALL_LANES)
        return zero;

    const __m256 p = tuning.p;
    const __m256 k = tuning.k;
    __m256 input = sub(x, mul(tuning.r, ladders.y4));
    if constexpr (HIGH_PASS)
        input = flush(input);
    __m256 y1 = flush(ladders.y1);
    y1 = sub(add(mul(p, input), mul(p, ladders.old_x)), mul(k, y1));
    __m256 y2 = sub(add(mul(p, y1), mul(p, ladders.y1)), mul(k, ladders.y2));
    __m256 y3 = sub(add(mul(p, y2), mul(p, ladders.y2)), mul(k, ladders.y3));
    __m256 y4 = sub(add(mul(p, y3), mul(p, ladders.y3)), mul(k, ladders.y4));
    y4 = flush(sub(y4, div(mul(mul(y4, y4), y4), c(CUBIC_CLIP_DIVISOR))));
    y2 = flush(y2);
    y3 = flush(y3);
    __m256 old_x = input;

    // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
    const __m256 broken = but_not(but_not(_mm256_castsi256_ps(_mm256_set1_epi32(-1)), finite(y4)), silent);
    if (const int broken_lanes = bits(broken); broken_lanes != 0) [[unlikely]]
    {
        for (int lane = 0; lane < LANES; ++lane)
            ladders.recovered[static_cast<std::size_t>(lane)] += (broken_lanes >> lane) & 1;
        y1 = zero_where(broken, y1);
        y2 = zero_where(broken, y2);
        y3 = zero_where(broken, y3);
        y4 = zero_where(broken, y4);
        old_x = zero_where(broken, old_x);
        ladders.silence = zero_where(broken, ladders.silence);
    }
    if (silent_lanes == 0) [[likely]]
    {
        ladders.y1 = y1;
        ladders.y2 = y2;
        ladders.y3 = y3;
        ladders.y4 = y4;
        ladders.old_x = old_x;
    }
    else
    {
        // A silent lane's ladder did not run: it keeps its state.
        ladders.y1 = select(silent, ladders.y1, y1);
        ladders.y2 = select(silent, ladders.y2, y2);
        ladders.y3 = select(silent, ladders.y3, y3);
        ladders.y4 = select(silent, ladders.y4, y4);
        ladders.old_x = select(silent, ladders.old_x, old_x);
    }
    __m256 y;
    if constexpr (HIGH_PASS)
        y = flush(clamp(sub(input, ladders.y4), -HIGH_PASS_LIMIT, HIGH_PASS_LIMIT));
    else
        y = flush(softclip(softsum(ladders.y4, mul(ladders.y3, tuning.resonance))));
    return zero_where(silent, y);
}

// soft::drive with each lane's own amount; a lane without distortion keeps its sample.
VELKORA_WIDE_INLINE __m256 drive(__m256 x, __m256 amount)
{
    using namespace wide;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 off = equal(amount, zero);
    if (bits(off) == ALL_LANES) [[likely]]
        return x;
    const __m256 driven = add(mul(div(atan(mul(c(soft::DRIVE_STEEPNESS), x)), c(soft::DRIVE_MAKEUP)), amount),
                              mul(sub(c(1.0f), amount), x));
    return select(off, x, driven);
}

// A value per stage in its lanes.
VELKORA_WIDE_INLINE __m256 per_stage(float first, float last, float middle)
{
    return _mm256_setr_ps(first, first, first, last, middle, middle, middle, middle);
}

template <typename Corner>
VELKORA_WIDE_INLINE Tuning tuning_of(const Corner& first, const Corner& last, const Corner& middle)
{
    return {per_stage(first.p, last.p, middle.p), per_stage(first.k, last.k, middle.k),
            per_stage(first.r, last.r, middle.r), per_stage(first.resonance, last.resonance, middle.resonance)};
}

// FilterProcessor::prepare_input's tap: a negative level takes the raw oscillator.
VELKORA_WIDE_INLINE float tap(const ChainSignals& signals, int stage, int lane, int i)
{
    const auto s = static_cast<std::size_t>(stage);
    const auto l = static_cast<std::size_t>(lane);
    const float level = signals.levels[s][l][i];
    const float previous = signals.stages[s - 1].outputs[l][i];
    return level >= 0.0f ? level * previous : -level * signals.oscillators[l][i];
}

// Every corner follows its stage's sample of step t, whichever changed; the
// lanes' coefficients are taken anew when one moved. follow is Narrow::follow,
// which only the chain may name.
template <typename Chain, typename Follow>
VELKORA_WIDE_INLINE void follow_corners(const Chain& chain, const Follow& follow, const ChainSignals& signals, int t,
                                        Tuning& tuning)
{
    const StageLaneSignals& s0 = signals.stages[0];
    const StageLaneSignals& s1 = signals.stages[1];
    const StageLaneSignals& s2 = signals.stages[2];
    const int m = t - CHAIN_SKEW;
    const int u = t - 2 * CHAIN_SKEW;
    const bool first_moved = follow(chain.first, s0.cutoff[t], s0.resonance[t]);
    const bool last_moved = follow(chain.third, s2.cutoff[u], s2.resonance[u]);
    const bool middle_moved = follow(chain.second, s1.cutoff[m], s1.resonance[m]);
    if (first_moved || last_moved || middle_moved)
        tuning = tuning_of(chain.first, chain.third, chain.second);
}

// The first ladders' input of step t: the first stage's lanes at sample t, the
// middle stage's taps at m, the last one's at u. The later stages' inputs are
// written as the stages leave them.
VELKORA_WIDE_INLINE __m256 step_input(const ChainSignals& signals, int t)
{
    const StageLaneSignals& s0 = signals.stages[0];
    const int m = t - CHAIN_SKEW;
    const int u = t - 2 * CHAIN_SKEW;
    std::array<float, STAGE_LANES> middle{};
    for (int lane = 0; lane < STAGE_LANES; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        middle[l] = tap(signals, 1, lane, m);
        signals.formed_inputs[1][l][m] = middle[l];
    }
    // The last stage sums its three taps into its one lane; the spare lane
    // channels keep the taps, as the stage leaves them.
    const float tap_a = tap(signals, 2, 0, u);
    const float tap_b = tap(signals, 2, 1, u);
    const float tap_c = tap(signals, 2, 2, u);
    signals.formed_inputs[2][1][u] = tap_b;
    signals.formed_inputs[2][2][u] = tap_c;
    const float last = soft::softsum(soft::softsum(tap_a, tap_b), tap_c);
    signals.formed_inputs[2][0][u] = last;
    return _mm256_setr_ps(s0.inputs[0][t], s0.inputs[1][t], s0.inputs[2][t], last, middle[0], middle[1], middle[2],
                          0.0f);
}

// Step t's start: the corners follow, the slot keeps the coefficients its
// second ladders will take, and the answer is the first ladders' input.
template <typename Chain, typename Follow>
VELKORA_WIDE_INLINE __m256 start_step(const Chain& chain, const Follow& follow, const ChainSignals& signals, int t,
                                      Tuning& tuning, Slot& slot)
{
    follow_corners(chain, follow, signals, t, tuning);
    slot.tuning = tuning;
    return step_input(signals, t);
}

// Lane n of four, stored where it belongs.
template <int n> VELKORA_WIDE_INLINE void store_lane(float* to, __m128 four)
{
    _mm_store_ss(to, _mm_shuffle_ps(four, four, _MM_SHUFFLE(n, n, n, n)));
}

// The second ladders' outputs of sample j, each stage's lanes at its own
// sample. Straight from the register: the next stages read these back a few
// steps later, and a store of the whole vector read back lane by lane would
// hold that read up.
VELKORA_WIDE_INLINE void write_outputs(const ChainSignals& signals, int j, __m256 v)
{
    static_assert(STAGE_LANES == 3 && LAST_LANE == 3 && MIDDLE_LANES == 4, "the lanes as step_input packs them");
    const __m256 flushed = wide::flush(v);
    const __m128 low = _mm256_castps256_ps128(flushed);
    const __m128 high = _mm256_extractf128_ps(flushed, 1);
    const StageLaneSignals& first = signals.stages[0];
    const StageLaneSignals& middle = signals.stages[1];
    const int m = j - CHAIN_SKEW;
    store_lane<0>(first.outputs[0] + j, low);
    store_lane<1>(first.outputs[1] + j, low);
    store_lane<2>(first.outputs[2] + j, low);
    store_lane<3>(signals.stages[2].outputs[0] + (j - 2 * CHAIN_SKEW), low);
    store_lane<0>(middle.outputs[0] + m, high);
    store_lane<1>(middle.outputs[1] + m, high);
    store_lane<2>(middle.outputs[2] + m, high);
}

// The two samples whose second ladders are still to run, from the 128-bit rings.
template <typename Chain> VELKORA_WIDE_INLINE void take_ring(const Chain& chain, int from, std::array<Slot, RING>& ring)
{
    // The middle stage is CHAIN_SKEW samples behind, which its ring slot shares.
    static_assert(CHAIN_SKEW % RING == 0);
    for (int pending = from - SKEW; pending < from; ++pending)
    {
        const auto r = static_cast<std::size_t>(pending & (RING - 1));
        const auto& low = chain.first_ring[r];
        const auto& high = chain.second_ring[r];
        ring[r] = {joined(low.h, high.h),
                   {joined(low.tuning.p, {_mm_set1_ps(high.tuning.p)}),
                    joined(low.tuning.k, {_mm_set1_ps(high.tuning.k)}),
                    joined(low.tuning.r, {_mm_set1_ps(high.tuning.r)}),
                    joined(low.tuning.resonance, {_mm_set1_ps(high.tuning.resonance)})}};
    }
}

template <typename Chain>
VELKORA_WIDE_INLINE void give_ring(const std::array<Slot, RING>& ring, int to, const Chain& chain)
{
    for (int pending = to - SKEW; pending < to; ++pending)
    {
        const auto r = static_cast<std::size_t>(pending & (RING - 1));
        const Slot& slot = ring[r];
        chain.first_ring[r] = {low_half(slot.h),
                               {low_half(slot.tuning.p), low_half(slot.tuning.k), low_half(slot.tuning.r),
                                low_half(slot.tuning.resonance)}};
        chain.second_ring[r] = {high_half(slot.h),
                                {middle_lane(slot.tuning.p), middle_lane(slot.tuning.k), middle_lane(slot.tuning.r),
                                 middle_lane(slot.tuning.resonance)}};
    }
}
}  // namespace

void FilterChainWideLanes::run_packed(const Narrow::PackedChain& chain, int type, const ChainSignals& signals, int from,
                                      int to)
{
    switch (type)
    {
    case FilterPair::LOW_PASS:
        run_type<FilterPair::LOW_PASS>(chain, signals, from, to);
        break;
    case FilterPair::BAND_PASS:
        run_type<FilterPair::BAND_PASS>(chain, signals, from, to);
        break;
    default:
        run_type<FilterPair::HIGH_PASS>(chain, signals, from, to);
        break;
    }
}

namespace
{
// Whether any stage drives any sample that steps from..to - 1 read: each stage
// from the second ladders' first sample on, CHAIN_SKEW samples behind the one before.
bool drives_any(const ChainSignals& signals, int from, int to)
{
    for (int stage = 0; stage < ChainSignals::STAGES; ++stage)
    {
        const float* distortion = signals.stages[static_cast<std::size_t>(stage)].distortion;
        const int offset = stage * CHAIN_SKEW;
        for (int i = from - SKEW - offset; i < to - offset; ++i)
            if (!(distortion[i] == 0.0f))
                return true;
    }
    return false;
}
}  // namespace

template <int TYPE>
void FilterChainWideLanes::run_type(const Narrow::PackedChain& chain, const ChainSignals& signals, int from, int to)
{
    // Without distortion every drive gives back its sample: the loop leaves them out.
    if (drives_any(signals, from, to))
    {
        run_loop<TYPE, true>(chain, signals, from, to);
        return;
    }
#if VELKORA_SIMD_HAS_AVX512
    if constexpr (TYPE == FilterPair::LOW_PASS)
        if (simd::avx512_lanes())
        {
            run_low_pass_sixteen(chain, signals, from, to);
            return;
        }
#endif
    run_loop<TYPE, false>(chain, signals, from, to);
}

template <int TYPE, bool DRIVEN>
void FilterChainWideLanes::run_loop(const Narrow::PackedChain& chain, const ChainSignals& signals, int from, int to)
{
    constexpr bool TWO_LADDERS = TYPE != FilterPair::HIGH_PASS;
    Ladders a = joined_ladders(chain.first_a, chain.second_a);
    Ladders b{};
    if constexpr (TWO_LADDERS)
        b = joined_ladders(chain.first_b, chain.second_b);
    std::array<Slot, RING> ring{};
    take_ring(chain, from, ring);

    const StageLaneSignals& s0 = signals.stages[0];
    const StageLaneSignals& s1 = signals.stages[1];
    const StageLaneSignals& s2 = signals.stages[2];
    Tuning tuning = tuning_of(chain.first, chain.third, chain.second);
    for (int t = from; t < to; ++t)
    {
        Slot& slot = ring[static_cast<std::size_t>(t & (RING - 1))];
        const __m256 x = start_step(chain, &Narrow::follow, signals, t, tuning, slot);
        __m256 g = x;
        if constexpr (DRIVEN)
            g = drive(x, per_stage(s0.distortion[t], s2.distortion[t - 2 * CHAIN_SKEW], s1.distortion[t - CHAIN_SKEW]));
        if constexpr (TYPE == FilterPair::LOW_PASS)
            slot.h = tick<false>(b, g, slot.tuning);
        else if constexpr (TYPE == FilterPair::BAND_PASS)
            slot.h = tick<true>(b, g, slot.tuning);
        else
            slot.h = wide::softclip(g);

        const int j = t - SKEW;
        const Slot& back = ring[static_cast<std::size_t>(j & (RING - 1))];
        __m256 v;
        if constexpr (TYPE == FilterPair::LOW_PASS)
            v = wide::softsum(tick<false>(a, back.h, back.tuning), back.h);
        else if constexpr (TYPE == FilterPair::BAND_PASS)
            v = wide::mul(wide::c(BAND_PASS_GAIN), tick<false>(a, back.h, back.tuning));
        else
            v = tick<true>(a, back.h, back.tuning);
        if constexpr (DRIVEN)
            v = drive(v, per_stage(s0.distortion[j], s2.distortion[j - 2 * CHAIN_SKEW], s1.distortion[j - CHAIN_SKEW]));
        write_outputs(signals, j, v);
    }

    split(a, chain.first_a, chain.second_a);
    if constexpr (TWO_LADDERS)
        split(b, chain.first_b, chain.second_b);
    give_ring(ring, to, chain);
}

#if VELKORA_SIMD_HAS_AVX512
namespace
{
// Both ladders of every lane: the first ones (b) in the low half at sample t,
// the second ones (a) in the high half at t - SKEW.
struct BothLadders
{
    __m512 y1, y2, y3, y4, old_x;
    __m512i silence;
    std::array<int, sixteen::LANE_COUNT> recovered;
};

struct BothTunings
{
    __m512 p, k, r, resonance;
};

// By way of the float halves, whose intrinsics GCC 12 builds without an undefined vector.
VELKORA_AVX512_INLINE __m512i joined_ints(__m256i low, __m256i high)
{
    return _mm512_castps_si512(sixteen::joined(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high)));
}
VELKORA_AVX512_INLINE __m256i low_ints(__m512i a)
{
    return _mm256_castps_si256(sixteen::low_half(_mm512_castsi512_ps(a)));
}
VELKORA_AVX512_INLINE __m256i high_ints(__m512i a)
{
    return _mm256_castps_si256(sixteen::high_half(_mm512_castsi512_ps(a)));
}

VELKORA_AVX512_INLINE BothLadders both_ladders(const Ladders& first, const Ladders& second)
{
    using sixteen::joined;
    return {joined(first.y1, second.y1),
            joined(first.y2, second.y2),
            joined(first.y3, second.y3),
            joined(first.y4, second.y4),
            joined(first.old_x, second.old_x),
            joined_ints(first.silence, second.silence),
            {}};
}

VELKORA_AVX512_INLINE void split_both(const BothLadders& both, Ladders& first, Ladders& second)
{
    using sixteen::high_half;
    using sixteen::low_half;
    first = {low_half(both.y1),
             low_half(both.y2),
             low_half(both.y3),
             low_half(both.y4),
             low_half(both.old_x),
             low_ints(both.silence),
             {}};
    second = {high_half(both.y1),
              high_half(both.y2),
              high_half(both.y3),
              high_half(both.y4),
              high_half(both.old_x),
              high_ints(both.silence),
              {}};
    for (int lane = 0; lane < LANES; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        first.recovered[l] = both.recovered[l];
        second.recovered[l] = both.recovered[l + LANES];
    }
}

VELKORA_AVX512_INLINE BothTunings both_tunings(const Tuning& first, const Tuning& second)
{
    using sixteen::joined;
    return {joined(first.p, second.p), joined(first.k, second.k), joined(first.r, second.r),
            joined(first.resonance, second.resonance)};
}

// tick<false> in both halves, each lane with its own coefficients.
VELKORA_AVX512_INLINE __m512 tick_low_pass(BothLadders& ladders, __m512 x, const BothTunings& tuning)
{
    using namespace sixteen;
    const __m512 zero = _mm512_setzero_ps();
    x = clean(x);
    ladders.silence = count_where(static_cast<Mask>(equal(x, zero) & equal(ladders.y4, zero)), ladders.silence);
    const Mask silent = greater(ladders.silence, AnalogFilter::SILENCE_SAMPLES);
    if (silent == ALL_LANES)
        return zero;

    const __m512 p = tuning.p;
    const __m512 k = tuning.k;
    const __m512 input = sub(x, mul(tuning.r, ladders.y4));
    __m512 y1 = flush(ladders.y1);
    y1 = sub(add(mul(p, input), mul(p, ladders.old_x)), mul(k, y1));
    __m512 y2 = sub(add(mul(p, y1), mul(p, ladders.y1)), mul(k, ladders.y2));
    __m512 y3 = sub(add(mul(p, y2), mul(p, ladders.y2)), mul(k, ladders.y3));
    __m512 y4 = sub(add(mul(p, y3), mul(p, ladders.y3)), mul(k, ladders.y4));
    y4 = flush(sub(y4, div(mul(mul(y4, y4), y4), c(CUBIC_CLIP_DIVISOR))));
    y2 = flush(y2);
    y3 = flush(y3);
    __m512 old_x = input;

    // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
    const auto broken = static_cast<Mask>(~finite(y4) & ~silent);
    if (broken != 0) [[unlikely]]
    {
        for (int lane = 0; lane < LANE_COUNT; ++lane)
            ladders.recovered[static_cast<std::size_t>(lane)] += (broken >> lane) & 1;
        y1 = zero_where(broken, y1);
        y2 = zero_where(broken, y2);
        y3 = zero_where(broken, y3);
        y4 = zero_where(broken, y4);
        old_x = zero_where(broken, old_x);
        ladders.silence = zero_where(broken, ladders.silence);
    }
    // A silent lane's ladder did not run: it keeps its state.
    ladders.y1 = select(silent, ladders.y1, y1);
    ladders.y2 = select(silent, ladders.y2, y2);
    ladders.y3 = select(silent, ladders.y3, y3);
    ladders.y4 = select(silent, ladders.y4, y4);
    ladders.old_x = select(silent, ladders.old_x, old_x);
    const __m512 y = flush(softclip(softsum(ladders.y4, mul(ladders.y3, tuning.resonance))));
    return zero_where(silent, y);
}
}  // namespace

void FilterChainWideLanes::run_low_pass_sixteen(const Narrow::PackedChain& chain, const ChainSignals& signals, int from,
                                                int to)
{
    Ladders a = joined_ladders(chain.first_a, chain.second_a);
    Ladders b = joined_ladders(chain.first_b, chain.second_b);
    BothLadders ladders = both_ladders(b, a);
    std::array<Slot, RING> ring{};
    take_ring(chain, from, ring);

    Tuning tuning = tuning_of(chain.first, chain.third, chain.second);
    for (int t = from; t < to; ++t)
    {
        Slot& slot = ring[static_cast<std::size_t>(t & (RING - 1))];
        const __m256 x = start_step(chain, &Narrow::follow, signals, t, tuning, slot);
        const int j = t - SKEW;
        const Slot& back = ring[static_cast<std::size_t>(j & (RING - 1))];
        const __m512 y = tick_low_pass(ladders, sixteen::joined(x, back.h), both_tunings(tuning, back.tuning));
        slot.h = sixteen::low_half(y);
        write_outputs(signals, j, wide::softsum(sixteen::high_half(y), back.h));
    }

    split_both(ladders, b, a);
    split(a, chain.first_a, chain.second_a);
    split(b, chain.first_b, chain.second_b);
    give_ring(ring, to, chain);
}
#endif
}  // namespace velkora

#endif
