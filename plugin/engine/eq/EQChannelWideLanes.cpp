/*
 * Runs one EQ channel, or two side by side, over a block of samples in place, with a channel's
 * seven bands and a spare lane in one eight-lane vector. A run copies the channel's filter state
 * into its own vectors with start(), steps the samples in ascending order and writes the state
 * back with finish(). A sample goes through resonance update, rest check, ladders and biquads into
 * a row of band outputs. The rows of a span are then summed, mixed with the dry samples and
 * driven, which overwrites those samples, so a span must be filtered before it is mixed. Two
 * channels go through in lockstep in 256-bit vectors, or share 512-bit vectors where the processor
 * offers them.
 */
#include "eq/EQChannelWideLanes.h"

#if VELKORA_SIMD_HAS_AVX2

#include "eq/EQChannelSteps.h"

#include "common/SixteenLanes.h"
#include "common/WideLanes.h"

#include "filters/AnalogFilter.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace velkora
{
namespace
{
using namespace eq_steps;
using Lanes = simd::DefaultLanes;
using Mix = eq_steps::Mixing<Lanes>;

// Eight lanes for seven bands: lane 7 is the spare one, whose level is zero. Its output is written
// with the others, but no band sum reads it.
constexpr int LANES = wide::LANE_COUNT;
static_assert(LANES == PADDED_BANDS, "one group holds a channel's bands");

// A channel's two groups of four lanes as one of eight and back, band b in lane b.
template <typename L = Lanes> VELKORA_WIDE_INLINE __m256 joined(typename L::Floats low, typename L::Floats high)
{
#if VELKORA_SIMD_HAS_SSE2
    // The intrinsic takes the high half first, so the arguments stand in the reverse of the lane
    // order.
    if constexpr (std::is_same_v<L, simd::Sse2Lanes>)
        return _mm256_set_m128(high.v, low.v);
    else
#endif
    {
        // Other lane types go through memory. The aligned load needs 32 bytes of alignment, which
        // a plain float array does not promise.
        alignas(32) float v[LANES];
        L::store(v, low);
        L::store(v + simd::WIDTH, high);
        return _mm256_load_ps(v);
    }
}

// The inverse of joined(): lanes 0-3 go to low and lanes 4-7 to high. It works through memory, so
// it does not depend on what Lanes::Floats is made of.
VELKORA_WIDE_INLINE void split(__m256 a, Lanes::Floats& low, Lanes::Floats& high)
{
    alignas(32) float v[LANES];
    _mm256_store_ps(v, a);
    low = Lanes::load(v);
    high = Lanes::load(v + simd::WIDTH);
}

// joined() for the silence counters, which have to stay integers: as floats, counts above 2^24
// would lose their last digits.
VELKORA_WIDE_INLINE __m256i joined_ints(Lanes::Ints low, Lanes::Ints high)
{
    alignas(32) std::int32_t v[LANES];
    simd::IntLanes<Lanes>::store(v, low);
    simd::IntLanes<Lanes>::store(v + simd::WIDTH, high);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
}

// The inverse of joined_ints(), used when the counters go back to the channel's groups.
VELKORA_WIDE_INLINE void split_ints(__m256i a, Lanes::Ints& low, Lanes::Ints& high)
{
    alignas(32) std::int32_t v[LANES];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), a);
    low = simd::IntLanes<Lanes>::load(v);
    high = simd::IntLanes<Lanes>::load(v + simd::WIDTH);
}

}  // namespace

// One channel's pass over a block, EQChannelLanes' Run with one group of
// eight lanes: the state stays in the run's registers until finish() hands it
// back to the channel's two groups.
class EQChannelWideLanes::Run
{
public:
    using Group = Channel::Group;

    // A channel's bands as its two groups hold them, band b in lane b.
    struct Bands
    {
        // p weighs the current and the previous input of a pole, k its previous output. The two
        // pade values turn resonance into r, the share of the last pole that is fed back to the
        // ladder's input.
        __m256 p, k, pade_numerator, pade_denominator, resonance, r;
        // The four poles' last outputs. old_x is the first pole's previous input, that is the
        // sample after the feedback was subtracted, not the raw sample.
        __m256 y1, y2, y3, y4, old_x;
        // Counts samples whose input and last pole are both zero. Above
        // AnalogFilter::SILENCE_SAMPLES the lane's ladder stops and its poles are frozen.
        __m256i silence;
        // The biquads: c0 to c2 weigh the input, c3 and c4 the output, and v1 and v2 carry sums
        // over to the next sample.
        __m256 c0, c1, c2, c3, c4, v1, v2;
    };

    // Copies the recompute flag before start() clears it in the channel. The copy makes the first
    // sample set the feedback even when its resonance equals the last one.
    Run(Channel& channel_lanes, float* samples, const EQChannelControls& channel_controls)
        : lanes(channel_lanes)
        , x(samples)
        , controls(channel_controls)
        , retune(channel_lanes.recompute)
    {
    }

    // AnalogFilter::update_hz: a pending retune takes the first sample's resonance.
    VELKORA_WIDE_INLINE void start()
    {
        // Corners are tuned before the groups are read, because the vectors below are copies: a
        // later tuning would not reach this run.
        if (lanes.recompute)
        {
            lanes.tune_corners();
            lanes.recompute = false;
        }
        const Group& low = lanes.groups[0];
        const Group& high = lanes.groups[1];
        bands.p = joined(low.p, high.p);
        bands.k = joined(low.k, high.k);
        bands.pade_numerator = joined(low.pade_numerator, high.pade_numerator);
        bands.pade_denominator = joined(low.pade_denominator, high.pade_denominator);
        bands.resonance = joined(low.resonance, high.resonance);
        bands.r = joined(low.r, high.r);
        bands.y1 = joined(low.y1, high.y1);
        bands.y2 = joined(low.y2, high.y2);
        bands.y3 = joined(low.y3, high.y3);
        bands.y4 = joined(low.y4, high.y4);
        bands.old_x = joined(low.old_x, high.old_x);
        bands.silence = joined_ints(low.silence, high.silence);
        bands.c0 = joined(low.c0, high.c0);
        bands.c1 = joined(low.c1, high.c1);
        bands.c2 = joined(low.c2, high.c2);
        bands.c3 = joined(low.c3, high.c3);
        bands.c4 = joined(low.c4, high.c4);
        bands.v1 = joined(low.v1, high.v1);
        bands.v2 = joined(low.v2, high.v2);
    }

    // Hands the state back to the channel. Until this has run, the channel's groups still hold the
    // values from before the block, so it must follow the last sample.
    VELKORA_WIDE_INLINE void finish()
    {
        // The samples skipped at rest are not yet in the silence counters. They have to be added
        // before the counters are split, or the next block would start with too low a count.
        wake();
        Group& low = lanes.groups[0];
        Group& high = lanes.groups[1];
        // Tuning and coefficients are the channel's own and unchanged.
        split(bands.resonance, low.resonance, high.resonance);
        split(bands.r, low.r, high.r);
        split(bands.y1, low.y1, high.y1);
        split(bands.y2, low.y2, high.y2);
        split(bands.y3, low.y3, high.y3);
        split(bands.y4, low.y4, high.y4);
        split(bands.old_x, low.old_x, high.old_x);
        split_ints(bands.silence, low.silence, high.silence);
        split(bands.v1, low.v1, high.v1);
        split(bands.v2, low.v2, high.v2);
        // Added to the channel's total rather than assigned, so recoveries of earlier blocks stay
        // counted.
        lanes.recoveries += recovered;
    }

