#include "filters/LadderLanes.h"

#include "common/LaneShaping.h"
#include "common/SoftShaping.h"

#include <bit>
#include <cstdint>


namespace velkora
{
namespace
{
// The second ladders run this many samples behind the first: at one sample
// the second ladders' input would sit on the first ones' pole chain.
constexpr int SKEW = 2;
// Room for the samples between the two ladders; a power of two.
constexpr int RING = 4;
static_assert(RING > SKEW && (RING & (RING - 1)) == 0);
constexpr float CUBIC_CLIP_DIVISOR = 6.0f;
constexpr float HIGH_PASS_LIMIT = 1.0f;
// Band pass sums two halves of the passband back to full level.
constexpr float BAND_PASS_GAIN = 2.0f;
// A spare lane starts stopped, as a ladder long silent.
constexpr std::int32_t STOPPED_COUNT = AnalogFilter::SILENCE_SAMPLES + 1;

bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
}  // namespace

template <typename Lanes> typename LadderLanes<Lanes>::Corner LadderLanes<Lanes>::corner_of(const AnalogFilter& filter)
{
    return {filter.p,           filter.k,
            filter.r,           filter.resonance,
            filter.last_cutoff, filter.last_resonance,
            filter.recompute,   filter.get_sample_rate()};
}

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

template <typename Lanes>
bool LadderLanes<Lanes>::runs_side_by_side(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes,
                                           int type)
{
    if (type != FilterPair::LOW_PASS && type != FilterPair::BAND_PASS && type != FilterPair::HIGH_PASS)
        return false;
    const Corner reference = corner_of(pairs[0]->a);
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
        if (pair.countdown >= 1 || !agrees(pair.a) || !agrees(pair.b))
            return false;
    }
    return true;
}

template <typename Lanes>
typename LadderLanes<Lanes>::Ladders LadderLanes<Lanes>::take(
    const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes, AnalogFilter FilterPair::*ladder)
{
    alignas(16) std::array<std::array<float, simd::WIDTH>, 5> values{};
    std::array<std::int32_t, simd::WIDTH> silence{};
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
    ladders.recovered.fill(0);
    return ladders;
}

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
        filter.y1 = filter.old_y1 = values[0][l];
        filter.y2 = filter.old_y2 = values[1][l];
        filter.y3 = filter.old_y3 = values[2][l];
        filter.y4 = values[3][l];
        filter.old_x = values[4][l];
        filter.silence_counter = silence[l];
        filter.recoveries += ladders.recovered[l];
    }
}

// AnalogFilter::update, once for every ladder of the stage.
template <typename Lanes> void LadderLanes<Lanes>::follow(Corner& corner, float cutoff, float q)
{
    if (!corner.recompute && cutoff == corner.last_cutoff && q == corner.last_resonance) [[likely]]
        return;
    corner.recompute = false;
    corner.last_cutoff = cutoff;
    corner.last_resonance = q;
    const float hz = AnalogFilter::cutoff_to_hz(cutoff);
    corner.resonance = AnalogFilter::resonance_for(q);
    const AnalogFilter::Tuning tuning = AnalogFilter::tuning_for(hz, corner.rate);
    corner.p = tuning.p;
    corner.k = tuning.k;
    corner.r = AnalogFilter::feedback_for(tuning, corner.resonance);
}

