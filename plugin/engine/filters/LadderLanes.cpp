/*
 * Runs the ladder filters of a stage's lanes side by side, one vector lane per voice lane, with
 * results copied from the filter pairs into vectors at the start of a block and back at its end.
 * Within a stage the second ladder trails the first by SKEW samples, and a small ring carries the
 * first ladder's output and the tuning of its sample across that gap. A whole chain of three
 * stages can also run in one loop, each stage CHAIN_SKEW samples behind the one before it. All
 * lanes of a stage share one corner, so run first checks that their filters agree and otherwise
 * runs each pair by itself. A chain has no such fallback, so its caller must have settled that
 * beforehand.
 */
#include "filters/LadderLanes.h"
#include "filters/FilterChainWideLanes.h"

#include "common/LaneArctangent.h"
#include "common/LaneShaping.h"
#include "common/SoftShaping.h"

#include <bit>
#include <cstdint>
#include <type_traits>


namespace velkora
{
namespace
{
using ladder_timing::CHAIN_SKEW;
using ladder_timing::RING;
using ladder_timing::SKEW;
// The fourth pole's output y becomes y - y * y * y / 6, so 1.0 comes out as about 0.833 and small
// values pass almost unchanged.
constexpr float CUBIC_CLIP_DIVISOR = 6.0f;
constexpr float HIGH_PASS_LIMIT = 1.0f;
// Band pass sums two halves of the passband back to full level.
constexpr float BAND_PASS_GAIN = 2.0f;
// A spare lane starts stopped, as a ladder long silent.
constexpr std::int32_t STOPPED_COUNT = AnalogFilter::SILENCE_SAMPLES + 1;

// Comparing bits makes 0.0 and -0.0 differ and lets a NaN match an identical NaN, so sharing one
// value between lanes cannot change a result.
bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
}  // namespace

// Gathers what the filters of a stage have in common. The sample rate is included so that filters
// at different rates are not taken for equal.
template <typename Lanes> typename LadderLanes<Lanes>::Corner LadderLanes<Lanes>::corner_of(const AnalogFilter& filter)
{
    return {filter.p,           filter.k,
            filter.r,           filter.resonance,
            filter.last_cutoff, filter.last_resonance,
            filter.recompute,   filter.get_sample_rate()};
}

// The sample rate is not written back: it takes part in the comparison and in following the
// cutoff, but a block does not change it.
template <typename Lanes> void LadderLanes<Lanes>::give_corner(const Corner& corner, AnalogFilter& filter)
{
    filter.p = corner.p;
    filter.k = corner.k;
    filter.r = corner.r;
    filter.resonance = corner.resonance;
    filter.last_cutoff = corner.last_cutoff;
    filter.last_resonance = corner.last_resonance;
    filter.recompute = corner.recompute;
}

// Decides whether one shared corner and one vector of states can stand for every ladder of the
// first lanes. It reads pairs[0] before the loop, so lanes must be at least 1 for the answer to
// mean anything.
template <typename Lanes>
bool LadderLanes<Lanes>::runs_side_by_side(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes,
                                           int type)
{
    if (type != FilterPair::LOW_PASS && type != FilterPair::BAND_PASS && type != FilterPair::HIGH_PASS)
        return false;
    const Corner reference = corner_of(pairs[0]->a);
    // Besides the corner, the old_y values must equal y1 to y3. The vector state holds just one
    // copy of each, so a filter whose two copies differ could not be carried through take and
    // give.
    const auto agrees = [&reference](const AnalogFilter& filter)
    {
        const Corner corner = corner_of(filter);
        return same_bits(corner.p, reference.p) && same_bits(corner.k, reference.k) && same_bits(corner.r, reference.r)
               && same_bits(corner.resonance, reference.resonance)
               && same_bits(corner.last_cutoff, reference.last_cutoff)
               && same_bits(corner.last_resonance, reference.last_resonance) && corner.recompute == reference.recompute
               && corner.rate == reference.rate && same_bits(filter.old_y1, filter.y1)
               && same_bits(filter.old_y2, filter.y2) && same_bits(filter.old_y3, filter.y3);
    };
    for (int lane = 0; lane < lanes; ++lane)
    {
        const FilterPair& pair = *pairs[static_cast<std::size_t>(lane)];
        // A pair with a running countdown is left to its own run, since the vector loop does not
        // handle countdown at all. Both ladders are checked, even for high pass, because give_back
        // writes the corner to both.
        if (pair.countdown >= 1 || !agrees(pair.a) || !agrees(pair.b))
            return false;
    }
    return true;
}

// Turns the lanes' scalar states into vectors, one array per state variable. The ladder argument
// picks a or b, so the same code loads either half of the pairs.
template <typename Lanes>
typename LadderLanes<Lanes>::Ladders LadderLanes<Lanes>::take(
    const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes, AnalogFilter FilterPair::*ladder)
{
    alignas(16) std::array<std::array<float, simd::WIDTH>, 5> values{};
    std::array<std::int32_t, simd::WIDTH> silence{};
    // Lanes beyond the given ones keep this count and zero state. They count as silent from the
    // first sample, so they do not stop tick from leaving early when the real lanes are silent.
    silence.fill(STOPPED_COUNT);
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        const AnalogFilter& filter = pairs[l]->*ladder;
        values[0][l] = filter.y1;
        values[1][l] = filter.y2;
        values[2][l] = filter.y3;
        values[3][l] = filter.y4;
        values[4][l] = filter.old_x;
        silence[l] = filter.silence_counter;
    }
    Ladders ladders{};
    ladders.y1 = Lanes::load(values[0].data());
    ladders.y2 = Lanes::load(values[1].data());
    ladders.y3 = Lanes::load(values[2].data());
    ladders.y4 = Lanes::load(values[3].data());
    ladders.old_x = Lanes::load(values[4].data());
    ladders.silence = simd::IntLanes<Lanes>::load(silence.data());
    // Recoveries are counted from zero within the block, because give adds them to the filter's
    // own total.
    ladders.recovered.fill(0);
    return ladders;
}

