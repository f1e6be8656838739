/*
 * Filters one channel's block, or two channels in step, through seven bands at once: a clipped
 * four-pole low-pass ladder, then a second-order high pass. set_up works out the high passes at
 * once but leaves the ladders to the next Run, which tunes them, copies the channel's groups into
 * itself and writes them back in finish. For a sample, Run checks for rest, scales the input by
 * the band levels, steps the ladders in lockstep and feeds the biquads. The band outputs of a span
 * are collected, then mixed back over the signal.
 */
#include "eq/EQChannelLanes.h"
#include "eq/EQChannelSteps.h"

#include "common/EngineMath.h"
#include "common/LaneShaping.h"
#include "common/SoftShaping.h"

#include "filters/AnalogFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velkora
{
namespace
{
constexpr double SQRT_TWO = 1.4142135623730951;
// b0, b1, b2, a1, a2 as juce::IIRCoefficients keeps them, normalised by a0.
constexpr std::size_t BIQUAD_COEFFICIENTS = 5;
// One bit per lane, so 15 for four lanes; a mask whose bits equal this holds in the whole group.
constexpr int ALL_LANES = (1 << simd::WIDTH) - 1;
using namespace eq_steps;

// Second-order Butterworth high pass at corner hz.
juce::IIRCoefficients butterworth_high_pass(double rate, double hz)
{
    // hz must lie below rate / 2, where the tangent runs off to infinity. At hz = rate / 4, n is 1
    // and c is 1 / 3.414 = 0.293, which gives b0 0.293, b1 -0.586, b2 0.293, a1 0 and a2 0.172.
    const double n = std::tan(engine_math::PI * hz / rate);
    const double c = 1.0 / (1.0 + SQRT_TWO * n + n * n);
    // The fourth argument is a0. It is 1 because c already holds the division, so JUCE's
    // normalising changes nothing.
    return juce::IIRCoefficients(c, -2.0 * c, c, 1.0, 2.0 * c * (n * n - 1.0), c * (1.0 - SQRT_TWO * n + n * n));
}
}  // namespace

template <typename Lanes>
void EQChannelLanes<Lanes>::set_up(double rate, const std::array<float, BAND_COUNT>& upper_edges,
                                   const std::array<float, BAND_COUNT>& lower_edges)
{
    sample_rate = rate;
    ladder_corners = upper_edges;
    // The spare lane's coefficients stay zero.
    std::array<std::array<float, PADDED_BANDS>, BIQUAD_COEFFICIENTS> c{};
    for (int band = 0; band < BAND_COUNT; ++band)
    {
        const juce::IIRCoefficients high_pass = butterworth_high_pass(rate,
                                                                      lower_edges[static_cast<std::size_t>(band)]);
        // Stored by coefficient first and band second, so that one load below picks up the same
        // coefficient for neighbouring bands.
        for (std::size_t n = 0; n < c.size(); ++n)
            c[n][static_cast<std::size_t>(band)] = high_pass.coefficients[n];
    }
    for (int g = 0; g < GROUPS; ++g)
    {
        Group& group = groups[static_cast<std::size_t>(g)];
        // With four lanes, group 1 starts at band 4 and takes bands 4, 5 and 6 plus the spare.
        const int first = g * simd::WIDTH;
        group.c0 = Lanes::load(c[0].data() + first);
        group.c1 = Lanes::load(c[1].data() + first);
        group.c2 = Lanes::load(c[2].data() + first);
        group.c3 = Lanes::load(c[3].data() + first);
        group.c4 = Lanes::load(c[4].data() + first);
    }
    // The ladder tuning in the groups is out of date from here until the next Run sees this flag.
    recompute = true;
    clear_state();
}

template <typename Lanes> void EQChannelLanes<Lanes>::clear_state()
{
    // Only signal memory and silence counters are cleared. Tuning, feedback, the last resonance
    // and the recovery count stay, so no retune is needed afterwards.
    const Floats zero = Lanes::broadcast(0.0f);
    for (Group& group : groups)
    {
        group.y1 = group.y2 = group.y3 = group.y4 = zero;
        group.old_x = zero;
        group.silence = Lanes::zeros();
        group.v1 = group.v2 = zero;
    }
}

// The part of AnalogFilter::set_coefficients that depends on the corners,
// which stay fixed between set-ups.
template <typename Lanes> void EQChannelLanes<Lanes>::tune_corners()
{
    // Leaves r as it was, although r depends on the pade terms set here; set_feedback has to
    // follow before a ladder runs, which Run ensures through its retune flag.
    std::array<AnalogFilter::Tuning, PADDED_BANDS> tunings{};
    for (int band = 0; band < PADDED_BANDS; ++band)
    {
        // The spare lane copies the top band; its input is always zero.
        const float hz = ladder_corners[static_cast<std::size_t>(std::min(band, BAND_COUNT - 1))];
        tunings[static_cast<std::size_t>(band)] = AnalogFilter::tuning_for(hz, sample_rate);
    }
    for (int g = 0; g < GROUPS; ++g)
    {
        const auto* t = tunings.data() + g * simd::WIDTH;
        Group& group = groups[static_cast<std::size_t>(g)];
        group.p = Lanes::set(t[0].p, t[1].p, t[2].p, t[3].p);
        group.k = Lanes::set(t[0].k, t[1].k, t[2].k, t[3].k);
        group.pade_numerator = Lanes::set(t[0].pade_numerator, t[1].pade_numerator, t[2].pade_numerator,
                                          t[3].pade_numerator);
        group.pade_denominator = Lanes::set(t[0].pade_denominator, t[1].pade_denominator, t[2].pade_denominator,
                                            t[3].pade_denominator);
    }
}

// AnalogFilter::feedback_for, lane by lane.
template <typename Lanes> void EQChannelLanes<Lanes>::set_feedback(Group& group, Floats resonance)
{
    // The plain resonance is kept beside r because the ladder uses both: r scales the feedback
    // into the input, resonance weights the third pole in the output.
    group.resonance = resonance;
    group.r = resonance * group.pade_numerator / group.pade_denominator;
}

// AnalogFilter::tick_low_pass in every lane of N groups at once, statement by
// statement: each group's pole chain waits on its own previous step, and
// written one group after the other the chains would wait in turn. A silent
// lane's ladder does not run: it keeps its state through the selects, and a
// group whose lanes are all silent (stopped) gives zero as a whole.
template <typename Lanes>
template <int N>
void EQChannelLanes<Lanes>::tick_low_pass_lockstep(Group* const (&group)[N], const Floats (&x_in)[N], Floats (&y)[N],
                                                   int* const (&recovered)[N], bool (&stopped)[N])
{
    using Shaping = LaneShaping<Lanes>;
    const Floats zero = Lanes::broadcast(0.0f);
    Floats input[N], y1[N], y2[N], y3[N], y4[N];
    Mask silent[N];
    int silent_lanes[N];
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
    {
        const Floats x = Shaping::clean(x_in[n]);
        // A lane counts as silent only if its input and its fourth pole are both zero, so a ladder
        // that still rings after its input ends is not stopped.
        group[n]->silence = count_where((x == zero) & (group[n]->y4 == zero), group[n]->silence);
        silent[n] = greater(group[n]->silence, AnalogFilter::SILENCE_SAMPLES);
        silent_lanes[n] = bits(silent[n]);
        // A single lane still running keeps this false, and the group's outputs then come from the
        // selects lane by lane.
        stopped[n] = silent_lanes[n] == ALL_LANES;
        // The feedback takes y4 from the previous sample, already clipped, so the loop has a delay
        // of one sample.
        input[n] = x - group[n]->r * group[n]->y4;
    }
    // Each pole adds p times its present and previous input and subtracts k times its previous
    // output. With p 0.25 and k -0.5, for instance, an input held at 1 settles where y = 0.25 +
    // 0.25 + 0.5y, which is 1. For this first pole the previous input is old_x, taken after the
    // feedback was subtracted.
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y1[n] = group[n]->p * input[n] + group[n]->p * group[n]->old_x - group[n]->k * Shaping::flush(group[n]->y1);
    // The previous inner poles are the stored ones (see Group).
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y2[n] = group[n]->p * y1[n] + group[n]->p * group[n]->y1 - group[n]->k * group[n]->y2;
    // The stored y2 and y3 must still be those of the last sample here, which is why no pole is
    // written back before the whole chain is computed.
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y3[n] = group[n]->p * y2[n] + group[n]->p * group[n]->y2 - group[n]->k * group[n]->y3;
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y4[n] = group[n]->p * y3[n] + group[n]->p * group[n]->y3 - group[n]->k * group[n]->y4;
    // The clipped value, not the raw pole, becomes the state, so it acts both on this pole's next
    // step and on the feedback into the input.
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y4[n] = Shaping::flush(y4[n] - y4[n] * y4[n] * y4[n] / Lanes::broadcast(CUBIC_CLIP_DIVISOR));
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
    {
        Group& g = *group[n];
        // y1 is stored unflushed, unlike y2 and y3: the first pole flushes it when it reads it
        // back, while the second pole reads it as it stands.
        Floats new_y1 = y1[n];
        Floats new_y2 = Shaping::flush(y2[n]);
        Floats new_y3 = Shaping::flush(y3[n]);
        Floats new_y4 = y4[n];
        Floats old_x = input[n];
        // A lane that went non-finite starts afresh, as AnalogFilter::clear_state does.
        const Mask broken = ~Shaping::finite(new_y4) & ~silent[n];
        // Counts lanes, not events: two lanes broken in one sample, bits 0101 say, add 2. Silent
        // lanes were masked out because their new values are thrown away anyway.
        if (const int broken_lanes = bits(broken); broken_lanes != 0) [[unlikely]]
        {
            *recovered[n] += std::popcount(static_cast<unsigned>(broken_lanes));
            new_y1 = zero_where(broken, new_y1);
            new_y2 = zero_where(broken, new_y2);
            new_y3 = zero_where(broken, new_y3);
            new_y4 = zero_where(broken, new_y4);
            // The remembered input has to go too, or a non-finite one would come straight back
            // through the first pole in the next sample.
            old_x = zero_where(broken, old_x);
            g.silence = zero_where(broken, g.silence);
        }
        // With no silent lane the selects would pick the new values throughout, so plain stores
        // give the same state for less work.
        if (silent_lanes[n] == 0) [[likely]]
        {
            g.y1 = new_y1;
            g.y2 = new_y2;
            g.y3 = new_y3;
            g.y4 = new_y4;
            g.old_x = old_x;
        }
        else
        {
            // A silent lane's ladder did not run: it keeps its state.
            g.y1 = select(silent[n], g.y1, new_y1);
            g.y2 = select(silent[n], g.y2, new_y2);
            g.y3 = select(silent[n], g.y3, new_y3);
            g.y4 = select(silent[n], g.y4, new_y4);
            g.old_x = select(silent[n], g.old_x, old_x);
        }
    }
    // Reads the poles just stored, so a lane that recovered in this sample already answers from
    // its cleared state.
    VELKORA_LANES_UNROLL(4)
    for (int n = 0; n < N; ++n)
        y[n] = zero_where(silent[n], Shaping::flush(Shaping::softclip(
                                         Shaping::softsum(group[n]->y4, group[n]->y3 * group[n]->resonance))));
}

// juce::IIRFilter::processSingleSampleRaw, reset where its output went non-finite.
template <typename Lanes> typename Lanes::Floats EQChannelLanes<Lanes>::tick_high_pass(Group& group, Floats y)
{
    using Shaping = LaneShaping<Lanes>;
    // Transposed direct form II: two memories serve the whole biquad, and v1 already holds what
    // earlier samples add to this output.
    Floats out = group.c0 * y + group.v1;
    if constexpr (BIQUAD_SNAPS)
    {
        const Floats snap = Lanes::broadcast(BIQUAD_SNAP);
        // Phrased as not outside the range, so a NaN, for which both comparisons are false,
        // becomes zero as well. It comes before the state update because v1 and v2 must be fed the
        // snapped output.
        out = zero_where(~((out < Lanes::broadcast(-BIQUAD_SNAP)) | (out > snap)), out);
    }
    // v1 needs the old v2, so these two lines cannot change places.
    group.v1 = group.c1 * y - group.c3 * out + group.v2;
    group.v2 = group.c2 * y - group.c4 * out;
    const Mask broken = ~Shaping::finite(out);
    // Only the biquad's memory is cleared here; this does not add to the recovery count, which
    // belongs to the ladders.
    if (bits(broken) != 0) [[unlikely]]
    {
        group.v1 = zero_where(broken, group.v1);
        group.v2 = zero_where(broken, group.v2);
    }
    return Lanes::broadcast(BAND_GAIN) * Shaping::clean(out);
}

// One channel's pass over a block: the state stays in the run's registers
// until finish() hands it back.
template <typename Lanes> class EQChannelLanes<Lanes>::Run
{
public:
    using Shaping = LaneShaping<Lanes>;

    Run(EQChannelLanes& channel_lanes, float* samples, const EQChannelControls& channel_controls)
        : lanes(channel_lanes)
        , x(samples)
        , controls(channel_controls)
        // AnalogFilter::update_hz: a pending retune takes the first sample's resonance.
        , retune(channel_lanes.recompute)
    {
        // Has to come before the copies below: tune_corners writes to the channel's own groups,
        // and a copy taken earlier would run the block on the old tuning. The member retune was
        // set from the flag before it is lowered here.
        if (lanes.recompute)
        {
            lanes.tune_corners();
            lanes.recompute = false;
        }
        low = lanes.groups[0];
        high = lanes.groups[1];
    }

    // The part of sample i before the filters; answers whether it rests
    // (every band +0, written to bands).
    VELKORA_LANES_INLINE bool rests(int i, float* bands)
    {
        // The resonance is followed before the rest check, so r stays current even while samples
        // are being skipped.
        const float q = RESONANCE_SCALE * controls.shape[i];
        // Written as a negated equality so that a NaN, which equals nothing, also counts as a
        // change.
        if (retune || !(q == lanes.last_resonance)) [[unlikely]]
        {
            retune = false;
            lanes.last_resonance = q;
            set_feedback(low, Lanes::broadcast(q));
            set_feedback(high, Lanes::broadcast(q));
        }
        if (at_rest)
        {
            // Negative zero compares equal too, so it does not end the rest.
            if (x[i] == 0.0f)
            {
                ++rested;
                const Floats zero = Lanes::broadcast(0.0f);
                Lanes::store(bands, zero);
                Lanes::store(bands + simd::WIDTH, zero);
                return true;
            }
            // The skipped samples must be back in the silence counters before the ladders step
            // again, as those counters decide which lanes run.
            wake();
        }
        return false;
    }

    // The ladders' inputs for sample i.
    VELKORA_LANES_INLINE void ladder_inputs(int i, Floats low_levels, Floats high_levels, Floats& low_x, Floats& high_x)
    {
        // The level acts ahead of the ladder, so a louder band also drives the cubic clip harder.
        const Floats input = Lanes::broadcast(x[i]);
        low_x = input * low_levels;
        high_x = input * high_levels;
    }

    // The part after the ladders: the biquads into bands[0..PADDED_BANDS).
    VELKORA_LANES_INLINE void after_ladders(Floats low_y, Floats high_y, bool low_stopped, bool high_stopped,
                                            float* bands)
    {
        // Rest is considered only once both groups' ladders have stopped; the biquads may still be
        // ringing then, so they are stepped and watched.
        if (low_stopped && high_stopped) [[unlikely]]
        {
            // A step that gave zero and left the state as it was repeats exactly.
            const Group low_before = low;
            const Group high_before = high;
            const Floats low_out = tick_high_pass(low, low_y);
            const Floats high_out = tick_high_pass(high, high_y);
            Lanes::store(bands, low_out);
            Lanes::store(bands + simd::WIDTH, high_out);
            const Floats zero = Lanes::broadcast(0.0f);
            // Zero output alone is not enough: with v1 at 0 and v2 at 0.5 this output is zero, yet
            // v1 becomes 0.5 for the next sample. Comparing bits also tells -0 from +0, which
            // matters as a resting sample writes +0. Counters beyond the limit rule out rest,
            // since wake adds the skipped samples on top in one go.
            at_rest = same_bits(low_out, zero) && same_bits(high_out, zero) && same_bits(low_before.v1, low.v1)
                      && same_bits(low_before.v2, low.v2) && same_bits(high_before.v1, high.v1)
                      && same_bits(high_before.v2, high.v2)
                      && bits(greater(low.silence, REST_COUNTER_LIMIT) | greater(high.silence, REST_COUNTER_LIMIT))
                             == 0;
            return;
        }
        Lanes::store(bands, tick_high_pass(low, low_y));
        Lanes::store(bands + simd::WIDTH, tick_high_pass(high, high_y));
    }

    // Sample i through the fourteen filters into bands[0..PADDED_BANDS);
    // answers whether it rested (every band +0).
    VELKORA_LANES_INLINE bool run_bands(int i, float* bands, Floats low_levels, Floats high_levels)
    {
        if (rests(i, bands))
            return true;
        Floats inputs[2];
        ladder_inputs(i, low_levels, high_levels, inputs[0], inputs[1]);
        Group* const ladders[2]{&low, &high};
        // Both groups add to the same counter, as recoveries are kept per channel and not per
        // group.
        int* const counters[2]{&recovered, &recovered};
        Floats outputs[2];
        bool stopped[2];
        tick_low_pass_lockstep(ladders, inputs, outputs, counters, stopped);
        after_ladders(outputs[0], outputs[1], stopped[0], stopped[1], bands);
        return false;
    }

    // Sample i of two channels' runs, their four groups of ladders in lockstep
    // where both run.
    VELKORA_LANES_INLINE static void run_bands_pair(Run& left, Run& right, int i, float* left_bands,
                                                    float* right_bands, Floats low_levels, Floats high_levels,
                                                    bool& left_rested, bool& right_rested)
    {
        // Both calls are made before the results are combined. Joined with &&, a running left
        // channel would keep the right one from counting its sample and writing its zeros.
        const bool left_rests = left.rests(i, left_bands);
        const bool right_rests = right.rests(i, right_bands);
        left_rested = left_rested && left_rests;
        right_rested = right_rested && right_rests;
        if (left_rests || right_rests) [[unlikely]]
        {
            // At most one of them runs: the one-channel step does the rest.
            for (Run* run : {&left, &right})
            {
                float* bands = run == &left ? left_bands : right_bands;
                // A resting channel's bands were already filled with zeros by rests.
                if (run == &left ? left_rests : right_rests)
                    continue;
                Floats inputs[2];
                run->ladder_inputs(i, low_levels, high_levels, inputs[0], inputs[1]);
                Group* const ladders[2]{&run->low, &run->high};
                int* const counters[2]{&run->recovered, &run->recovered};
                Floats outputs[2];
                bool stopped[2];
                tick_low_pass_lockstep(ladders, inputs, outputs, counters, stopped);
                run->after_ladders(outputs[0], outputs[1], stopped[0], stopped[1], bands);
            }
            return;
        }
        Floats inputs[4];
        left.ladder_inputs(i, low_levels, high_levels, inputs[0], inputs[1]);
        right.ladder_inputs(i, low_levels, high_levels, inputs[2], inputs[3]);
        // The order of the groups fixes the meaning of the outputs: 0 and 1 are the left channel's
        // low and high group, 2 and 3 the right's.
        Group* const ladders[4]{&left.low, &left.high, &right.low, &right.high};
        int* const counters[4]{&left.recovered, &left.recovered, &right.recovered, &right.recovered};
        Floats outputs[4];
        bool stopped[4];
        tick_low_pass_lockstep(ladders, inputs, outputs, counters, stopped);
        left.after_ladders(outputs[0], outputs[1], stopped[0], stopped[1], left_bands);
        right.after_ladders(outputs[2], outputs[3], stopped[2], stopped[3], right_bands);
    }

    VELKORA_LANES_INLINE void mix_span(int i, const float (&bands)[simd::WIDTH][PADDED_BANDS], bool rested_throughout)
    {
        eq_steps::Mixing<Lanes>::mix_span(x, controls, i, bands, rested_throughout);
    }

    void mix_one(int i, const float (&bands)[PADDED_BANDS]) { eq_steps::Mixing<Lanes>::mix_one(x, controls, i, bands); }

    void finish()
    {
        // Adds the samples still pending from a rest, which would otherwise be lost with the run.
        // The resting flag itself does not outlive the block: the next Run must prove rest again
        // with one full step.
        wake();
        lanes.groups[0] = low;
        lanes.groups[1] = high;
        lanes.recoveries += recovered;
    }

    // Static because the levels do not depend on a channel's state, so process_pair can fetch them
    // once for both runs.
    static void span_levels(const EQChannelControls& controls, int i, Floats (&low)[simd::WIDTH],
                            Floats (&high)[simd::WIDTH])
    {
        eq_steps::Mixing<Lanes>::span_levels(controls, i, low, high);
    }

    static void sample_levels(const EQChannelControls& controls, int i, Floats& low, Floats& high)
    {
        eq_steps::Mixing<Lanes>::sample_levels(controls, i, low, high);
    }

private:

    // Once every ladder has stopped and the biquads' zero state no longer
    // changes on zero input, a zero sample changes nothing but the silence
    // counters: it is skipped and counted, and the counts added on waking.
    void wake()
    {
        // After 100 skipped samples the counters stand 100 higher, as if each had been stepped.
        // Without a rest pending, rested is 0 and this changes nothing.
        low.silence = add(low.silence, rested);
        high.silence = add(high.silence, rested);
        rested = 0;
        at_rest = false;
    }

    // Seven bands in lanes of four give (7 + 3) / 4 = 2 groups. Another band count or lane width
    // that changes this needs low and high reworked.
    static_assert(GROUPS == 2, "a run holds two groups of lanes");
    // Its groups are out of date between the constructor and finish; the current state is in low
    // and high.
    EQChannelLanes& lanes;
    float* const x;
    const EQChannelControls& controls;
    // Forces one feedback update even if the resonance is unchanged, since new corners alter r by
    // themselves.
    bool retune;
    Group low;
    Group high;
    int recovered = 0;
    bool at_rest = false;
    int rested = 0;
};

template <typename Lanes> void EQChannelLanes<Lanes>::process(float* x, int count, const EQChannelControls& controls)
{
    // With a count of 0 both loops are skipped, but a pending retune is still carried out and the
    // state handed back.
    Run run(*this, x, controls);
    int i = 0;
    // A count of 10 gives spans at 0 and 4, then samples 8 and 9 one at a time below.
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        Floats low_levels[simd::WIDTH];
        Floats high_levels[simd::WIDTH];
        Run::span_levels(controls, i, low_levels, high_levels);
        alignas(16) float bands[simd::WIDTH][PADDED_BANDS];
        bool rested_throughout = true;
        // The call stands left of && so that it is made for all the samples, even after one has
        // failed to rest.
        for (int j = 0; j < simd::WIDTH; ++j)
            rested_throughout = run.run_bands(i + j, bands[j], low_levels[j], high_levels[j]) && rested_throughout;
        // x is overwritten only now, after the filters have read all the samples of this span.
        run.mix_span(i, bands, rested_throughout);
    }
    for (; i < count; ++i)
    {
        Floats low_levels;
        Floats high_levels;
        Run::sample_levels(controls, i, low_levels, high_levels);
        alignas(16) float bands[PADDED_BANDS];
        run.run_bands(i, bands, low_levels, high_levels);
        run.mix_one(i, bands);
    }
    // Without this the block's filter state would be dropped and the next one would start from the
    // old state.
    run.finish();
}