    // The part of sample i before the filters; answers whether it rests
    // (every band +0, written to out).
    VELKORA_WIDE_INLINE bool rests(int i, float* out)
    {
        // The resonance follows the shape control sample by sample: a shape of 0.5 gives q = 0.8 *
        // 0.5 = 0.4. This comes before the rest check, so that a resting channel wakes with the
        // feedback of the current sample.
        const float q = RESONANCE_SCALE * controls.shape[i];
        // The division in set_feedback() is saved while the shape stands still, also across
        // blocks, since last_resonance lives in the channel. A NaN equals nothing, itself
        // included, so it sets the feedback anew on every sample.
        if (retune || !(q == lanes.last_resonance)) [[unlikely]]
        {
            retune = false;
            lanes.last_resonance = q;
            set_feedback(wide::c(q));
        }
        // At rest, a zero sample would give zeros and leave the filters as they are, so the whole
        // step can be skipped.
        if (at_rest)
        {
            // Both +0 and -0 pass this test. A NaN does not, so it wakes the channel and goes
            // through the filters' own handling.
            if (x[i] == 0.0f)
            {
                // Owed to the silence counters, and paid by wake().
                ++rested;
                // The row is written even at rest, because the mix still reads it when another
                // sample of the same span did run. out has to be aligned to 32 bytes.
                _mm256_store_ps(out, _mm256_setzero_ps());
                return true;
            }
            // Woken before the sample runs, so that the ladders compare complete counters with the
            // silence limit.
            wake();
        }
        return false;
    }

    // The ladders' input for sample i.
    VELKORA_WIDE_INLINE __m256 ladder_input(int i, __m256 levels) const { return wide::mul(wide::c(x[i]), levels); }

    // The part after the ladders: the biquads into out[0..LANES).
    VELKORA_WIDE_INLINE void after_ladders(__m256 y, bool stopped, float* out)
    {
        // Rest is possible only once all eight ladders have stopped. Then y is zero in every lane,
        // and what is left to prove is that the biquads have settled too.
        if (stopped) [[unlikely]]
        {
            // A step that gave zero and left the state as it was repeats exactly.
            const __m256 v1_before = bands.v1;
            const __m256 v2_before = bands.v2;
            // The biquads run on after the ladders have stopped, since v1 and v2 may still hold a
            // decaying tail.
            const __m256 band_out = tick_high_pass(y);
            _mm256_store_ps(out, band_out);
            // Bits are compared because -0 equals +0 as a number: the skipped samples write +0, so
            // the output has to be exactly that. Counters above REST_COUNTER_LIMIT, 2^30, refuse
            // rest, which leaves about another 2^30 counts before a 32-bit integer wraps.
            at_rest = wide::same_bits(band_out, _mm256_setzero_ps()) && wide::same_bits(v1_before, bands.v1)
                      && wide::same_bits(v2_before, bands.v2)
                      && wide::bits(wide::greater(bands.silence, REST_COUNTER_LIMIT)) == 0;
            return;
        }
        // The usual way: without the copies of v1 and v2 and without the comparisons.
        _mm256_store_ps(out, tick_high_pass(y));
    }

    // Sample i through the fourteen filters into out[0..LANES); answers
    // whether it rested (every band +0).
    VELKORA_WIDE_INLINE bool run_bands(int i, float* out, __m256 levels)
    {
        // rests() must come first for a sample: it may change the feedback that the ladders use
        // and put the skipped samples back into the counters.
        if (rests(i, out))
            return true;
        // The lockstep step takes arrays and deduces the number of runs from them, so a single
        // channel passes arrays of one.
        Run* const runs[1]{this};
        const __m256 inputs[1]{ladder_input(i, levels)};
        __m256 outputs[1];
        bool stopped[1];
        tick_low_pass_lockstep(runs, inputs, outputs, stopped);
        after_ladders(outputs[0], stopped[0], out);
        return false;
    }

    // Sample i of two channels' runs, their ladders in lockstep where both run.
    VELKORA_WIDE_INLINE static void run_bands_pair(Run& left, Run& right, int i, float* left_out, float* right_out,
                                                   __m256 levels, bool& left_rested, bool& right_rested)
    {
        // Both channels are asked before anything is combined. rests() updates feedback and
        // counters, so a short-circuited call would leave the right channel's sample unhandled.
        const bool left_rests = left.rests(i, left_out);
        const bool right_rests = right.rests(i, right_out);
        // The caller sets the flags to true before a span, and one sample that ran clears its
        // channel's flag for the rest of that span.
        left_rested = left_rested && left_rests;
        right_rested = right_rested && right_rests;
        // With a channel at rest there is nothing to interleave. If both rest, their rows are
        // already written and neither branch below runs.
        if (left_rests || right_rests) [[unlikely]]
        {
            // At most one of them runs: the one-channel step does the rest.
            if (!left_rests)
                left.run_ladders(i, left_out, levels);
            if (!right_rests)
                right.run_ladders(i, right_out, levels);
            return;
        }
        // Two independent chains of four poles. Within a chain every pole needs the one before it,
        // so interleaving gives the processor work from the other channel during that wait.
        Run* const runs[2]{&left, &right};
        const __m256 inputs[2]{left.ladder_input(i, levels), right.ladder_input(i, levels)};
        __m256 outputs[2];
        bool stopped[2];
        tick_low_pass_lockstep(runs, inputs, outputs, stopped);
        left.after_ladders(outputs[0], stopped[0], left_out);
        right.after_ladders(outputs[1], stopped[1], right_out);
    }