// The reverse of take, for the first lanes only; whatever the spare lanes hold is dropped.
template <typename Lanes>
void LadderLanes<Lanes>::give(const Ladders& ladders, const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                              int lanes, AnalogFilter FilterPair::*ladder)
{
    alignas(16) std::array<std::array<float, simd::WIDTH>, 5> values{};
    std::array<std::int32_t, simd::WIDTH> silence{};
    Lanes::store(values[0].data(), ladders.y1);
    Lanes::store(values[1].data(), ladders.y2);
    Lanes::store(values[2].data(), ladders.y3);
    Lanes::store(values[3].data(), ladders.y4);
    Lanes::store(values[4].data(), ladders.old_x);
    simd::IntLanes<Lanes>::store(silence.data(), ladders.silence);
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        AnalogFilter& filter = pairs[l]->*ladder;
        // Both copies get the same value, which is what runs_side_by_side asks for at the start of
        // the next block.
        filter.y1 = filter.old_y1 = values[0][l];
        filter.y2 = filter.old_y2 = values[1][l];
        filter.y3 = filter.old_y3 = values[2][l];
        filter.y4 = values[3][l];
        filter.old_x = values[4][l];
        filter.silence_counter = silence[l];
        filter.recoveries += ladders.recovered[l];
    }
}

// AnalogFilter::tick_low_pass or tick_high_pass in every lane.
template <typename Lanes>
template <bool HIGH_PASS>
typename Lanes::Floats LadderLanes<Lanes>::tick(Ladders& ladders, Floats x, const Tuning& tuning)
{
    // One tuning serves all lanes here; the packed chain calls the other overload, where the last
    // lane has a tuning of its own.
    return tick<HIGH_PASS>(ladders, x,
                           LaneTuning{Lanes::broadcast(tuning.p), Lanes::broadcast(tuning.k),
                                      Lanes::broadcast(tuning.r), Lanes::broadcast(tuning.resonance)});
}

