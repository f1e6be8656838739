#include "effects/qf_Chorus.h"

#include "common/SoftShaping.h"
#include "common/EngineMath.h"

#include "data/CHRData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkora
{
namespace
{
// The sweep reaches at most half the line on the left and slightly less on the right.
constexpr double LEFT_DEPTH_HZ = 164.81;
constexpr double RIGHT_DEPTH_HZ = 165.91;
constexpr float MODULATION_SCALE = 0.8f;
constexpr float DEPTH_SCALE = 0.9f;
constexpr float DEPTH_FLOOR = 0.1f;
// While every line entry lies within this, each tap's interpolation and the
// wet sum stay far from overflowing.
constexpr float BOUNDED_LINE = 1e30f;

// The chorus voicing: each tap's depth follows its own sweep sine (sines 1..4)
// blended with the first sine read a quarter turn further per tap, and the
// taps reach the wet sum at falling shares.
struct TapVoicing
{
    float own_sweep;
    float shared_sweep;
    // The share of the wet sum is 1 / wet_divisor.
    float wet_divisor;
};
constexpr std::size_t TAP_COUNT = qf_Chorus::TAP_COUNT;
constexpr std::array<TapVoicing, TAP_COUNT> TAP_VOICINGS{{
    {0.3f, 0.7f, 2.0f},
    {0.6f, 0.3f, 3.0f},
    {0.5f, 0.4f, 4.0f},
    {0.4f, 0.6f, 5.0f},
}};
static_assert(TAP_COUNT == 4);
}  // namespace

qf_Chorus::qf_Chorus(RuntimeNotifyer* runtime_notifyer, CHRData& chorus_data, const float* sine)
    : RuntimeListener(runtime_notifyer)
    , data(chorus_data)
    , sine_table(sine)
    , sweeps{ChorusSweep(SINE_HZ[0]), ChorusSweep(SINE_HZ[1]), ChorusSweep(SINE_HZ[2]), ChorusSweep(SINE_HZ[3]),
             ChorusSweep(SINE_HZ[4])}
{
    for (ChorusSweep& sweep : sweeps)
        sweep.set_rate(sample_rate);
    resize();
}

void qf_Chorus::on_runtime_changed()
{
    for (ChorusSweep& sweep : sweeps)
        sweep.set_rate(sample_rate);
    if (sample_rate != sized_rate)
        resize();
}

void qf_Chorus::resize()
{
    sized_rate = sample_rate;
    const auto length = static_cast<std::size_t>(std::max(2, static_cast<int>(sample_rate / LINE_HZ)));
    left_line.assign(length, 0.0f);
    right_line.assign(length, 0.0f);
    write_index = 0;
    left_writes_since_large = static_cast<int>(length);
    right_writes_since_large = static_cast<int>(length);
}

void qf_Chorus::clear()
{
    std::fill(left_line.begin(), left_line.end(), 0.0f);
    std::fill(right_line.begin(), right_line.end(), 0.0f);
    left_writes_since_large = static_cast<int>(left_line.size());
    right_writes_since_large = static_cast<int>(right_line.size());
}

// The general case: taps more than a turn from the write position, and
// positions that are not finite.
void qf_Chorus::locate_tap(int at, float depth, float weight, TapReads& taps, std::size_t tap) const
{
    const std::size_t size = left_line.size();
    const auto length = static_cast<float>(size);
    float position = static_cast<float>(at) - depth * weight + 1.0f;
    // The tap lies less than a turn from the write position: one subtraction
    // gives fmod's result exactly there (Sterbenz), without its division.
    if (position >= length && position < 2.0f * length)
        position -= length;
    else if (!(position > -length && position < length))
        position = std::fmod(position, length);
    if (position < 0.0f)
        position += length;
    auto first = static_cast<std::size_t>(position);
    if (first >= size)
        first = 0;
    const std::size_t second = first + 1 < size ? first + 1 : 0;
    taps.first[tap] = static_cast<std::int32_t>(first);
    taps.second[tap] = static_cast<std::int32_t>(second);
    taps.fraction[tap] = position - std::floor(position);
}

// For positions within a turn either side of the line, the steps of
// locate_tap lane by lane: the position ends in [0, length], where
// truncation is the floor.
template <typename Lanes>
VELKORA_LANES_INLINE void qf_Chorus::locate_taps(int at, float depth, typename Lanes::Floats weights,
                                                 TapReads& taps) const
{
    using Floats = typename Lanes::Floats;
    constexpr int ALL_LANES = (1 << simd::WIDTH) - 1;
    const auto size = static_cast<std::int32_t>(left_line.size());
    const auto length = static_cast<float>(size);
    const Floats line_length = Lanes::broadcast(length);
    Floats position = (Lanes::broadcast(static_cast<float>(at)) - Lanes::broadcast(depth) * weights)
                      + Lanes::broadcast(1.0f);
    if (bits((position > Lanes::broadcast(-length)) & (position < Lanes::broadcast(2.0f * length))) != ALL_LANES)
    {
        alignas(16) std::array<float, TAP_COUNT> w{};
        Lanes::store(w.data(), weights);
        for (std::size_t tap = 0; tap < TAP_COUNT; ++tap)
            locate_tap(at, depth, w[tap], taps, tap);
        return;
    }
    position = select(position >= line_length, position - line_length, position);
    position = select(position < Lanes::broadcast(0.0f), position + line_length, position);
    const auto whole = truncate(position);
    const auto first = zero_where(greater(whole, size - 1), whole);
    const auto next = add(first, 1);
    simd::IntLanes<Lanes>::store(taps.first.data(), first);
    simd::IntLanes<Lanes>::store(taps.second.data(), zero_where(greater(next, size - 1), next));
    Lanes::store(taps.fraction.data(), position - to_floats(whole));
}

VELKORA_LANES_INLINE std::array<double, qf_Chorus::SINE_COUNT>
qf_Chorus::advance_sweeps(std::array<ChorusSweep, SINE_COUNT>& running)
{
    std::array<double, SINE_COUNT> phases{};
    VELKORA_LANES_UNROLL(8)
    for (std::size_t index = 0; index < SINE_COUNT; ++index)
        phases[index] = running[index].advance();
    return phases;
}

template <typename Lanes>
VELKORA_LANES_INLINE void qf_Chorus::plan_sample(const std::array<double, SINE_COUNT>& phases, int at,
                                                 float modulation, float pan, bool stereo,
                                                 engine_math::PanGainCache& pan_cache, SpanPlan& plan,
                                                 std::size_t index) const
{
    using Floats = typename Lanes::Floats;
    const Floats own_sweep = Lanes::set(TAP_VOICINGS[0].own_sweep, TAP_VOICINGS[1].own_sweep,
                                        TAP_VOICINGS[2].own_sweep, TAP_VOICINGS[3].own_sweep);
    const Floats shared_sweep = Lanes::set(TAP_VOICINGS[0].shared_sweep, TAP_VOICINGS[1].shared_sweep,
                                           TAP_VOICINGS[2].shared_sweep, TAP_VOICINGS[3].shared_sweep);
    std::array<float, SINE_COUNT> s{};
    VELKORA_LANES_UNROLL(8)
    for (std::size_t sine = 0; sine < SINE_COUNT; ++sine)
        s[sine] = ChorusSweep::read(sine_table, phases[sine]);
    const double phase = phases[0];
    const Floats shared = Lanes::set(s[0], ChorusSweep::read(sine_table, phase + engine_math::HALF_PI),
                                     ChorusSweep::read(sine_table, phase + engine_math::PI),
                                     ChorusSweep::read(sine_table, phase + 3.0 * engine_math::HALF_PI));
    const Floats weights = (own_sweep * Lanes::set(s[1], s[2], s[3], s[4]) + shared_sweep * shared
                            + Lanes::broadcast(1.0f))
                           * Lanes::broadcast(0.5f);

    const float d = MODULATION_SCALE * modulation;
    const float o = DEPTH_SCALE * d + DEPTH_FLOOR;
    locate_taps<Lanes>(at, left_depth_span * o, weights, plan.left_taps[index]);
    if (stereo)
        locate_taps<Lanes>(at, right_depth_span * o, weights, plan.right_taps[index]);
    // Mirrored: the pan's right gain feeds the left line back.
    const engine_math::PanGains pan_gains = pan_cache.at(pan);
    plan.left_feedback[index] = pan_gains.right;
    plan.right_feedback[index] = pan_gains.left;
    plan.amount[index] = d;
    plan.mix[index] = std::min(2.0f * d, 1.0f);
    plan.write_index[index] = at;
}

// On copies of the sweeps and the write position, which the stores into the
// plan then cannot reach: they stay in registers across the span.
template <typename Lanes>
void qf_Chorus::plan_span(const float* modulation, const float* pan, int count, bool stereo,
                          engine_math::PanGainCache& pan_cache, SpanPlan& plan)
{
    std::array<ChorusSweep, SINE_COUNT> running = sweeps;
    const auto size = static_cast<int>(left_line.size());
    int at = write_index;
    for (int k = 0; k < count; ++k)
    {
        plan_sample<Lanes>(advance_sweeps(running), at, modulation[k], pan[k], stereo, pan_cache, plan,
                           static_cast<std::size_t>(k));
        if (++at >= size)
            at = 0;
    }
    sweeps = running;
    write_index = at;
}

VELKORA_LANES_INLINE void qf_Chorus::note_writes(bool left_large, bool right_large, bool stereo)
{
    const auto follow = [](int& count, bool large)
    {
        if (large)
            count = 0;
        else if (count < std::numeric_limits<int>::max())
            ++count;
    };
    follow(left_writes_since_large, left_large);
    if (stereo)
        follow(right_writes_since_large, right_large);
}

VELKORA_LANES_INLINE bool qf_Chorus::lines_bounded(bool stereo) const
{
    const auto length = static_cast<int>(left_line.size());
    return left_writes_since_large >= length && (!stereo || right_writes_since_large >= length);
}

// The four taps' interpolations and shares side by side in lanes, summed in
// tap order as the running sum of one tap after another.
template <typename Lanes>
VELKORA_LANES_INLINE float qf_Chorus::read_wet(const std::vector<float>& line, const TapReads& taps)
{
    using Floats = typename Lanes::Floats;
    const float* entries = line.data();
    const Floats a = Lanes::set(entries[taps.first[0]], entries[taps.first[1]], entries[taps.first[2]],
                                entries[taps.first[3]]);
    const Floats b = Lanes::set(entries[taps.second[0]], entries[taps.second[1]], entries[taps.second[2]],
                                entries[taps.second[3]]);
    const Floats divisors = Lanes::set(TAP_VOICINGS[0].wet_divisor, TAP_VOICINGS[1].wet_divisor,
                                       TAP_VOICINGS[2].wet_divisor, TAP_VOICINGS[3].wet_divisor);
    return simd::sum_in_lane_order((a + (b - a) * Lanes::load(taps.fraction.data())) / divisors);
}

VELKORA_LANES_INLINE float qf_Chorus::write_side(std::vector<float>& line, int write_at, float wet, float amount,
                                                 float feedback, float mix, float in, bool& large)
{
    const float written = soft::clean(soft::softsum(in, feedback * wet * amount));
    line[static_cast<std::size_t>(write_at)] = written;
    large = std::abs(written) > BOUNDED_LINE;
    return (1.0f - mix) * in + mix * wet;
}

template <typename Lanes>
void qf_Chorus::process(const float* in_left, const float* in_right, float* out_left, float* out_right, int count)
{
    const bool stereo = in_right != nullptr && out_right != nullptr;
    const float* modulation = data.modulation_smoothed.get_values();
    const float* pan = data.pan_smoothed.get_values();
    left_depth_span = static_cast<float>(sample_rate / LEFT_DEPTH_HZ);
    right_depth_span = static_cast<float>(sample_rate / RIGHT_DEPTH_HZ);
    engine_math::PanGainCache pan_cache;
    SpanPlan plan;
    // Unwritten for a while, the right line may hold anything a later stereo block reads.
    if (!stereo)
        right_writes_since_large = 0;
    for (int from = 0; from < count; from += SPAN)
    {
        const int span = std::min(SPAN, count - from);
        bool off = true;
        for (int k = 0; k < span; ++k)
            off = off && MODULATION_SCALE * modulation[from + k] == 0.0f;
        if (off)
        {
            run_switched_off<Lanes>(in_left + from, in_right != nullptr ? in_right + from : nullptr, out_left + from,
                                    out_right != nullptr ? out_right + from : nullptr, span, modulation + from,
                                    pan + from, pan_cache, plan);
            continue;
        }
        plan_span<Lanes>(modulation + from, pan + from, span, stereo, pan_cache, plan);
        for (int k = 0; k < span; ++k)
        {
            const auto index = static_cast<std::size_t>(k);
            const int i = from + k;
            const int at = plan.write_index[index];
            bool left_large = false;
            bool right_large = false;
            // Both sides read before either writes: the lines are apart.
            const float left_wet = read_wet<Lanes>(left_line, plan.left_taps[index]);
            const float right_wet = stereo ? read_wet<Lanes>(right_line, plan.right_taps[index]) : 0.0f;
            out_left[i] = write_side(left_line, at, left_wet, plan.amount[index], plan.left_feedback[index],
                                     plan.mix[index], in_left[i], left_large);
            if (stereo)
                out_right[i] = write_side(right_line, at, right_wet, plan.amount[index], plan.right_feedback[index],
                                          plan.mix[index], in_right[i], right_large);
            note_writes(left_large, right_large, stereo);
        }
    }
}

// Switched off, the chorus gives in + 0 * wet and writes clean(in + 0 * wet),
// which are in and clean(in) wherever wet is finite (no line entry beyond the
// bound) and in is finite, within the bound and not a zero (whose sign the
// wet's may change). Other samples take the taps as usual.
template <typename Lanes>
void qf_Chorus::run_switched_off(const float* in_left, const float* in_right, float* out_left, float* out_right,
                                 int count, const float* modulation, const float* pan,
                                 engine_math::PanGainCache& pan_cache, SpanPlan& plan)
{
    const bool stereo = in_right != nullptr && out_right != nullptr;
    const auto plain = [](float in) { return in != 0.0f && std::abs(in) <= BOUNDED_LINE; };
    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;
    constexpr int ALL_LANES = (1 << simd::WIDTH) - 1;
    const auto plain_lanes = [](Floats in) -> Mask
    {
        const Floats magnitude = abs(in);
        return ~(in == Lanes::broadcast(0.0f)) & (magnitude <= Lanes::broadcast(BOUNDED_LINE));
    };
    // soft::clean of a plain value.
    const auto clean_plain = [](Floats in)
    {
        return zero_where(abs(in) < Lanes::broadcast(soft::FLUSH_THRESHOLD), in);
    };
    // As in plan_span, on copies kept in registers.
    std::array<ChorusSweep, SINE_COUNT> running = sweeps;
    const auto size = static_cast<int>(left_line.size());
    int at = write_index;
    for (int i = 0; i < count; ++i)
    {
        // Four plain samples at once where their writes do not wrap; the
        // sweeps still take every step.
        while (i + simd::WIDTH <= count && at + simd::WIDTH <= size && lines_bounded(stereo))
        {
            const Floats left = Lanes::load(in_left + i);
            const Floats right = stereo ? Lanes::load(in_right + i) : left;
            if (bits(plain_lanes(left) & plain_lanes(right)) != ALL_LANES)
                break;
            for (int k = 0; k < simd::WIDTH; ++k)
            {
                advance_sweeps(running);
                note_writes(false, false, stereo);
            }
            Lanes::store(out_left + i, left);
            Lanes::store(left_line.data() + at, clean_plain(left));
            if (stereo)
            {
                Lanes::store(out_right + i, right);
                Lanes::store(right_line.data() + at, clean_plain(right));
            }
            i += simd::WIDTH;
            at += simd::WIDTH;
            if (at >= size)
                at = 0;
        }
        if (i >= count)
            break;
        const std::array<double, SINE_COUNT> phases = advance_sweeps(running);
        const auto entry = static_cast<std::size_t>(at);
        bool left_large = false;
        bool right_large = false;
        if (lines_bounded(stereo) && plain(in_left[i]) && (!stereo || plain(in_right[i])))
        {
            out_left[i] = in_left[i];
            left_line[entry] = soft::clean(in_left[i]);
            if (stereo)
            {
                out_right[i] = in_right[i];
                right_line[entry] = soft::clean(in_right[i]);
            }
        }
        else
        {
            plan_sample<Lanes>(phases, at, modulation[i], pan[i], stereo, pan_cache, plan, 0);
            const float left_wet = read_wet<Lanes>(left_line, plan.left_taps[0]);
            out_left[i] = write_side(left_line, at, left_wet, plan.amount[0], plan.left_feedback[0], plan.mix[0],
                                     in_left[i], left_large);
            if (stereo)
                out_right[i] = write_side(right_line, at, read_wet<Lanes>(right_line, plan.right_taps[0]),
                                          plan.amount[0], plan.right_feedback[0], plan.mix[0], in_right[i],
                                          right_large);
        }
        note_writes(left_large, right_large, stereo);
        if (++at >= size)
            at = 0;
    }
    sweeps = running;
    write_index = at;
}

template void qf_Chorus::process<simd::ScalarLanes>(const float*, const float*, float*, float*, int);
#if VELKORA_SIMD_HAS_SSE2
template void qf_Chorus::process<simd::Sse2Lanes>(const float*, const float*, float*, float*, int);
#endif
}  // namespace velkora