    // Mixing::mix_span of two four-sample spans at once: from low_i of low_x
    // in the low lanes, from high_i of high_x in the high ones, each with its
    // own samples' controls. The spans are two channels' or two of one.
    VELKORA_WIDE_INLINE static void mix_spans(float* low_x, int low_i,
                                              const float (&low_bands)[simd::WIDTH][PADDED_BANDS], float* high_x,
                                              int high_i, const float (&high_bands)[simd::WIDTH][PADDED_BANDS],
                                              const EQChannelControls& controls, bool rested_throughout)
    {
        using namespace wide;
        // Samples by band into bands by sample, in each half.
        __m256 columns[PADDED_BANDS];
        // The first pass gives bands 0-3, the second bands 4-7. The shuffles work within 128-bit
        // halves, so the two spans are transposed side by side and do not mix.
        for (int half = 0; half < PADDED_BANDS; half += simd::WIDTH)
        {
            __m256 rows[simd::WIDTH];
            for (int j = 0; j < simd::WIDTH; ++j)
                rows[j] = paired(low_bands[j] + half, high_bands[j] + half);
            // In each half this gives band 0 of samples 0 and 1, then band 1 of samples 0 and 1.
            // Joined with the same from samples 2 and 3, the lower pairs make column 0 and the
            // upper pairs column 1.
            const __m256 low_01 = _mm256_unpacklo_ps(rows[0], rows[1]);
            const __m256 high_01 = _mm256_unpackhi_ps(rows[0], rows[1]);
            // The same two interleaves for samples 2 and 3.
            const __m256 low_23 = _mm256_unpacklo_ps(rows[2], rows[3]);
            const __m256 high_23 = _mm256_unpackhi_ps(rows[2], rows[3]);
            columns[half] = _mm256_shuffle_ps(low_01, low_23, _MM_SHUFFLE(1, 0, 1, 0));
            columns[half + 1] = _mm256_shuffle_ps(low_01, low_23, _MM_SHUFFLE(3, 2, 3, 2));
            columns[half + 2] = _mm256_shuffle_ps(high_01, high_23, _MM_SHUFFLE(1, 0, 1, 0));
            // In the second pass this is column 7, the spare lane, which the sum below leaves out.
            columns[half + 3] = _mm256_shuffle_ps(high_01, high_23, _MM_SHUFFLE(3, 2, 3, 2));
        }
        const __m256 zero = _mm256_setzero_ps();
        const __m256 one = c(1.0f);
        // The dry samples are read before the stores at the end. When both spans belong to one
        // channel they must not overlap.
        const __m256 dry = paired(low_x + low_i, high_x + high_i);
        const __m256 m = paired(controls.mix + low_i, controls.mix + high_i);
        // One decision per sample: where the mix is not above zero, the dry sample goes on to the
        // drive unchanged.
        const __m256 mixed = less(zero, m);
        __m256 v = dry;
        // If none of the eight samples is mixed, the seven bands need not be summed at all.
        if (bits(mixed) != 0)
        {
            // The soft sum of +0 bands is +0.
            __m256 sum = zero;
            // The flag may be set only if every sample of both spans rested. If one of them ran,
            // the sum is taken for all, and the rested samples' zero rows go through it as well.
            if (!rested_throughout)
            {
                // The sum is nested from band 6 down to band 0, in the same order as in
                // Mixing::mix_one. A sample therefore gets the same chain of sums whether it falls
                // into a span or into the block's tail.
                sum = softsum(columns[6], columns[5]);
                for (int b = 4; b >= 1; --b)
                    sum = softsum(columns[b], sum);
                // Band 0 enters inverted.
                sum = softsum(negated(columns[0]), sum);
            }
            // A crossfade: with m = 0.25 it takes 0.75 of the dry sample and 0.25 of the sum.
            v = select(mixed, add(mul(sub(one, m), dry), mul(m, sum)), dry);
        }
        // o is the share of the drive. With bypass 1 and distortion 0.25 it is 0.25, so 0.75 of v
        // is added undriven; with bypass 0 the whole of v is.
        const __m256 o = mul(paired(controls.bypass + low_i, controls.bypass + high_i),
                             paired(controls.distortion + low_i, controls.distortion + high_i));
        const __m256 t = add(atan_scaled(mul(c(DRIVE_STEEPNESS), v), DRIVE_GAIN, o), mul(sub(one, o), v));
        const __m256 out = clean(softclip(t));
        // The samples are the caller's and need not be aligned, hence the unaligned stores, unlike
        // the band rows.
        _mm_storeu_ps(low_x + low_i, _mm256_castps256_ps128(out));
        _mm_storeu_ps(high_x + high_i, _mm256_extractf128_ps(out, 1));
    }

private:
    // run_bands() without the rest check, for a caller that has already had false from rests() for
    // this very sample.
    VELKORA_WIDE_INLINE void run_ladders(int i, float* out, __m256 levels)
    {
        Run* const runs[1]{this};
        const __m256 inputs[1]{ladder_input(i, levels)};
        __m256 outputs[1];
        bool stopped[1];
        tick_low_pass_lockstep(runs, inputs, outputs, stopped);
        after_ladders(outputs[0], stopped[0], out);
    }

    // AnalogFilter::feedback_for, lane by lane.
    VELKORA_WIDE_INLINE void set_feedback(__m256 resonance)
    {
        // The resonance itself is kept beside r, because the ladder's output also weighs the third
        // pole with it.
        bands.resonance = resonance;
        // The two pade values are read from this run's copy, so start() must have loaded them.
        bands.r = wide::div(wide::mul(resonance, bands.pade_numerator), bands.pade_denominator);
    }