// Advances one ladder by one sample in every lane. The members of ladders keep the previous
// sample's values until the end of the calculation, and each pole needs both the new and the
// previous output of the pole before it, so they must not be written earlier.
template <typename Lanes>
template <bool HIGH_PASS>
typename Lanes::Floats LadderLanes<Lanes>::tick(Ladders& ladders, Floats x, const LaneTuning& tuning)
{
    using Shaping = LaneShaping<Lanes>;
    const Floats zero = Lanes::broadcast(0.0f);
    x = Shaping::clean(x);
    // Silence needs both a zero input and a zero fourth pole; a ladder that still rings on a zero
    // input is not counted as silent.
    ladders.silence = count_where((x == zero) & (ladders.y4 == zero), ladders.silence);
    const Mask silent = greater(ladders.silence, AnalogFilter::SILENCE_SAMPLES);
    const int silent_lanes = bits(silent);
    // Leaving here skips all the arithmetic, and the poles and old_x keep their values; only the
    // silence count has moved on.
    if (silent_lanes == Shaping::ALL_LANES)
        return zero;

    const Floats p = tuning.p;
    const Floats k = tuning.k;
    // The feedback takes y4 from the previous sample, so the loop through the four poles has one
    // sample of delay.
    Floats input = x - tuning.r * ladders.y4;
    if constexpr (HIGH_PASS)
        input = Shaping::flush(input);
    Floats y1 = Shaping::flush(ladders.y1);
    // Each pole is p * input + p * previous input - k * previous output. The second pole's
    // previous input is ladders.y1, the first pole's stored output, and so on down the ladder.
    y1 = p * input + p * ladders.old_x - k * y1;
    Floats y2 = p * y1 + p * ladders.y1 - k * ladders.y2;
    Floats y3 = p * y2 + p * ladders.y2 - k * ladders.y3;
    Floats y4 = p * y3 + p * ladders.y3 - k * ladders.y4;
    y4 = Shaping::flush(y4 - y4 * y4 * y4 / Lanes::broadcast(CUBIC_CLIP_DIVISOR));
    // Flushed only now, after y3 and y4 were formed from the unflushed values. Moving this up
    // could change the output bits.
    y2 = Shaping::flush(y2);
    y3 = Shaping::flush(y3);
    Floats old_x = input;

    // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
    const Mask broken = ~Shaping::finite(y4) & ~silent;
    if (const int broken_lanes = bits(broken); broken_lanes != 0) [[unlikely]]
    {
        // Each set bit of the mask adds one to its lane: a mask of 5 (binary 0101) counts a
        // recovery in lanes 0 and 2.
        for (int lane = 0; lane < simd::WIDTH; ++lane)
            ladders.recovered[static_cast<std::size_t>(lane)] += (broken_lanes >> lane) & 1;
        y1 = zero_where(broken, y1);
        y2 = zero_where(broken, y2);
        y3 = zero_where(broken, y3);
        y4 = zero_where(broken, y4);
        old_x = zero_where(broken, old_x);
        // A restarted lane counts its silence from zero again, so it is not stopped by a count
        // gathered before the restart.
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
    Floats y;
    // Uses the y4 just stored, so high pass is the input less this sample's low pass, and a
    // restarted lane subtracts zero.
    if constexpr (HIGH_PASS)
        y = Shaping::flush(Shaping::clamp(input - ladders.y4, -HIGH_PASS_LIMIT, HIGH_PASS_LIMIT));
    else
        y = Shaping::flush(
            Shaping::softclip(Shaping::softsum(ladders.y4, ladders.y3 * tuning.resonance)));
    // In a mixed vector the silent lanes were calculated along with the others, so their output is
    // forced to the zero that a stopped ladder gives.
    return zero_where(silent, y);
}

// One stage's block in progress. front(i) runs the first ladder and leaves its result in the ring,
// back(j) picks it up SKEW samples later, and give_back returns the state to the pairs. The pairs
// and signals are held by reference and must outlive the stage.
template <typename Lanes> template <int TYPE, int LANES> struct LadderLanes<Lanes>::Stage
{
    using Shaping = LaneShaping<Lanes>;
    // At least one vector lane must stay spare; the chain puts the last stage's lane there.
    static_assert(LANES >= 1 && LANES <= StageLaneSignals::MAX_LANES && LANES < simd::WIDTH);
    // Low pass runs b then a on b's output, band pass b's high pass then a's
    // low pass; high pass has only a, on the soft-clipped input.
    static constexpr bool TWO_LADDERS = TYPE != FilterPair::HIGH_PASS;

    // The corner is read from the first pair's a alone, so every ladder of the stage must already
    // agree with it, as runs_side_by_side checks.
    Stage(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& stage_pairs, const StageLaneSignals& stage_signals)
        : pairs(stage_pairs)
        , signals(stage_signals)
        , corner(corner_of(stage_pairs[0]->a))
        , a(take(stage_pairs, LANES, &FilterPair::a))
    {
        if constexpr (TWO_LADDERS)
            b = take(pairs, LANES, &FilterPair::b);
    }

    // The stage's own inputs of sample i, as one vector.
    VELKORA_LANES_INLINE Floats input(int i) const
    {
        // Inputs past LANES are not touched, so a one-lane stage needs only its first input
        // pointer for this.
        const auto in = [this, i](int lane) { return lane < LANES ? signals.inputs[static_cast<std::size_t>(lane)][i] : 0.0f; };
        return Lanes::set(in(0), in(1), in(2), 0.0f);
    }

    // Samples must come in order, each once, because follow moves the shared corner along with the
    // cutoff and resonance.
    VELKORA_LANES_INLINE void front(int i, Floats x)
    {
        follow(corner, signals.cutoff[i], signals.resonance[i]);
        // The mask works as a remainder only if RING is a power of two. RING must also exceed
        // SKEW, or a later front would overwrite a slot before its back has read it.
        Slot& slot = ring[static_cast<std::size_t>(i & (RING - 1))];
        // Kept with the sample, because by the time back runs, the corner has already moved on to
        // later samples.
        slot.tuning = {corner.p, corner.k, corner.r, corner.resonance};
        const Floats g = Shaping::drive(x, signals.distortion[i]);
        if constexpr (TYPE == FilterPair::LOW_PASS)
            slot.h = tick<false>(b, g, slot.tuning);
        else if constexpr (TYPE == FilterPair::BAND_PASS)
            slot.h = tick<true>(b, g, slot.tuning);
        else
            slot.h = Shaping::softclip(g);
    }

    // Needs front(j) to have run and its slot to be still in the ring. Low pass mixes the first
    // ladder's output into the second's; band pass scales the second's output to make up the
    // level.
    VELKORA_LANES_INLINE void back(int j)
    {
        const Slot& slot = ring[static_cast<std::size_t>(j & (RING - 1))];
        Floats v;
        if constexpr (TYPE == FilterPair::LOW_PASS)
            v = Shaping::softsum(tick<false>(a, slot.h, slot.tuning), slot.h);
        else if constexpr (TYPE == FilterPair::BAND_PASS)
            v = Lanes::broadcast(BAND_PASS_GAIN) * tick<false>(a, slot.h, slot.tuning);
        else
            v = tick<true>(a, slot.h, slot.tuning);
        alignas(16) float out[simd::WIDTH];
        // The drive is applied a second time, after the ladders, with the amount belonging to
        // sample j rather than to the sample front has reached.
        Lanes::store(out, Shaping::flush(Shaping::drive(v, signals.distortion[j])));
        for (int lane = 0; lane < LANES; ++lane)
            signals.outputs[static_cast<std::size_t>(lane)][j] = out[lane];
    }

    // To be called once, after the last back. Recoveries are added to the filters' totals, so a
    // second call would count them twice.
    void give_back() const
    {
        give(a, pairs, LANES, &FilterPair::a);
        if constexpr (TWO_LADDERS)
            give(b, pairs, LANES, &FilterPair::b);
        // Every ladder of a pair follows the corner, whether it runs or not.
        for (int lane = 0; lane < LANES; ++lane)
        {
            give_corner(corner, pairs[static_cast<std::size_t>(lane)]->a);
            give_corner(corner, pairs[static_cast<std::size_t>(lane)]->b);
        }
    }

    const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs;
    const StageLaneSignals& signals;
    Corner corner;
    Ladders a;
    Ladders b{};
    std::array<Slot, RING> ring{};
};

// Runs a block in three parts: fronts alone, fronts with backs SKEW behind, then the remaining
// backs. With count = SKEW + 2, the middle part finishes samples 0 and 1 and the last part
// finishes 2 to SKEW + 1.
template <typename Lanes>
template <int TYPE, int LANES>
void LadderLanes<Lanes>::run_block(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                                   const StageLaneSignals& signals, int count)
{
    Stage<TYPE, LANES> stage(pairs, signals);
    // For a block shorter than SKEW, lead equals count: the middle loop does not run and the last
    // loop starts at sample 0.
    const int lead = count < SKEW ? count : SKEW;
    int i = 0;
    for (; i < lead; ++i)
        stage.front(i, stage.input(i));
    for (; i < count; ++i)
    {
        stage.front(i, stage.input(i));
        stage.back(i - SKEW);
    }
    for (int j = count - lead; j < count; ++j)
        stage.back(j);
    stage.give_back();
}

// Runs three stages in one pass over the block. The start and end go through step, which checks
// the range for each ladder; the stretch where everything runs goes through packed_step, which
// does not. State moves between the two forms in pack and unpack.
template <typename Lanes>
template <int T1, int T2, int T3>
void LadderLanes<Lanes>::run_chain_block(
    const std::array<std::array<FilterPair*, StageLaneSignals::MAX_LANES>, 3>& pairs, const ChainSignals& signals,
    int count)
{
    constexpr int LANES = StageLaneSignals::MAX_LANES;
    Stage<T1, LANES> first(pairs[0], signals.stages[0]);
    Stage<T2, LANES> second(pairs[1], signals.stages[1]);
    Stage<T3, 1> third(pairs[2], signals.stages[2]);

    // FilterProcessor::prepare_input's tap: a negative level takes the raw oscillator.
    const auto tap = [&signals](int stage, int lane, int i) VELKORA_LANES_LAMBDA
    {
        const auto s = static_cast<std::size_t>(stage);
        const auto l = static_cast<std::size_t>(lane);
        const float level = signals.levels[s][l][i];
        const float previous = signals.stages[s - 1].outputs[l][i];
        // The sign of the level picks the source: 0.5 gives half the previous stage's output,
        // while -0.5 gives half the oscillator with its sign kept.
        return level >= 0.0f ? level * previous : -level * signals.oscillators[l][i];
    };
    const auto second_input = [&](int i) VELKORA_LANES_LAMBDA
    {
        std::array<float, LANES> in;
        for (int lane = 0; lane < LANES; ++lane)
        {
            in[static_cast<std::size_t>(lane)] = tap(1, lane, i);
            signals.formed_inputs[1][static_cast<std::size_t>(lane)][i] = in[static_cast<std::size_t>(lane)];
        }
        return Lanes::set(in[0], in[1], in[2], 0.0f);
    };
    // The last stage sums its three taps into its one lane; the spare lane
    // channels keep the taps, as the stage leaves them.
    const auto third_sum = [&](int i) VELKORA_LANES_LAMBDA
    {
        const float a = tap(2, 0, i);
        const float b = tap(2, 1, i);
        const float c = tap(2, 2, i);
        signals.formed_inputs[2][1][i] = b;
        signals.formed_inputs[2][2][i] = c;
        // The soft sum is not linear, so the grouping matters: the first two taps are summed
        // first, then the third.
        const float sum = soft::softsum(soft::softsum(a, b), c);
        signals.formed_inputs[2][0][i] = sum;
        return sum;
    };
    const auto third_input = [&](int i) VELKORA_LANES_LAMBDA { return Lanes::set(third_sum(i), 0.0f, 0.0f, 0.0f); };

    // At step t stage k runs its first ladders on sample t - k * CHAIN_SKEW and
    // its second ones SKEW samples earlier; a stage reads the sample the stage
    // before wrote in an earlier step.
    const auto step = [&](int t) VELKORA_LANES_LAMBDA
    {
        // Before the block a stage has not started and after it the stage has finished; this one
        // test covers both ends for each ladder.
        const auto runs = [count](int n) { return n >= 0 && n < count; };
        int i = t;
        if (runs(i))
            first.front(i, first.input(i));
        if (runs(i - SKEW))
            first.back(i - SKEW);
        i -= CHAIN_SKEW;
        if (runs(i))
            second.front(i, second_input(i));
        if (runs(i - SKEW))
            second.back(i - SKEW);
        i -= CHAIN_SKEW;
        if (runs(i))
            third.front(i, third_input(i));
        if (runs(i - SKEW))
            third.back(i - SKEW);
    };

    // While every stage runs both ladders, the last stage's one lane rides in
    // the first stage's spare lane: one vector of ladders less per step. The
    // lanes of a vector are independent, so each keeps its own stage's bits.
    static_assert(T1 == T3);
    using Shaping = LaneShaping<Lanes>;
    using First = Stage<T1, LANES>;
    // Index of the spare vector lane, the one after the first stage's lanes.
    constexpr int PACKED = LANES;
    Ladders packed_a{};
    Ladders packed_b{};
    std::array<PackedSlot, RING> packed_ring{};

    const auto lanes_of = [](Floats v)
    {
        std::array<float, simd::WIDTH> values{};
        Lanes::store(values.data(), v);
        return values;
    };
    const auto ints_of = [](Ints v)
    {
        std::array<std::int32_t, simd::WIDTH> values{};
        simd::IntLanes<Lanes>::store(values.data(), v);
        return values;
    };
    // The first stage's lanes with the last stage's lane in the spare one.
    const auto merge = [&](Floats front_lanes, Floats last_lane)
    {
        const auto f = lanes_of(front_lanes);
        return Lanes::set(f[0], f[1], f[2], lanes_of(last_lane)[0]);
    };
    // The recovery counts gathered so far move along with the state, so that the packed stretch
    // goes on counting from them.
    const auto merge_ladders = [&](const Ladders& f, const Ladders& last)
    {
        Ladders packed{};
        packed.y1 = merge(f.y1, last.y1);
        packed.y2 = merge(f.y2, last.y2);
        packed.y3 = merge(f.y3, last.y3);
        packed.y4 = merge(f.y4, last.y4);
        packed.old_x = merge(f.old_x, last.old_x);
        auto silence = ints_of(f.silence);
        silence[PACKED] = ints_of(last.silence)[0];
        packed.silence = simd::IntLanes<Lanes>::load(silence.data());
        packed.recovered = f.recovered;
        packed.recovered[PACKED] = last.recovered[0];
        return packed;
    };
    // Gives the packed lanes back; the stages' spare lanes keep what they held.
    const auto split = [&](Floats packed, Floats& f, Floats& last)
    {
        auto p = lanes_of(packed);
        auto own = lanes_of(f);
        f = Lanes::set(p[0], p[1], p[2], own[PACKED]);
        own = lanes_of(last);
        last = Lanes::set(p[PACKED], own[1], own[2], own[3]);
    };
    // Recoveries are assigned, not added, because the packed counts already include those from
    // before pack.
    const auto split_ladders = [&](const Ladders& packed, Ladders& f, Ladders& last)
    {
        split(packed.y1, f.y1, last.y1);
        split(packed.y2, f.y2, last.y2);
        split(packed.y3, f.y3, last.y3);
        split(packed.y4, f.y4, last.y4);
        split(packed.old_x, f.old_x, last.old_x);
        const auto p = ints_of(packed.silence);
        auto own = ints_of(f.silence);
        own[0] = p[0];
        own[1] = p[1];
        own[2] = p[2];
        f.silence = simd::IntLanes<Lanes>::load(own.data());
        own = ints_of(last.silence);
        own[0] = p[PACKED];
        last.silence = simd::IntLanes<Lanes>::load(own.data());
        for (std::size_t lane = 0; lane < PACKED; ++lane)
            f.recovered[lane] = packed.recovered[lane];
        last.recovered[0] = packed.recovered[PACKED];
    };
    const auto pair_tuning = [](const Tuning& f, const Tuning& last) VELKORA_LANES_LAMBDA
    {
        return LaneTuning{Lanes::set(f.p, f.p, f.p, last.p), Lanes::set(f.k, f.k, f.k, last.k),
                          Lanes::set(f.r, f.r, f.r, last.r),
                          Lanes::set(f.resonance, f.resonance, f.resonance, last.resonance)};
    };
    // Where the first and the last stage are at step t.
    const auto last_sample = [](int t) VELKORA_LANES_LAMBDA { return t - 2 * CHAIN_SKEW; };
    // The two steps whose second ladders are still to run.
    const auto pack = [&](int t)
    {
        packed_a = merge_ladders(first.a, third.a);
        if constexpr (First::TWO_LADDERS)
            packed_b = merge_ladders(first.b, third.b);
        // These steps have run their fronts but not their backs. One step stands for sample
        // pending in the first stage and pending - 2 * CHAIN_SKEW in the last, so the two ring
        // slots differ while the packed ring is indexed by the step.
        for (int pending = t - SKEW; pending < t; ++pending)
        {
            const auto& f = first.ring[static_cast<std::size_t>(pending & (RING - 1))];
            const auto& last = third.ring[static_cast<std::size_t>(last_sample(pending) & (RING - 1))];
            packed_ring[static_cast<std::size_t>(pending & (RING - 1))] = {merge(f.h, last.h),
                                                                            pair_tuning(f.tuning, last.tuning)};
        }
    };
    // Undoes pack at step t, so that step can go on with the separate stages. The corners need no
    // copying: packed_step moves those of the stages themselves.
    const auto unpack = [&](int t)
    {
        split_ladders(packed_a, first.a, third.a);
        if constexpr (First::TWO_LADDERS)
            split_ladders(packed_b, first.b, third.b);
        for (int pending = t - SKEW; pending < t; ++pending)
        {
            const PackedSlot& packed = packed_ring[static_cast<std::size_t>(pending & (RING - 1))];
            const auto h = lanes_of(packed.h);
            const auto p = lanes_of(packed.tuning.p);
            const auto k = lanes_of(packed.tuning.k);
            const auto r = lanes_of(packed.tuning.r);
            const auto resonance = lanes_of(packed.tuning.resonance);
            // A spare lane's first ladder gives zero.
            first.ring[static_cast<std::size_t>(pending & (RING - 1))] = {Lanes::set(h[0], h[1], h[2], 0.0f),
                                                                           {p[0], k[0], r[0], resonance[0]}};
            third.ring[static_cast<std::size_t>(last_sample(pending) & (RING - 1))] = {
                Lanes::set(h[PACKED], 0.0f, 0.0f, 0.0f), {p[PACKED], k[PACKED], r[PACKED], resonance[PACKED]}};
        }
    };
    // Shaping::drive with the first stage's amount and the last stage's in its lane.
    const auto drive = [](Floats x, float amount, float last_amount) VELKORA_LANES_LAMBDA
    {
        // Both amounts must be zero for the shortcut; one driven stage is enough to need the
        // arctangent.
        if (amount == 0.0f && last_amount == 0.0f) [[likely]]
            return x;
        const Floats a = Lanes::set(amount, amount, amount, last_amount);
        const Floats driven = LaneArctangent<Lanes>::atan(Lanes::broadcast(soft::DRIVE_STEEPNESS) * x)
                                  / Lanes::broadcast(soft::DRIVE_MAKEUP) * a
                              + (Lanes::broadcast(1.0f) - a) * x;
        // A lane with amount zero passes x through bit for bit. With amounts 0.5 and 0.0, the
        // first three lanes get half shaped and half plain signal, and the last lane is unchanged.
        return select(a == Lanes::broadcast(0.0f), x, driven);
    };
    const StageLaneSignals& s0 = signals.stages[0];
    const StageLaneSignals& s2 = signals.stages[2];
    // The same work as step for FULL <= t < count, without range checks. At t = FULL, the last
    // stage's second ladder is exactly at sample 0, the earliest it may write.
    const auto packed_step = [&](int t) VELKORA_LANES_LAMBDA
    {
        const int u = last_sample(t);
        follow(first.corner, s0.cutoff[t], s0.resonance[t]);
        follow(third.corner, s2.cutoff[u], s2.resonance[u]);
        // third_sum reads the second stage's output before that stage runs in this step, so the
        // sample must come from an earlier step. That holds as long as CHAIN_SKEW is greater than
        // SKEW.
        const Floats x = Lanes::set(s0.inputs[0][t], s0.inputs[1][t], s0.inputs[2][t], third_sum(u));
        PackedSlot& slot = packed_ring[static_cast<std::size_t>(t & (RING - 1))];
        slot.tuning = pair_tuning({first.corner.p, first.corner.k, first.corner.r, first.corner.resonance},
                                  {third.corner.p, third.corner.k, third.corner.r, third.corner.resonance});
        const Floats g = drive(x, s0.distortion[t], s2.distortion[u]);
        if constexpr (T1 == FilterPair::LOW_PASS)
            slot.h = tick<false>(packed_b, g, slot.tuning);
        else if constexpr (T1 == FilterPair::BAND_PASS)
            slot.h = tick<true>(packed_b, g, slot.tuning);
        else
            slot.h = Shaping::softclip(g);

        const int j = t - SKEW;
        const PackedSlot& back_slot = packed_ring[static_cast<std::size_t>(j & (RING - 1))];
        Floats v;
        if constexpr (T1 == FilterPair::LOW_PASS)
            v = Shaping::softsum(tick<false>(packed_a, back_slot.h, back_slot.tuning), back_slot.h);
        else if constexpr (T1 == FilterPair::BAND_PASS)
            v = Lanes::broadcast(BAND_PASS_GAIN) * tick<false>(packed_a, back_slot.h, back_slot.tuning);
        else
            v = tick<true>(packed_a, back_slot.h, back_slot.tuning);
        alignas(16) float out[simd::WIDTH];
        // Each stage's drive amount is taken at its own sample: j for the first stage and 2 *
        // CHAIN_SKEW earlier for the last.
        Lanes::store(out, Shaping::flush(drive(v, s0.distortion[j], s2.distortion[j - 2 * CHAIN_SKEW])));
        for (int lane = 0; lane < PACKED; ++lane)
            s0.outputs[static_cast<std::size_t>(lane)][j] = out[lane];
        s2.outputs[0][j - 2 * CHAIN_SKEW] = out[PACKED];

        // The second stage keeps its own vectors. Its input is the first stage's output at sample
        // i, which was written in an earlier step.
        const int i = t - CHAIN_SKEW;
        second.front(i, second_input(i));
        second.back(i - SKEW);
    };

    // From this step on every stage has both ladders running.
    constexpr int FULL = 2 * CHAIN_SKEW + SKEW;
    // The last sample, count - 1, leaves the last stage's second ladder at step count - 1 + FULL,
    // so this many steps finish all stages.
    const int steps = count + FULL;
    const int ramp_end = count < FULL ? count : FULL;
    int t = 0;
    for (; t < ramp_end; ++t)
        step(t);
    // A block of FULL samples or fewer has no stretch where everything runs, so it skips packing
    // and goes through step from start to end.
    if (t < count)
    {
        pack(t);
#if VELKORA_SIMD_HAS_AVX2 && VELKORA_SIMD_HAS_SSE2
        // Two 256-bit vectors take the four of a step; the state comes back
        // to these lanes for the last steps and the hand-back.
        if constexpr (std::is_same_v<Lanes, simd::Sse2Lanes>)
            if (simd::avx2_lanes())
            {
                FilterChainWideLanes::run_packed(
                    PackedChain{packed_a, packed_b, packed_ring, second.a, second.b, second.ring, first.corner,
                                second.corner, third.corner},
                    T1, signals, t, count);
                // The wide loop has covered the steps up to count, so the loop below does nothing
                // and unpack finds the state as if packed_step had run.
                t = count;
            }
#endif
        for (; t < count; ++t)
            packed_step(t);
        // Here t equals count, and the ring still holds the last SKEW steps, whose backs are
        // finished by step below.
        unpack(t);
    }
    for (; t < steps; ++t)
        step(t);

    first.give_back();
    second.give_back();
    third.give_back();
}

// Plays one stage by itself. The side-by-side path and the pairs' own run read and write the same
// signals, so the choice can change from block to block.
template <typename Lanes>
void LadderLanes<Lanes>::run(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes, int type,
                             const StageLaneSignals& signals, int count)
{
    // Set even for an empty block, and before the check below, since the pairs' own run is not
    // told the type.
    for (int lane = 0; lane < lanes; ++lane)
        pairs[static_cast<std::size_t>(lane)]->set_type(type);
    if (count <= 0)
        return;
    if (!runs_side_by_side(pairs, lanes, type)) [[unlikely]]
    {
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto l = static_cast<std::size_t>(lane);
            pairs[l]->run(signals.inputs[l], signals.outputs[l], signals.cutoff, signals.resonance, signals.distortion,
                          count);
        }
        return;
    }
    // Turns the lane count into a template argument so that the loops over lanes have a fixed
    // length; a count other than 1 or 2 runs three lanes.
    const auto for_lanes = [&]<int TYPE>()
    {
        switch (lanes)
        {
        case 1:
            run_block<TYPE, 1>(pairs, signals, count);
            break;
        case 2:
            run_block<TYPE, 2>(pairs, signals, count);
            break;
        default:
            run_block<TYPE, 3>(pairs, signals, count);
            break;
        }
    };
    switch (type)
    {
    case FilterPair::LOW_PASS:
        for_lanes.template operator()<FilterPair::LOW_PASS>();
        break;
    case FilterPair::BAND_PASS:
        for_lanes.template operator()<FilterPair::BAND_PASS>();
        break;
    // Only high pass can arrive here, because runs_side_by_side turned down the types other than
    // these three.
    default:
        for_lanes.template operator()<FilterPair::HIGH_PASS>();
        break;
    }
}