// AnalogFilter::tick_low_pass or tick_high_pass in every lane.
template <typename Lanes>
template <bool HIGH_PASS>
typename Lanes::Floats LadderLanes<Lanes>::tick(Ladders& ladders, Floats x, const Tuning& tuning)
{
    using Shaping = LaneShaping<Lanes>;
    const Floats zero = Lanes::broadcast(0.0f);
    x = Shaping::clean(x);
    ladders.silence = count_where((x == zero) & (ladders.y4 == zero), ladders.silence);
    const Mask silent = greater(ladders.silence, AnalogFilter::SILENCE_SAMPLES);
    const int silent_lanes = bits(silent);
    if (silent_lanes == Shaping::ALL_LANES)
        return zero;

    const Floats p = Lanes::broadcast(tuning.p);
    const Floats k = Lanes::broadcast(tuning.k);
    Floats input = x - Lanes::broadcast(tuning.r) * ladders.y4;
    if constexpr (HIGH_PASS)
        input = Shaping::flush(input);
    Floats y1 = Shaping::flush(ladders.y1);
    y1 = p * input + p * ladders.old_x - k * y1;
    Floats y2 = p * y1 + p * ladders.y1 - k * ladders.y2;
    Floats y3 = p * y2 + p * ladders.y2 - k * ladders.y3;
    Floats y4 = p * y3 + p * ladders.y3 - k * ladders.y4;
    y4 = Shaping::flush(y4 - y4 * y4 * y4 / Lanes::broadcast(CUBIC_CLIP_DIVISOR));
    y2 = Shaping::flush(y2);
    y3 = Shaping::flush(y3);
    Floats old_x = input;

    // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
    const Mask broken = ~Shaping::finite(y4) & ~silent;
    if (const int broken_lanes = bits(broken); broken_lanes != 0) [[unlikely]]
    {
        for (int lane = 0; lane < simd::WIDTH; ++lane)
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
    Floats y;
    if constexpr (HIGH_PASS)
        y = Shaping::flush(Shaping::clamp(input - ladders.y4, -HIGH_PASS_LIMIT, HIGH_PASS_LIMIT));
    else
        y = Shaping::flush(
            Shaping::softclip(Shaping::softsum(ladders.y4, ladders.y3 * Lanes::broadcast(tuning.resonance))));
    return zero_where(silent, y);
}

template <typename Lanes>
template <int TYPE, int LANES>
void LadderLanes<Lanes>::run_block(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs,
                                   const StageLaneSignals& signals, int count)
{
    using Shaping = LaneShaping<Lanes>;
    static_assert(LANES >= 1 && LANES <= StageLaneSignals::MAX_LANES && LANES < simd::WIDTH);
    // Low pass runs b then a on b's output, band pass b's high pass then a's
    // low pass; high pass has only a, on the soft-clipped input.
    constexpr bool TWO_LADDERS = TYPE != FilterPair::HIGH_PASS;

    Corner corner = corner_of(pairs[0]->a);
    Ladders a = take(pairs, LANES, &FilterPair::a);
    Ladders b{};
    if constexpr (TWO_LADDERS)
        b = take(pairs, LANES, &FilterPair::b);

    // What the second ladders take from the first, SKEW samples later.
    struct Slot
    {
        Floats h;
        Tuning tuning;
    };
    std::array<Slot, RING> ring{};

    const auto input = [&signals](int lane, int i) VELKORA_LANES_LAMBDA
    {
        return lane < LANES ? signals.inputs[static_cast<std::size_t>(lane)][i] : 0.0f;
    };
    // Both steps inline into the sample loops, so that the state stays in registers.
    const auto front = [&](int i) VELKORA_LANES_LAMBDA
    {
        follow(corner, signals.cutoff[i], signals.resonance[i]);
        Slot& slot = ring[static_cast<std::size_t>(i & (RING - 1))];
        slot.tuning = {corner.p, corner.k, corner.r, corner.resonance};
        const float amount = signals.distortion[i];
        const Floats g = Shaping::drive(Lanes::set(input(0, i), input(1, i), input(2, i), 0.0f), amount);
        if constexpr (TYPE == FilterPair::LOW_PASS)
            slot.h = tick<false>(b, g, slot.tuning);
        else if constexpr (TYPE == FilterPair::BAND_PASS)
            slot.h = tick<true>(b, g, slot.tuning);
        else
            slot.h = Shaping::softclip(g);
    };
    const auto back = [&](int j) VELKORA_LANES_LAMBDA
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
        Lanes::store(out, Shaping::flush(Shaping::drive(v, signals.distortion[j])));
        for (int lane = 0; lane < LANES; ++lane)
            signals.outputs[static_cast<std::size_t>(lane)][j] = out[lane];
    };

    const int lead = count < SKEW ? count : SKEW;
    int i = 0;
    for (; i < lead; ++i)
        front(i);
    for (; i < count; ++i)
    {
        front(i);
        back(i - SKEW);
    }
    for (int j = count - lead; j < count; ++j)
        back(j);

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

template <typename Lanes>
void LadderLanes<Lanes>::run(const std::array<FilterPair*, StageLaneSignals::MAX_LANES>& pairs, int lanes, int type,
                             const StageLaneSignals& signals, int count)
{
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
    default:
        for_lanes.template operator()<FilterPair::HIGH_PASS>();
        break;
    }
}

template class LadderLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
template class LadderLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