    // EQChannelLanes::tick_low_pass_lockstep with one group per run: the
    // runs' pole chains interleave statement by statement. stopped[n] tells
    // that every lane of run n is silent and did not run.
    template <int N>
    VELKORA_WIDE_INLINE static void tick_low_pass_lockstep(Run* const (&run)[N], const __m256 (&x_in)[N],
                                                           __m256 (&y)[N], bool (&stopped)[N])
    {
        using namespace wide;
        // One sample through the ladders of N runs. The loops are split by statement, so that step
        // k of all runs comes before step k + 1 of any, and no run reads another's state.
        const __m256 zero = _mm256_setzero_ps();
        __m256 input[N], y1[N], y2[N], y3[N], y4[N], silent[N];
        int silent_lanes[N];
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            // b.y4 is still the last pole of the previous sample here. Both the silence count and
            // the feedback need that older value, so nothing may be stored into it before.
            Bands& b = run[n]->bands;
            const __m256 x = clean(x_in[n]);
            b.silence = count_where(both(equal(x, zero), equal(b.y4, zero)), b.silence);
            // A lane is silent only when its counter is above the limit. Until then its ladder
            // runs on even with zero input, so that its tail can ring out.
            silent[n] = greater(b.silence, AnalogFilter::SILENCE_SAMPLES);
            silent_lanes[n] = bits(silent[n]);
            stopped[n] = silent_lanes[n] == wide::ALL_LANE_BITS;
            // The feedback takes the previous sample's last pole, which makes the ladder an
            // explicit step with nothing to solve.
            input[n] = sub(x, mul(b.r, b.y4));
        }
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            const Bands& b = run[n]->bands;
            // The first pole is stored unflushed, unlike the other three, and is flushed here
            // where it feeds back into itself. The second pole below reads the stored value as it
            // is.
            y1[n] = sub(add(mul(b.p, input[n]), mul(b.p, b.old_x)), mul(b.k, flush(b.y1)));
        }
        // The previous inner poles are the stored ones (see EQChannelLanes::Group).
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            const Bands& b = run[n]->bands;
            y2[n] = sub(add(mul(b.p, y1[n]), mul(b.p, b.y1)), mul(b.k, b.y2));
        }
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            const Bands& b = run[n]->bands;
            y3[n] = sub(add(mul(b.p, y2[n]), mul(b.p, b.y2)), mul(b.k, b.y3));
        }
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            const Bands& b = run[n]->bands;
            y4[n] = sub(add(mul(b.p, y3[n]), mul(b.p, b.y3)), mul(b.k, b.y4));
        }
        // A gentle clip of the last pole: 0.6 becomes 0.6 - 0.216 / 6 = 0.564. The clipped value
        // is what gets stored and fed back, so the clip also acts inside the loop. A very large
        // value can overflow in the cube, which the test for non-finite lanes then sees.
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
            y4[n] = flush(sub(y4[n], div(mul(mul(y4[n], y4[n]), y4[n]), c(CUBIC_CLIP_DIVISOR))));
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            // The state is written only now, after all four poles have been computed, because each
            // of them needed its neighbour's value from the previous sample.
            Bands& b = run[n]->bands;
            __m256 new_y1 = y1[n];
            __m256 new_y2 = flush(y2[n]);
            __m256 new_y3 = flush(y3[n]);
            __m256 new_y4 = y4[n];
            // The input after feedback, which is what the first pole needs as its previous input.
            __m256 old_x = input[n];
            // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
            const __m256 broken = both(inverse(finite(new_y4)), inverse(silent[n]));
            // Silent lanes are left out of the test: their new values are thrown away below, so
            // there would be nothing to recover.
            if (const int broken_lanes = bits(broken); broken_lanes != 0) [[unlikely]]
            {
                // Counts lanes, not samples: if bands 0 and 2 break on the same sample, the mask
                // is 5 and two are added.
                run[n]->recovered += std::popcount(static_cast<unsigned>(broken_lanes));
                new_y1 = zero_where(broken, new_y1);
                new_y2 = zero_where(broken, new_y2);
                new_y3 = zero_where(broken, new_y3);
                new_y4 = zero_where(broken, new_y4);
                old_x = zero_where(broken, old_x);
                // The counter starts again too, so the cleared lane has to be quiet for the full
                // time before it may stop.
                b.silence = zero_where(broken, b.silence);
            }
            // With no silent lane, the usual case while there is sound, plain stores are enough
            // and the five selects are saved.
            if (silent_lanes[n] == 0) [[likely]]
            {
                b.y1 = new_y1;
                b.y2 = new_y2;
                b.y3 = new_y3;
                b.y4 = new_y4;
                b.old_x = old_x;
            }
            else
            {
                // A silent lane's ladder did not run: it keeps its state.
                b.y1 = select(silent[n], b.y1, new_y1);
                b.y2 = select(silent[n], b.y2, new_y2);
                b.y3 = select(silent[n], b.y3, new_y3);
                b.y4 = select(silent[n], b.y4, new_y4);
                b.old_x = select(silent[n], b.old_x, old_x);
            }
        }
        VELKORA_LANES_UNROLL(2)
        for (int n = 0; n < N; ++n)
        {
            // The output is formed from the state just stored: the last pole, soft-summed with the
            // third one weighed by the resonance. Silent lanes give zero here whatever their
            // frozen poles hold, which after_ladders() relies on.
            const Bands& b = run[n]->bands;
            y[n] = zero_where(silent[n], flush(softclip(softsum(b.y4, mul(b.y3, b.resonance)))));
        }
    }

    // juce::IIRFilter::processSingleSampleRaw, reset where its output went non-finite.
    VELKORA_WIDE_INLINE __m256 tick_high_pass(__m256 y)
    {
        using namespace wide;
        // The output needs only the current input and v1, so it is ready before either sum is
        // updated.
        __m256 out = add(mul(bands.c0, y), bands.v1);
        // Asks for the values outside the range and inverts the answer, so that a NaN, which fails
        // both comparisons, is zeroed as well. 2e-8 stays and 1e-8 becomes zero. The snapped value
        // also goes into v1 and v2, which lets a tail come to an end.
        if constexpr (BIQUAD_SNAPS)
            out = zero_where(inverse(either(less(out, c(-BIQUAD_SNAP)), less(c(BIQUAD_SNAP), out))), out);
        // v1 takes the previous v2, so this line has to stand before the one that replaces v2.
        bands.v1 = add(sub(mul(bands.c1, y), mul(bands.c3, out)), bands.v2);
        bands.v2 = sub(mul(bands.c2, y), mul(bands.c4, out));
        // Where snapping is on, NaN has already become zero, so only infinities are found here.
        // The two sums are cleared, so that the next sample starts from nothing in that lane.
        const __m256 broken = inverse(finite(out));
        if (bits(broken) != 0) [[unlikely]]
        {
            bands.v1 = zero_where(broken, bands.v1);
            bands.v2 = zero_where(broken, bands.v2);
        }
        // The gain comes after the state update and so stays out of the biquad's own feedback.
        return mul(c(BAND_GAIN), clean(out));
    }

    // Once every ladder has stopped and the biquads' zero state no longer
    // changes on zero input, a zero sample changes nothing but the silence
    // counters: it is skipped and counted, and the counts added on waking.
    VELKORA_WIDE_INLINE void wake()
    {
        // The same count is added to all lanes, since the bands of a channel rest together.
        // Without skipped samples it adds zero, so finish() can call this unconditionally.
        bands.silence = wide::add(bands.silence, rested);
        rested = 0;
        at_rest = false;
    }

    // Holds the state between blocks and must outlive the run, as must the samples and the
    // controls.
    Channel& lanes;
    float* const x;
    const EQChannelControls& controls;
    // Set until the first sample has taken its resonance, then cleared by rests().
    bool retune;
    Bands bands;
    // Lanes cleared in this block, passed on by finish().
    int recovered = 0;
    // Starts false in every block, so the first sample runs in full even after a silent block, and
    // rest has to be earned again.
    bool at_rest = false;
    int rested = 0;
};

#if VELKORA_SIMD_HAS_AVX512
// Both channels' passes over a block in one group of sixteen 512-bit lanes,
// the left channel's bands in the low half: what two Runs in lockstep do, lane
// for lane. Where one channel rests, the other's step runs alone and the
// resting half keeps its state, as if it had not run.
class EQChannelWideLanes::PairRun
{
public:
    // Index 0 is the left channel and the low eight lanes, index 1 the right channel and the high
    // eight.
    static constexpr int CHANNELS = 2;
    // Eight samples of both channels fill the sixteen lanes of the mix.
    static constexpr int MIX_SPAN = sixteen::LANE_COUNT / CHANNELS;
    // Sample j's bands in rows[j]: the left channel's, then the right one's.
    using Rows = float[MIX_SPAN][sixteen::LANE_COUNT];

    // The retune flags are copied per channel and before start() clears them, since one channel
    // may be waiting for a retune while the other is not.
    PairRun(Channel& left, float* left_x, Channel& right, float* right_x, const EQChannelControls& channel_controls)
        : lanes{&left, &right}
        , x{left_x, right_x}
        , controls(channel_controls)
        , retune{left.recompute, right.recompute}
    {
    }

    VELKORA_AVX512_INLINE void start()
    {
        // Each channel is tuned on its own and only if it asks for it, again before its groups are
        // copied into the vectors.
        for (Channel* channel : lanes)
            if (channel->recompute)
            {
                channel->tune_corners();
                channel->recompute = false;
            }
        // Member pointers name the field once for all four groups, so that every load puts the
        // groups in the same lane order.
        bands.p = both_channels(*lanes[0], *lanes[1], &Group::p);
        bands.k = both_channels(*lanes[0], *lanes[1], &Group::k);
        bands.pade_numerator = both_channels(*lanes[0], *lanes[1], &Group::pade_numerator);
        bands.pade_denominator = both_channels(*lanes[0], *lanes[1], &Group::pade_denominator);
        bands.resonance = both_channels(*lanes[0], *lanes[1], &Group::resonance);
        bands.r = both_channels(*lanes[0], *lanes[1], &Group::r);
        bands.y1 = both_channels(*lanes[0], *lanes[1], &Group::y1);
        bands.y2 = both_channels(*lanes[0], *lanes[1], &Group::y2);
        bands.y3 = both_channels(*lanes[0], *lanes[1], &Group::y3);
        bands.y4 = both_channels(*lanes[0], *lanes[1], &Group::y4);
        bands.old_x = both_channels(*lanes[0], *lanes[1], &Group::old_x);
        bands.c0 = both_channels(*lanes[0], *lanes[1], &Group::c0);
        bands.c1 = both_channels(*lanes[0], *lanes[1], &Group::c1);
        bands.c2 = both_channels(*lanes[0], *lanes[1], &Group::c2);
        bands.c3 = both_channels(*lanes[0], *lanes[1], &Group::c3);
        bands.c4 = both_channels(*lanes[0], *lanes[1], &Group::c4);
        bands.v1 = both_channels(*lanes[0], *lanes[1], &Group::v1);
        bands.v2 = both_channels(*lanes[0], *lanes[1], &Group::v2);
        // The counters are gathered in memory: the left channel's groups at 0 and 4, the right
        // channel's at 8 and 12. That matches the lane order of the float vectors, and the aligned
        // load needs the 64 bytes.
        alignas(64) std::int32_t counters[sixteen::LANE_COUNT];
        for (int channel = 0; channel < CHANNELS; ++channel)
            for (int g = 0; g < Channel::GROUPS; ++g)
                simd::IntLanes<Lanes>::store(counters + channel * LANES + g * simd::WIDTH,
                                             lanes[channel]->groups[static_cast<std::size_t>(g)].silence);
        bands.silence = _mm512_load_si512(counters);
    }