// Says only that the three types are equal, which the packed lanes need. It does not look at the
// filters' state or at whether the type is one the ladders know.
template <typename Lanes> bool LadderLanes<Lanes>::chains(const std::array<int, 3>& types)
{
    return types[1] == types[0] && types[2] == types[0];
}

// The caller must have made sure that chains holds and that each stage could run side by side.
// Only types[0] is read, and a type other than low or band pass runs as high pass.
template <typename Lanes>
void LadderLanes<Lanes>::run_chain(const std::array<std::array<FilterPair*, StageLaneSignals::MAX_LANES>, 3>& pairs,
                                   const std::array<int, 3>& types, const ChainSignals& signals, int count)
{
    if (count <= 0)
        return;
    switch (types[0])
    {
    case FilterPair::LOW_PASS:
        run_chain_block<FilterPair::LOW_PASS, FilterPair::LOW_PASS, FilterPair::LOW_PASS>(pairs, signals, count);
        break;
    case FilterPair::BAND_PASS:
        run_chain_block<FilterPair::BAND_PASS, FilterPair::BAND_PASS, FilterPair::BAND_PASS>(pairs, signals, count);
        break;
    default:
        run_chain_block<FilterPair::HIGH_PASS, FilterPair::HIGH_PASS, FilterPair::HIGH_PASS>(pairs, signals, count);
        break;
    }
}

// The member templates are defined in this source file, so each lane type used elsewhere has to be
// instantiated here.
template class LadderLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
template class LadderLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