template <typename Lanes>
void EQChannelLanes<Lanes>::process_pair(EQChannelLanes& left, float* left_x, EQChannelLanes& right, float* right_x,
                                         int count, const EQChannelControls& controls)
{
    // Sample by sample in turn: each channel's ladders wait on their own
    // previous sample, so the other channel's fills the wait.
    Run left_run(left, left_x, controls);
    // left and right must be different objects: each run works on its own copy, and for a shared
    // one the second finish would overwrite the first.
    Run right_run(right, right_x, controls);
    int i = 0;
    for (; i + simd::WIDTH <= count; i += simd::WIDTH)
    {
        Floats low_levels[simd::WIDTH];
        Floats high_levels[simd::WIDTH];
        Run::span_levels(controls, i, low_levels, high_levels);
        alignas(16) float left_bands[simd::WIDTH][PADDED_BANDS];
        alignas(16) float right_bands[simd::WIDTH][PADDED_BANDS];
        bool left_rested = true;
        bool right_rested = true;
        // Here the rest flags go in by reference and are combined inside, so they have to start as
        // true for each span.
        for (int j = 0; j < simd::WIDTH; ++j)
            Run::run_bands_pair(left_run, right_run, i + j, left_bands[j], right_bands[j], low_levels[j],
                                high_levels[j], left_rested, right_rested);
        left_run.mix_span(i, left_bands, left_rested);
        right_run.mix_span(i, right_bands, right_rested);
    }
    for (; i < count; ++i)
    {
        Floats low_levels;
        Floats high_levels;
        Run::sample_levels(controls, i, low_levels, high_levels);
        alignas(16) float left_bands[PADDED_BANDS];
        alignas(16) float right_bands[PADDED_BANDS];
        // The pair step needs somewhere to put its rest flags, but mix_one takes none, so they are
        // not read in this tail.
        bool left_rested = true;
        bool right_rested = true;
        Run::run_bands_pair(left_run, right_run, i, left_bands, right_bands, low_levels, high_levels, left_rested,
                            right_rested);
        left_run.mix_one(i, left_bands);
        right_run.mix_one(i, right_bands);
    }
    left_run.finish();
    right_run.finish();
}

// The member definitions live here and the header declares these instantiations extern, so a
// further lane type needs a line in both places.
template class EQChannelLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
template class EQChannelLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