    VELKORA_AVX512_INLINE void finish()
    {
        // Both channels' skipped samples go into the counters before these are stored below.
        for (int channel = 0; channel < CHANNELS; ++channel)
            wake(channel);
        // Tuning and coefficients are the channels' own and unchanged.
        hand_back(*lanes[0], *lanes[1], bands.resonance, &Group::resonance);
        hand_back(*lanes[0], *lanes[1], bands.r, &Group::r);
        hand_back(*lanes[0], *lanes[1], bands.y1, &Group::y1);
        hand_back(*lanes[0], *lanes[1], bands.y2, &Group::y2);
        hand_back(*lanes[0], *lanes[1], bands.y3, &Group::y3);
        hand_back(*lanes[0], *lanes[1], bands.y4, &Group::y4);
        hand_back(*lanes[0], *lanes[1], bands.old_x, &Group::old_x);
        hand_back(*lanes[0], *lanes[1], bands.v1, &Group::v1);
        hand_back(*lanes[0], *lanes[1], bands.v2, &Group::v2);
        // The reverse of the gathering in start(), with the same offsets.
        alignas(64) std::int32_t counters[sixteen::LANE_COUNT];
        _mm512_store_si512(counters, bands.silence);
        for (int channel = 0; channel < CHANNELS; ++channel)
        {
            for (int g = 0; g < Channel::GROUPS; ++g)
                lanes[channel]->groups[static_cast<std::size_t>(g)].silence = simd::IntLanes<Lanes>::load(
                    counters + channel * LANES + g * simd::WIDTH);
            lanes[channel]->recoveries += recovered[channel];
        }
    }

    // Sample i of both channels into left_out and right_out (eight bands
    // each); answers in rested whether each channel rested (every band +0).
    VELKORA_AVX512_INLINE void run_bands(int i, float* left_out, float* right_out, __m256 levels,
                                         bool (&rested)[CHANNELS])
    {
        using namespace sixteen;
        // Both rows have to be aligned to 32 bytes, because they are written with aligned stores.
        float* const out[CHANNELS]{left_out, right_out};
        bool rests[CHANNELS];
        // Each channel is asked on its own, since one may rest while the other has sound. The loop
        // has no early exit: the call also keeps feedback and counters up to date.
        for (int channel = 0; channel < CHANNELS; ++channel)
        {
            rests[channel] = channel_rests(channel, i, out[channel]);
            rested[channel] = rested[channel] && rests[channel];
        }
        if (rests[0] && rests[1]) [[unlikely]]
            return;
        // The halves that have to run: if the left channel rests and the right one does not, this
        // is HIGH_HALF.
        const Mask running = static_cast<Mask>((rests[0] ? 0 : LOW_HALF) | (rests[1] ? 0 : HIGH_HALF));
        // A resting channel has a zero sample here. Its half goes through the arithmetic all the
        // same, and what comes out is dropped below.
        const __m512 input = joined(wide::mul(wide::c(x[0][i]), levels), wide::mul(wide::c(x[1][i]), levels));
        if (running != (LOW_HALF | HIGH_HALF)) [[unlikely]]
        {
            // The resting half keeps everything it had; its output is the zeros written.
            const Bands before = bands;
            // The copy of the state is taken after the rest checks, so it holds the feedback just
            // set and the counters just brought up to date for the channel that runs.
            bool stopped[CHANNELS];
            const __m512 y = tick_low_pass(input, stopped);
            const __m512 band_out = after_ladders(y, stopped, running);
            // The state is put back after the biquads, since they too have stepped the resting
            // half. The counters go back as well: this sample is already counted in rested_samples
            // and would otherwise count twice.
            keep(before, static_cast<Mask>(~running));
            store(band_out, running, out);
            return;
        }
        bool stopped[CHANNELS];
        const __m512 y = tick_low_pass(input, stopped);
        store(after_ladders(y, stopped, running), running, out);
    }

    // Run::mix_spans over eight samples of both channels: each lane does what
    // its lane of the four-sample mix does.
    VELKORA_AVX512_INLINE static void mix_rows(float* left_x, float* right_x, int i, const Rows& rows,
                                               const EQChannelControls& controls, bool rested_throughout)
    {
        using namespace sixteen;
        // The quarter indices and the eight rows below are written out for exactly these sizes, so
        // another span or band count has to fail here.
        static_assert(MIX_SPAN == 8 && PADDED_BANDS == 8, "an eight by eight transpose in each half");
        // Samples by band into bands by sample, in each half: band b of
        // samples 0-3, then of 4-7, from each half's 128-bit quarters.
        __m512 r[MIX_SPAN];
        // A row holds the left channel's bands in lanes 0-7 and the right one's in 8-15. The
        // aligned loads are why the caller aligns Rows to 64 bytes.
        for (int j = 0; j < MIX_SPAN; ++j)
            r[j] = _mm512_load_ps(rows[j]);
        __m512 quads[MIX_SPAN];
        // A four by four transpose in each 128-bit quarter, for samples 0-3 and then 4-7.
        // Afterwards quads[1] holds band 1 and band 5 of the left channel, then of the right one,
        // each for samples 0-3.
        for (int j = 0; j < MIX_SPAN; j += 4)
        {
            const __m512 low_01 = interleave_low(r[j], r[j + 1]);
            const __m512 high_01 = interleave_high(r[j], r[j + 1]);
            const __m512 low_23 = interleave_low(r[j + 2], r[j + 3]);
            const __m512 high_23 = interleave_high(r[j + 2], r[j + 3]);
            quads[j] = _mm512_shuffle_ps(low_01, low_23, _MM_SHUFFLE(1, 0, 1, 0));
            quads[j + 1] = _mm512_shuffle_ps(low_01, low_23, _MM_SHUFFLE(3, 2, 3, 2));
            quads[j + 2] = _mm512_shuffle_ps(high_01, high_23, _MM_SHUFFLE(1, 0, 1, 0));
            quads[j + 3] = _mm512_shuffle_ps(high_01, high_23, _MM_SHUFFLE(3, 2, 3, 2));
        }
        // Bands 0-3 from each half's first quarter, bands 4-6 from its second.
        const __m512i first_quarters = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        // Indices from 16 on pick from the second operand, here samples 4-7. Each half of the
        // result gets its own channel's two quarters.
        const __m512i second_quarters = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
        // Seven columns and not eight: the spare lane is not gathered.
        __m512 columns[EQChannelControls::BAND_COUNT];
        for (int b = 0; b < EQChannelControls::BAND_COUNT; ++b)
        {
            // Band 5, for example, has quad 1 and is above 3, so it takes the second quarters of
            // quads[1] for samples 0-3 and of quads[5] for samples 4-7.
            const int quad = b % 4;
            columns[b] = _mm512_permutex2var_ps(quads[quad], b < 4 ? first_quarters : second_quarters, quads[quad + 4]);
        }
        const __m512 zero = _mm512_setzero_ps();
        const __m512 one = c(1.0f);
        // Left samples in the low half and right ones in the high half, the order the columns
        // have.
        const __m512 dry = joined(_mm256_loadu_ps(left_x + i), _mm256_loadu_ps(right_x + i));
        const __m512 m = for_both_channels(controls.mix + i);
        const Mask mixed = less(zero, m);
        __m512 v = dry;
        if (mixed != 0)
        {
            // The soft sum of +0 bands is +0.
            __m512 sum = zero;
            // Set by the caller only if both channels rested for all eight samples, as one sum
            // serves both.
            if (!rested_throughout)
            {
                sum = softsum(columns[6], columns[5]);
                for (int b = 4; b >= 1; --b)
                    sum = softsum(columns[b], sum);
                // Band 0 enters inverted.
                sum = softsum(negated(columns[0]), sum);
            }
            v = select(mixed, add(mul(sub(one, m), dry), mul(m, sum)), dry);
        }
        const __m512 o = mul(for_both_channels(controls.bypass + i), for_both_channels(controls.distortion + i));
        const __m512 t = add(atan_scaled(mul(c(DRIVE_STEEPNESS), v), DRIVE_GAIN, o), mul(sub(one, o), v));
        const __m512 out = clean(softclip(t));
        // Samples are overwritten only here, after all eight have been through the filters. The
        // stores are unaligned, as the caller's samples may start anywhere.
        _mm256_storeu_ps(left_x + i, low_half(out));
        _mm256_storeu_ps(right_x + i, high_half(out));
    }

private:
    using Group = Channel::Group;
    using Mask = sixteen::Mask;

    // Eight samples of a control in each half.
    VELKORA_AVX512_INLINE static __m512 for_both_channels(const float* control)
    {
        // Both channels follow the same controls, so one load serves both halves.
        const __m256 samples = _mm256_loadu_ps(control);
        return sixteen::joined(samples, samples);
    }

    // Run::Bands for two channels: band b of the left channel is in lane b, of the right one in
    // lane 8 + b. It is a plain value, so that run_bands() can copy the whole state before a step
    // that only one channel should take.
    struct Bands
    {
        __m512 p, k, pade_numerator, pade_denominator, resonance, r;
        __m512 y1, y2, y3, y4, old_x;
        __m512i silence;
        __m512 c0, c1, c2, c3, c4, v1, v2;
    };

    // A member of both channels' groups as one vector, and back.
    template <typename Member>
    VELKORA_AVX512_INLINE static __m512 both_channels(const Channel& left, const Channel& right, Member member)
    {
        // Groups 0 and 1 of a channel make its eight lanes, and the two channels the sixteen: band
        // 2 of the right channel lands in lane 10.
        return sixteen::joined(joined(left.groups[0].*member, left.groups[1].*member),
                               joined(right.groups[0].*member, right.groups[1].*member));
    }
    // The inverse of both_channels(): writes one field of all four groups.
    template <typename Member>
    VELKORA_AVX512_INLINE static void hand_back(Channel& left, Channel& right, __m512 value, Member member)
    {
        split(sixteen::low_half(value), left.groups[0].*member, left.groups[1].*member);
        split(sixteen::high_half(value), right.groups[0].*member, right.groups[1].*member);
    }

    // The eight mask bits of a channel's lanes, used wherever one channel must be tested or
    // changed without touching the other.
    static constexpr Mask half(int channel) { return channel == 0 ? sixteen::LOW_HALF : sixteen::HIGH_HALF; }

    // Run::rests for one channel.
    VELKORA_AVX512_INLINE bool channel_rests(int channel, int i, float* out)
    {
        const float q = RESONANCE_SCALE * controls.shape[i];
        // last_resonance is kept per channel, because a channel may have been through other blocks
        // than its partner. A change sets the feedback in this channel's half alone.
        if (retune[channel] || !(q == lanes[channel]->last_resonance)) [[unlikely]]
        {
            retune[channel] = false;
            lanes[channel]->last_resonance = q;
            set_feedback(half(channel), sixteen::c(q));
        }
        if (at_rest[channel])
        {
            if (x[channel][i] == 0.0f)
            {
                ++rested_samples[channel];
                _mm256_store_ps(out, _mm256_setzero_ps());
                return true;
            }
            // Brings this channel's counters up to date before the shared step reads them. The
            // other channel may stay at rest.
            wake(channel);
        }
        return false;
    }

    // AnalogFilter::feedback_for in one channel's lanes.
    VELKORA_AVX512_INLINE void set_feedback(Mask lanes_of, __m512 resonance)
    {
        using namespace sixteen;
        // The new resonance goes in first, since the next line computes the feedback from the
        // stored vector.
        bands.resonance = select(lanes_of, resonance, bands.resonance);
        // The division runs in all lanes, but only the chosen half takes the result, so the other
        // channel's feedback keeps its exact bits.
        bands.r = select(lanes_of, div(mul(bands.resonance, bands.pade_numerator), bands.pade_denominator), bands.r);
    }

    // Run::tick_low_pass_lockstep in sixteen lanes; stopped[c] tells that
    // every lane of channel c is silent and did not run.
    VELKORA_AVX512_INLINE __m512 tick_low_pass(__m512 x_in, bool (&stopped)[CHANNELS])
    {
        using namespace sixteen;
        const __m512 zero = _mm512_setzero_ps();
        Bands& b = bands;
        const __m512 x_clean = clean(x_in);
        // Reads the last pole of the previous sample, so it must stay ahead of the stores at the
        // end.
        b.silence = count_where(static_cast<Mask>(equal(x_clean, zero) & equal(b.y4, zero)), b.silence);
        const Mask silent = greater(b.silence, AnalogFilter::SILENCE_SAMPLES);
        // A channel has stopped only if all eight of its bits are set. One band still ringing
        // keeps the whole channel running.
        for (int channel = 0; channel < CHANNELS; ++channel)
            stopped[channel] = (silent & half(channel)) == half(channel);
        const __m512 input = sub(x_clean, mul(b.r, b.y4));
        // As in the eight-lane ladder, the first pole is stored unflushed and flushed here on its
        // way back.
        const __m512 y1 = sub(add(mul(b.p, input), mul(b.p, b.old_x)), mul(b.k, flush(b.y1)));
        // The previous inner poles are the stored ones (see EQChannelLanes::Group).
        const __m512 y2 = sub(add(mul(b.p, y1), mul(b.p, b.y1)), mul(b.k, b.y2));
        const __m512 y3 = sub(add(mul(b.p, y2), mul(b.p, b.y2)), mul(b.k, b.y3));
        __m512 y4 = sub(add(mul(b.p, y3), mul(b.p, b.y3)), mul(b.k, b.y4));
        y4 = flush(sub(y4, div(mul(mul(y4, y4), y4), c(CUBIC_CLIP_DIVISOR))));
        __m512 new_y1 = y1;
        __m512 new_y2 = flush(y2);
        __m512 new_y3 = flush(y3);
        __m512 new_y4 = y4;
        __m512 old_x = input;
        // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
        const Mask broken = static_cast<Mask>(~finite(new_y4) & ~silent);
        // The complement widens the mask to int, hence the cast above. Silent lanes are left out,
        // so a frozen ladder is not counted as recovered.
        if (broken != 0) [[unlikely]]
        {
            // Split by half, so that each channel reports its own recoveries to its own counter in
            // finish().
            for (int channel = 0; channel < CHANNELS; ++channel)
                recovered[channel] += std::popcount(static_cast<unsigned>(broken & half(channel)));
            new_y1 = zero_where(broken, new_y1);
            new_y2 = zero_where(broken, new_y2);
            new_y3 = zero_where(broken, new_y3);
            new_y4 = zero_where(broken, new_y4);
            old_x = zero_where(broken, old_x);
            b.silence = zero_where(broken, b.silence);
        }
        // Needs both channels free of silent lanes. A single silent band in either one sends both
        // through the selects below, with the same result for the running lanes.
        if (silent == 0) [[likely]]
        {
            b.y1 = new_y1;
            b.y2 = new_y2;
            b.y3 = new_y3;
            b.y4 = new_y4;
            b.old_x = old_x;
            return flush(softclip(softsum(b.y4, mul(b.y3, b.resonance))));
        }
        // A silent lane's ladder did not run: it keeps its state.
        b.y1 = select(silent, b.y1, new_y1);
        b.y2 = select(silent, b.y2, new_y2);
        b.y3 = select(silent, b.y3, new_y3);
        b.y4 = select(silent, b.y4, new_y4);
        b.old_x = select(silent, b.old_x, old_x);
        return zero_where(silent, flush(softclip(softsum(b.y4, mul(b.y3, b.resonance)))));
    }

    // Run::after_ladders for the running channels: a channel whose ladders all
    // stopped may come to rest.
    VELKORA_AVX512_INLINE __m512 after_ladders(__m512 y, const bool (&stopped)[CHANNELS], Mask running)
    {
        using namespace sixteen;
        // If neither channel has stopped, neither can come to rest, so the copies and comparisons
        // are saved.
        if (!stopped[0] && !stopped[1]) [[likely]]
            return tick_high_pass(y);
        const __m512 v1_before = bands.v1;
        const __m512 v2_before = bands.v2;
        const __m512 band_out = tick_high_pass(y);
        // One bit per lane for the conditions of rest: an output of exactly +0, unchanged v1 and
        // v2, and a counter that is not above the limit.
        const Mask unchanged = static_cast<Mask>(same_bits(band_out, _mm512_setzero_ps())
                                                 & same_bits(v1_before, bands.v1) & same_bits(v2_before, bands.v2)
                                                 & ~greater(bands.silence, REST_COUNTER_LIMIT));
        // Only a channel that ran on this sample is decided. One already at rest also reports
        // stopped, but its lanes are about to be put back by keep(), so its flag stays as it is.
        for (int channel = 0; channel < CHANNELS; ++channel)
            if (stopped[channel] && (running & half(channel)) != 0)
                at_rest[channel] = (unchanged & half(channel)) == half(channel);
        return band_out;
    }

    // Run::tick_high_pass in sixteen lanes.
    VELKORA_AVX512_INLINE __m512 tick_high_pass(__m512 y)
    {
        using namespace sixteen;
        // The same order as in the eight-lane biquad: output, then v1 from the old v2, then v2.
        __m512 out = add(mul(bands.c0, y), bands.v1);
        if constexpr (BIQUAD_SNAPS)
            out = _mm512_maskz_mov_ps(static_cast<Mask>(less(out, c(-BIQUAD_SNAP)) | less(c(BIQUAD_SNAP), out)), out);
        bands.v1 = add(sub(mul(bands.c1, y), mul(bands.c3, out)), bands.v2);
        bands.v2 = sub(mul(bands.c2, y), mul(bands.c4, out));
        const Mask broken = static_cast<Mask>(~finite(out));
        // Clears the two sums in the broken lanes of either channel. Unlike in the ladders, this
        // is not counted as a recovery.
        if (broken != 0) [[unlikely]]
        {
            bands.v1 = zero_where(broken, bands.v1);
            bands.v2 = zero_where(broken, bands.v2);
        }
        return mul(c(BAND_GAIN), clean(out));
    }

    // The state of lanes kept as it was in before.
    VELKORA_AVX512_INLINE void keep(const Bands& before, Mask kept)
    {
        using namespace sixteen;
        // Tuning and biquad coefficients are left out, as a sample's step does not write them. A
        // field that the step starts to write has to be added here, or a resting channel would
        // drift.
        bands.resonance = select(kept, before.resonance, bands.resonance);
        bands.r = select(kept, before.r, bands.r);
        bands.y1 = select(kept, before.y1, bands.y1);
        bands.y2 = select(kept, before.y2, bands.y2);
        bands.y3 = select(kept, before.y3, bands.y3);
        bands.y4 = select(kept, before.y4, bands.y4);
        bands.old_x = select(kept, before.old_x, bands.old_x);
        bands.silence = select(kept, before.silence, bands.silence);
        bands.v1 = select(kept, before.v1, bands.v1);
        bands.v2 = select(kept, before.v2, bands.v2);
    }

    VELKORA_AVX512_INLINE static void store(__m512 band_out, Mask running, float* const (&out)[CHANNELS])
    {
        // The half at rest is skipped: channel_rests() has already written its zeros.
        if ((running & sixteen::LOW_HALF) != 0)
            _mm256_store_ps(out[0], sixteen::low_half(band_out));
        if ((running & sixteen::HIGH_HALF) != 0)
            _mm256_store_ps(out[1], sixteen::high_half(band_out));
    }

    // Run::wake for one channel.
    VELKORA_AVX512_INLINE void wake(int channel)
    {
        // A masked add, so that the other channel's counters stay as they are while it rests on or
        // runs.
        bands.silence = _mm512_mask_add_epi32(bands.silence, half(channel), bands.silence,
                                              _mm512_set1_epi32(rested_samples[channel]));
        rested_samples[channel] = 0;
        at_rest[channel] = false;
    }

    // Both channels are held for the whole run and written by finish(), so they have to be two
    // different ones.
    Channel* const lanes[CHANNELS];
    float* const x[CHANNELS];
    const EQChannelControls& controls;
    bool retune[CHANNELS];
    // The state of both channels between start() and finish().
    Bands bands;
    int recovered[CHANNELS]{};
    // Rest is tracked per channel, which lets one skip its samples while the other plays.
    bool at_rest[CHANNELS]{};
    int rested_samples[CHANNELS]{};
};

// Takes the block in spans of eight, then four, then single samples. A block of 29 gives three
// eights, one four and one single sample. The filter state runs on through all three loops, and
// only the way of mixing changes.
VELKORA_AVX512_TARGET void EQChannelWideLanes::process_pair_sixteen(Channel& left, float* left_x, Channel& right,
                                                                    float* right_x, int count,
                                                                    const EQChannelControls& controls)
{
    PairRun run(left, left_x, right, right_x, controls);
    run.start();
    int i = 0;
    for (; i + PairRun::MIX_SPAN <= count; i += PairRun::MIX_SPAN)
    {
        // Aligned for the 512-bit loads of the mix. The right channel's part begins 32 bytes into
        // a row and so suits the 256-bit stores of the filters.
        alignas(64) PairRun::Rows rows;
        // Set anew for every span, as the flags speak only for the rows about to be mixed.
        bool rested[PairRun::CHANNELS]{true, true};
        // Levels are fetched four samples at a time, because they come out of a four by four
        // transpose.
        for (int from = i; from < i + PairRun::MIX_SPAN; from += simd::WIDTH)
        {
            Lanes::Floats low_levels[simd::WIDTH];
            Lanes::Floats high_levels[simd::WIDTH];
            Mix::span_levels(controls, from, low_levels, high_levels);
            for (int j = 0; j < simd::WIDTH; ++j)
            {
                // Rows count from the start of the eight: with from = i + 4 and j = 1 this is row
                // 5.
                float* const row = rows[from - i + j];
                run.run_bands(from + j, row, row + PADDED_BANDS, joined(low_levels[j], high_levels[j]), rested);
            }
        }
        PairRun::mix_rows(left_x, right_x, i, rows, controls, rested[0] && rested[1]);
    }
    // Runs at most once. Four samples of two channels fill eight lanes, so the 256-bit mix takes
    // over, with left in the low half and right in the high half.
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        Lanes::Floats low_levels[simd::WIDTH];
        Lanes::Floats high_levels[simd::WIDTH];
        Mix::span_levels(controls, i, low_levels, high_levels);
        alignas(32) float left_bands[simd::WIDTH][PADDED_BANDS];
        alignas(32) float right_bands[simd::WIDTH][PADDED_BANDS];
        bool rested[PairRun::CHANNELS]{true, true};
        for (int j = 0; j < simd::WIDTH; ++j)
            run.run_bands(i + j, left_bands[j], right_bands[j], joined(low_levels[j], high_levels[j]), rested);
        Run::mix_spans(left_x, i, left_bands, right_x, i, right_bands, controls, rested[0] && rested[1]);
    }
    // Up to three samples are left. mix_one() has no flag for rest: a rested sample sends its row
    // of zeros through the sum.
    for (; i < count; ++i)
    {
        Lanes::Floats low_levels;
        Lanes::Floats high_levels;
        Mix::sample_levels(controls, i, low_levels, high_levels);
        alignas(32) float left_bands[PADDED_BANDS];
        alignas(32) float right_bands[PADDED_BANDS];
        bool rested[PairRun::CHANNELS]{true, true};
        run.run_bands(i, left_bands, right_bands, joined(low_levels, high_levels), rested);
        Mix::mix_one(left_x, controls, i, left_bands);
        Mix::mix_one(right_x, controls, i, right_bands);
    }
    run.finish();
}
#endif

// One channel alone. The eight lanes of the mix are filled with two successive spans of four
// samples, in place of the second channel.
VELKORA_AVX2_TARGET void EQChannelWideLanes::process(Channel& channel, float* x, int count,
                                                     const EQChannelControls& controls)
{
    Run run(channel, x, controls);
    run.start();
    int i = 0;
    // Two spans of four samples through the filters, then mixed together.
    constexpr int SPANS = 2;
    // Tested against the end of both spans, so no sample or control beyond count is read.
    for (; i + SPANS * simd::WIDTH <= count; i += SPANS * simd::WIDTH)
    {
        alignas(32) float bands[SPANS][simd::WIDTH][PADDED_BANDS];
        // One flag for both spans, since they share one sum: a single sample that ran among the
        // eight makes the mix take it.
        bool rested_throughout = true;
        for (int span = 0; span < SPANS; ++span)
        {
            const int from = i + span * simd::WIDTH;
            Lanes::Floats low_levels[simd::WIDTH];
            Lanes::Floats high_levels[simd::WIDTH];
            Mix::span_levels(controls, from, low_levels, high_levels);
            // run_bands() stands on the left of the &&, so it is called for every sample. The
            // other way round, the first sample that ran would stop the filtering of those after
            // it.
            for (int j = 0; j < simd::WIDTH; ++j)
                rested_throughout = run.run_bands(from + j, bands[span][j], joined(low_levels[j], high_levels[j]))
                                    && rested_throughout;
        }
        // The same channel twice, four samples apart, so the two halves read and write separate
        // samples.
        Run::mix_spans(x, i, bands[0], x, i + simd::WIDTH, bands[1], controls, rested_throughout);
    }
    // At most one span of four is left here. It uses the four-lane mix, as there is no second span
    // to fill the wide one.
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        Lanes::Floats low_levels[simd::WIDTH];
        Lanes::Floats high_levels[simd::WIDTH];
        Mix::span_levels(controls, i, low_levels, high_levels);
        alignas(32) float bands[simd::WIDTH][PADDED_BANDS];
        bool rested_throughout = true;
        for (int j = 0; j < simd::WIDTH; ++j)
            rested_throughout = run.run_bands(i + j, bands[j], joined(low_levels[j], high_levels[j]))
                                && rested_throughout;
        Mix::mix_span(x, controls, i, bands, rested_throughout);
    }
    for (; i < count; ++i)
    {
        Lanes::Floats low_levels;
        Lanes::Floats high_levels;
        Mix::sample_levels(controls, i, low_levels, high_levels);
        alignas(32) float bands[PADDED_BANDS];
        // The answer is not needed: mix_one() sums the row whether or not the sample rested.
        run.run_bands(i, bands, joined(low_levels, high_levels));
        Mix::mix_one(x, controls, i, bands);
    }
    run.finish();
}

// Two channels under the same controls. They must be different objects, because each run works on
// its own copy of the state and the later finish() would overwrite the earlier one.
VELKORA_AVX2_TARGET void EQChannelWideLanes::process_pair(Channel& left, float* left_x, Channel& right, float* right_x,
                                                          int count, const EQChannelControls& controls)
{
#if VELKORA_SIMD_HAS_AVX512
    // Asked at run time, as a build with the 512-bit code may run on a processor without it. It
    // comes before any run is set up, so the sixteen-lane run finds the channels and their retune
    // flags untouched.
    if (simd::avx512_lanes())
    {
        process_pair_sixteen(left, left_x, right, right_x, count, controls);
        return;
    }
#endif
    // Sample by sample in turn: each channel's ladders wait on their own
    // previous sample, so the other channel's fill the wait.
    Run left_run(left, left_x, controls);
    Run right_run(right, right_x, controls);
    // Both runs must be loaded before the first pair of samples, since a lockstep step reads both
    // states.
    left_run.start();
    right_run.start();
    int i = 0;
    // Four samples of each channel fill the eight lanes of the mix, so no span of eight is needed
    // here.
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        Lanes::Floats low_levels[simd::WIDTH];
        Lanes::Floats high_levels[simd::WIDTH];
        Mix::span_levels(controls, i, low_levels, high_levels);
        alignas(32) float left_bands[simd::WIDTH][PADDED_BANDS];
        alignas(32) float right_bands[simd::WIDTH][PADDED_BANDS];
        // Kept apart while filtering, because one channel may rest without the other, and joined
        // only for the mix.
        bool left_rested = true;
        bool right_rested = true;
        for (int j = 0; j < simd::WIDTH; ++j)
            Run::run_bands_pair(left_run, right_run, i + j, left_bands[j], right_bands[j],
                                joined(low_levels[j], high_levels[j]), left_rested, right_rested);
        // The sum is skipped only if both channels rested. Otherwise the resting channel's zero
        // rows are summed along with the other's.
        Run::mix_spans(left_x, i, left_bands, right_x, i, right_bands, controls, left_rested && right_rested);
    }
    for (; i < count; ++i)
    {
        Lanes::Floats low_levels;
        Lanes::Floats high_levels;
        Mix::sample_levels(controls, i, low_levels, high_levels);
        alignas(32) float left_bands[PADDED_BANDS];
        alignas(32) float right_bands[PADDED_BANDS];
        bool left_rested = true;
        bool right_rested = true;
        Run::run_bands_pair(left_run, right_run, i, left_bands, right_bands, joined(low_levels, high_levels),
                            left_rested, right_rested);
        // Mixed one channel at a time, after both have been filtered for this sample.
        Mix::mix_one(left_x, controls, i, left_bands);
        Mix::mix_one(right_x, controls, i, right_bands);
    }
    // The channels get their state back only here. An early return added above would lose the
    // block's filter state.
    left_run.finish();
    right_run.finish();
}
}  // namespace velkora

#endif
