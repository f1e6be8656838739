#include "effects/qf_Chorus.h"

#include "common/EngineMath.h"
#include "common/SoftShaping.h"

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
    line_length = std::max(2, static_cast<int>(sample_rate / LINE_HZ));
    lines.assign(2 * static_cast<std::size_t>(line_length + 1), 0.0f);
    write_index = 0;
    left_writes_since_large = line_length;
    right_writes_since_large = line_length;
}

void qf_Chorus::clear()
{
    std::fill(lines.begin(), lines.end(), 0.0f);
    left_writes_since_large = line_length;
    right_writes_since_large = line_length;
}

// The general case: taps more than a turn from the write position, and
// positions that are not finite.
void qf_Chorus::locate_tap(int at, float depth, float weight, TapReads& taps, std::size_t tap) const
{
    const auto size = static_cast<std::size_t>(line_length);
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
    const auto size = static_cast<std::int32_t>(line_length);
    const auto length = static_cast<float>(size);
    const Floats lengths = Lanes::broadcast(length);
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
    position = select(position >= lengths, position - lengths, position);
    position = select(position < Lanes::broadcast(0.0f), position + lengths, position);
    const auto whole = truncate(position);
    const auto first = zero_where(greater(whole, size - 1), whole);
    const auto next = add(first, 1);
    simd::IntLanes<Lanes>::store(taps.first.data(), first);
    simd::IntLanes<Lanes>::store(taps.second.data(), zero_where(greater(next, size - 1), next));
    Lanes::store(taps.fraction.data(), position - to_floats(whole));
}

VELKORA_LANES_INLINE std::array<double, qf_Chorus::SINE_COUNT> qf_Chorus::advance_sweeps(
    std::array<ChorusSweep, SINE_COUNT>& running)
{
    std::array<double, SINE_COUNT> phases{};
    VELKORA_LANES_UNROLL(8)
    for (std::size_t index = 0; index < SINE_COUNT; ++index)
        phases[index] = running[index].advance();
    return phases;
}

template <typename Lanes>
VELKORA_LANES_INLINE void qf_Chorus::plan_sample(const std::array<double, SINE_COUNT>& phases, int at, float modulation,
                                                 float pan, bool stereo, engine_math::PanGainCache& pan_cache,
                                                 SpanPlan& plan, std::size_t index) const
{
    using Floats = typename Lanes::Floats;
    const Floats own_sweep = Lanes::set(TAP_VOICINGS[0].own_sweep, TAP_VOICINGS[1].own_sweep, TAP_VOICINGS[2].own_sweep,
                                        TAP_VOICINGS[3].own_sweep);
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
    const int size = line_length;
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
    return left_writes_since_large >= line_length && (!stereo || right_writes_since_large >= line_length);
}

// The four taps' interpolations and shares side by side in lanes, summed in
// tap order as the running sum of one tap after another.
template <typename Lanes> VELKORA_LANES_INLINE float qf_Chorus::read_wet(const float* entries, const TapReads& taps)
{
    using Floats = typename Lanes::Floats;
    const Floats a = Lanes::set(entries[taps.first[0]], entries[taps.first[1]], entries[taps.first[2]],
                                entries[taps.first[3]]);
    const Floats b = Lanes::set(entries[taps.second[0]], entries[taps.second[1]], entries[taps.second[2]],
                                entries[taps.second[3]]);
    const Floats divisors = Lanes::set(TAP_VOICINGS[0].wet_divisor, TAP_VOICINGS[1].wet_divisor,
                                       TAP_VOICINGS[2].wet_divisor, TAP_VOICINGS[3].wet_divisor);
    return simd::sum_in_lane_order((a + (b - a) * Lanes::load(taps.fraction.data())) / divisors);
}

VELKORA_LANES_INLINE float qf_Chorus::write_side(float* line, int length, int write_at, float wet, float amount,
                                                 float feedback, float mix, float in, bool& large)
{
    const float written = soft::clean(soft::softsum(in, feedback * wet * amount));
    store_entry(line, length, write_at, written);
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
#if VELKORA_SIMD_HAS_AVX2
    const bool wide = simd::avx2_lanes();
#endif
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
#if VELKORA_SIMD_HAS_AVX2
        if (wide)
        {
            run_span_wide(in_left + from, stereo ? in_right + from : nullptr, out_left + from,
                          stereo ? out_right + from : nullptr, span, modulation + from, pan + from, pan_cache);
            continue;
        }
#endif
        plan_span<Lanes>(modulation + from, pan + from, span, stereo, pan_cache, plan);
        for (int k = 0; k < span; ++k)
        {
            const auto index = static_cast<std::size_t>(k);
            const int i = from + k;
            const int at = plan.write_index[index];
            bool left_large = false;
            bool right_large = false;
            // Both sides read before either writes: the lines are apart.
            const float left_wet = read_wet<Lanes>(left_line(), plan.left_taps[index]);
            const float right_wet = stereo ? read_wet<Lanes>(right_line(), plan.right_taps[index]) : 0.0f;
            out_left[i] = write_side(left_line(), line_length, at, left_wet, plan.amount[index],
                                     plan.left_feedback[index], plan.mix[index], in_left[i], left_large);
            if (stereo)
                out_right[i] = write_side(right_line(), line_length, at, right_wet, plan.amount[index],
                                          plan.right_feedback[index], plan.mix[index], in_right[i], right_large);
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
    const auto plain = [](float in)
    {
        return in != 0.0f && std::abs(in) <= BOUNDED_LINE;
    };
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
    const int size = line_length;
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
            Lanes::store(left_line() + at, clean_plain(left));
            left_line()[size] = left_line()[0];
            if (stereo)
            {
                Lanes::store(out_right + i, right);
                Lanes::store(right_line() + at, clean_plain(right));
                right_line()[size] = right_line()[0];
            }
            i += simd::WIDTH;
            at += simd::WIDTH;
            if (at >= size)
                at = 0;
        }
        if (i >= count)
            break;
        const std::array<double, SINE_COUNT> phases = advance_sweeps(running);
        bool left_large = false;
        bool right_large = false;
        if (lines_bounded(stereo) && plain(in_left[i]) && (!stereo || plain(in_right[i])))
        {
            out_left[i] = in_left[i];
            store_entry(left_line(), size, at, soft::clean(in_left[i]));
            if (stereo)
            {
                out_right[i] = in_right[i];
                store_entry(right_line(), size, at, soft::clean(in_right[i]));
            }
        }
        else
        {
            plan_sample<Lanes>(phases, at, modulation[i], pan[i], stereo, pan_cache, plan, 0);
            const float left_wet = read_wet<Lanes>(left_line(), plan.left_taps[0]);
            out_left[i] = write_side(left_line(), line_length, at, left_wet, plan.amount[0], plan.left_feedback[0],
                                     plan.mix[0], in_left[i], left_large);
            if (stereo)
                out_right[i] = write_side(right_line(), line_length, at,
                                          read_wet<Lanes>(right_line(), plan.right_taps[0]), plan.amount[0],
                                          plan.right_feedback[0], plan.mix[0], in_right[i], right_large);
        }
        note_writes(left_large, right_large, stereo);
        if (++at >= size)
            at = 0;
    }
    sweeps = running;
    write_index = at;
}

void qf_Chorus::locate_taps_one_by_one(int at, float left_depth, float right_depth, const float* weights, bool stereo,
                                       TapReads& left, TapReads& right) const
{
    for (std::size_t tap = 0; tap < TAP_COUNT; ++tap)
    {
        locate_tap(at, left_depth, weights[tap], left, tap);
        // A mono block leaves the right line alone: any index within it will do.
        if (stereo)
            locate_tap(at, right_depth, weights[tap], right, tap);
        else
        {
            right.first[tap] = 0;
            right.second[tap] = 0;
            right.fraction[tap] = 0.0f;
        }
    }
}

#if VELKORA_SIMD_HAS_AVX2
namespace
{
constexpr int WIDE_LANES = 2 * simd::WIDTH;
constexpr int ALL_WIDE_LANES = (1 << WIDE_LANES) - 1;

// ChorusSweep::advance for four sweeps side by side; a lane past a turn takes its scalar wrap.
VELKORA_WIDE_INLINE __m256d advance_four(__m256d phases, __m256d increments)
{
    const __m256d next = _mm256_add_pd(phases, increments);
    if (_mm256_movemask_pd(_mm256_cmp_pd(next, _mm256_set1_pd(engine_math::TWO_PI), _CMP_GT_OQ)) == 0) [[likely]]
        return next;
    alignas(32) double lanes[simd::WIDTH];
    _mm256_store_pd(lanes, next);
    for (double& phase : lanes)
        phase = ChorusSweep::wrapped(phase);
    return _mm256_load_pd(lanes);
}

// One bit per lane whose angle lies in [0, WRAP_ENTRIES), as ChorusSweep::read asks.
VELKORA_WIDE_INLINE int inside(__m256d angle)
{
    const __m256d turns = _mm256_set1_pd(static_cast<double>(ChorusSweep::WRAP_ENTRIES));
    return _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(angle, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(angle, turns, _CMP_LT_OQ)));
}

// ChorusSweep::read of eight angles (four in each half); guards and angles
// beyond the table's two turns take the scalar read.
VELKORA_WIDE_INLINE __m256 read_eight(const float* table, __m256d low, __m256d high)
{
    constexpr auto WRAP = static_cast<std::int32_t>(ChorusSweep::WRAP_ENTRIES);
    const __m256d steps = _mm256_set1_pd(ChorusSweep::STEPS_PER_RADIAN);
    const int in_table = inside(low) | (inside(high) << simd::WIDTH);
    const __m256i entry = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_mul_pd(high, steps)),
                                           _mm256_cvttpd_epi32(_mm256_mul_pd(low, steps)));
    const int within_two_turns = _mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(2 * WRAP), entry)));
    if (table == nullptr || (in_table & within_two_turns) != ALL_WIDE_LANES) [[unlikely]]
    {
        alignas(32) double angles[WIDE_LANES];
        alignas(32) float values[WIDE_LANES];
        _mm256_store_pd(angles, low);
        _mm256_store_pd(angles + simd::WIDTH, high);
        for (int lane = 0; lane < WIDE_LANES; ++lane)
            values[lane] = ChorusSweep::read(table, angles[lane]);
        return _mm256_load_ps(values);
    }
    const __m256i wraps = _mm256_and_si256(_mm256_cmpgt_epi32(entry, _mm256_set1_epi32(WRAP - 1)),
                                           _mm256_set1_epi32(WRAP));
    return _mm256_i32gather_ps(table, _mm256_sub_epi32(entry, wraps), sizeof(float));
}

VELKORA_WIDE_INLINE __m128 abs_lanes(__m128 x)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// write_side's line entries for the sides in the first two lanes, without its
// branches (soft::softsum's cases and soft::clean as selects), which a signal
// crossing zero would mispredict.
VELKORA_WIDE_INLINE __m128 write_sides(__m128 in, __m128 wet, __m128 feedback, float amount)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 fed = _mm_mul_ps(_mm_mul_ps(feedback, wet), _mm_set1_ps(amount));
    const __m128 sum = _mm_add_ps(in, fed);
    const __m128 product = _mm_mul_ps(in, fed);
    const __m128 both_positive = _mm_and_ps(_mm_cmpgt_ps(in, zero), _mm_cmpgt_ps(fed, zero));
    const __m128 both_negative = _mm_and_ps(_mm_cmplt_ps(in, zero), _mm_cmplt_ps(fed, zero));
    const __m128 soft = _mm_blendv_ps(_mm_blendv_ps(sum, _mm_add_ps(sum, product), both_negative),
                                      _mm_sub_ps(sum, product), both_positive);
    const __m128 magnitude = abs_lanes(soft);
    const __m128 kept = _mm_and_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(soft::FLUSH_THRESHOLD)),
                                   _mm_cmple_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::max())));
    return _mm_and_ps(kept, soft);
}

// write_side's outputs for the sides in the first two lanes.
VELKORA_WIDE_INLINE __m128 output_sides(__m128 in, __m128 wet, float mix)
{
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - mix), in), _mm_mul_ps(_mm_set1_ps(mix), wet));
}

// The entries at first[lane] into a, and the ones after them into b: two
// neighbours per load, which several loads do faster than two gathers.
VELKORA_WIDE_INLINE __m128 two_pairs(const float* first, const float* second)
{
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(second));
}

VELKORA_WIDE_INLINE void read_pairs(const float* entries, const std::int32_t* first, __m256& a, __m256& b)
{
    const __m128 left_low = two_pairs(entries + first[0], entries + first[1]);
    const __m128 left_high = two_pairs(entries + first[2], entries + first[3]);
    const __m128 right_low = two_pairs(entries + first[4], entries + first[5]);
    const __m128 right_high = two_pairs(entries + first[6], entries + first[7]);
    constexpr int FIRSTS = _MM_SHUFFLE(2, 0, 2, 0);
    constexpr int SECONDS = _MM_SHUFFLE(3, 1, 3, 1);
    a = _mm256_set_m128(_mm_shuffle_ps(right_low, right_high, FIRSTS), _mm_shuffle_ps(left_low, left_high, FIRSTS));
    b = _mm256_set_m128(_mm_shuffle_ps(right_low, right_high, SECONDS), _mm_shuffle_ps(left_low, left_high, SECONDS));
}

// ((lane 0 + lane 1) + lane 2) + lane 3 of each half: the left side's wet sum in
// the first lane of the result, the right side's in the second.
VELKORA_WIDE_INLINE __m128 sum_halves_in_lane_order(__m256 a)
{
    const __m128 low = _mm256_castps256_ps128(a);
    const __m128 high = _mm256_extractf128_ps(a, 1);
    const __m128 first = _mm_unpacklo_ps(low, high);
    const __m128 second = _mm_unpackhi_ps(low, high);
    const __m128 sum = _mm_add_ps(_mm_add_ps(first, _mm_movehl_ps(first, first)), second);
    return _mm_add_ps(sum, _mm_movehl_ps(second, second));
}
}  // namespace

// plan_span and the sample loop of process, with both sides' taps in one
// vector (lanes 0..3 the left taps, 4..7 the right ones) and sweeps 1..4
// advancing in another. The plan goes first, as there: its samples do not
// wait for each other, so their long chains of lane steps overlap.
VELKORA_AVX2_TARGET void qf_Chorus::run_span_wide(const float* in_left, const float* in_right, float* out_left,
                                                  float* out_right, int count, const float* modulation,
                                                  const float* pan, engine_math::PanGainCache& pan_cache)
{
    const bool stereo = in_right != nullptr && out_right != nullptr;
    const auto own = [](std::size_t tap)
    {
        return TAP_VOICINGS[tap].own_sweep;
    };
    const auto shared = [](std::size_t tap)
    {
        return TAP_VOICINGS[tap].shared_sweep;
    };
    const auto divisor = [](std::size_t tap)
    {
        return TAP_VOICINGS[tap].wet_divisor;
    };
    const __m256 voicing = _mm256_setr_ps(own(0), own(1), own(2), own(3), shared(0), shared(1), shared(2), shared(3));
    const __m256 divisors = _mm256_setr_ps(divisor(0), divisor(1), divisor(2), divisor(3), divisor(0), divisor(1),
                                           divisor(2), divisor(3));
    const __m256d quarter_turns = _mm256_setr_pd(0.0, engine_math::HALF_PI, engine_math::PI,
                                                 3.0 * engine_math::HALF_PI);
    const __m256 depth_spans = _mm256_setr_ps(left_depth_span, left_depth_span, left_depth_span, left_depth_span,
                                              right_depth_span, right_depth_span, right_depth_span, right_depth_span);
    const int size = line_length;
    const auto length = static_cast<float>(size);
    const __m256 lengths = _mm256_set1_ps(length);
    const __m256 zero = _mm256_setzero_ps();
    const int stride = size + 1;
    const __m256i sides = _mm256_setr_epi32(0, 0, 0, 0, stride, stride, stride, stride);
    const __m256i last = _mm256_set1_epi32(size - 1);
    float* entries = lines.data();

    // The taps' first entries in both lines (the right one's offset by its
    // start); the second is the next, thanks to the repeated entry 0.
    struct WidePlan
    {
        alignas(32) std::int32_t first[SPAN][WIDE_LANES];
        alignas(32) float fraction[SPAN][WIDE_LANES];
        alignas(16) float feedback[SPAN][simd::WIDTH];
        float amount[SPAN];
        float mix[SPAN];
    };
    WidePlan plan;

    double phase = sweeps[0].get_phase();
    const double increment = sweeps[0].get_increment();
    __m256d phases = _mm256_setr_pd(sweeps[1].get_phase(), sweeps[2].get_phase(), sweeps[3].get_phase(),
                                    sweeps[4].get_phase());
    const __m256d increments = _mm256_setr_pd(sweeps[1].get_increment(), sweeps[2].get_increment(),
                                              sweeps[3].get_increment(), sweeps[4].get_increment());
    int at = write_index;
    for (int k = 0; k < count; ++k)
    {
        phase = ChorusSweep::wrapped(phase + increment);
        phases = advance_four(phases, increments);
        // Sine 0 itself in the first lane, then a quarter turn further per tap.
        const __m256d offset = _mm256_blend_pd(_mm256_add_pd(_mm256_set1_pd(phase), quarter_turns),
                                               _mm256_set1_pd(phase), 0b0001);
        const __m256 products = _mm256_mul_ps(voicing, read_eight(sine_table, phases, offset));
        const __m128 weights = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm256_castps256_ps128(products), _mm256_extractf128_ps(products, 1)),
                       _mm_set1_ps(1.0f)),
            _mm_set1_ps(0.5f));

        const float d = MODULATION_SCALE * modulation[k];
        const float o = DEPTH_SCALE * d + DEPTH_FLOOR;
        const __m256 depths = _mm256_mul_ps(depth_spans, _mm256_set1_ps(o));
        __m256 position = _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(static_cast<float>(at)),
                                                      _mm256_mul_ps(depths, _mm256_set_m128(weights, weights))),
                                        _mm256_set1_ps(1.0f));
        const __m256 near = _mm256_and_ps(_mm256_cmp_ps(position, _mm256_set1_ps(-length), _CMP_GT_OQ),
                                          _mm256_cmp_ps(position, _mm256_set1_ps(2.0f * length), _CMP_LT_OQ));
        const auto index = static_cast<std::size_t>(k);
        if (_mm256_movemask_ps(near) == ALL_WIDE_LANES) [[likely]]
        {
            position = _mm256_blendv_ps(position, _mm256_sub_ps(position, lengths),
                                        _mm256_cmp_ps(position, lengths, _CMP_GE_OQ));
            position = _mm256_blendv_ps(position, _mm256_add_ps(position, lengths),
                                        _mm256_cmp_ps(position, zero, _CMP_LT_OQ));
            const __m256i whole = _mm256_cvttps_epi32(position);
            const __m256i first = _mm256_andnot_si256(_mm256_cmpgt_epi32(whole, last), whole);
            _mm256_store_si256(reinterpret_cast<__m256i*>(plan.first[index]), _mm256_add_epi32(first, sides));
            _mm256_store_ps(plan.fraction[index], _mm256_sub_ps(position, _mm256_cvtepi32_ps(whole)));
        }
        else
        {
            alignas(16) float w[simd::WIDTH];
            _mm_store_ps(w, weights);
            TapReads taps[2];
            locate_taps_one_by_one(at, left_depth_span * o, right_depth_span * o, w, stereo, taps[0], taps[1]);
            for (std::size_t side = 0; side < 2; ++side)
                for (std::size_t tap = 0; tap < TAP_COUNT; ++tap)
                {
                    const std::size_t lane = side * TAP_COUNT + tap;
                    const auto offset_by = static_cast<std::int32_t>(side) * stride;
                    plan.first[index][lane] = taps[side].first[tap] + offset_by;
                    plan.fraction[index][lane] = taps[side].fraction[tap];
                }
        }
        // Mirrored: the pan's right gain feeds the left line back.
        const engine_math::PanGains pan_gains = pan_cache.at(pan[k]);
        plan.feedback[index][0] = pan_gains.right;
        plan.feedback[index][1] = pan_gains.left;
        plan.feedback[index][2] = 0.0f;
        plan.feedback[index][3] = 0.0f;
        plan.amount[index] = d;
        plan.mix[index] = std::min(2.0f * d, 1.0f);
        if (++at >= size)
            at = 0;
    }
    sweeps[0].set_phase(phase);
    alignas(32) double advanced[simd::WIDTH];
    _mm256_store_pd(advanced, phases);
    for (std::size_t sweep = 1; sweep < SINE_COUNT; ++sweep)
        sweeps[sweep].set_phase(advanced[sweep - 1]);

    at = write_index;
    for (int k = 0; k < count; ++k)
    {
        const auto index = static_cast<std::size_t>(k);
        // Both sides read before either writes: the lines are apart.
        __m256 a;
        __m256 b;
        read_pairs(entries, plan.first[index], a, b);
        const __m128 wet = sum_halves_in_lane_order(_mm256_div_ps(
            _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_load_ps(plan.fraction[index]))), divisors));
        const __m128 in = _mm_setr_ps(in_left[k], stereo ? in_right[k] : 0.0f, 0.0f, 0.0f);
        const __m128 written = write_sides(in, wet, _mm_load_ps(plan.feedback[index]), plan.amount[index]);
        store_entry(entries, size, at, _mm_cvtss_f32(written));
        const __m128 out = output_sides(in, wet, plan.mix[index]);
        out_left[k] = _mm_cvtss_f32(out);
        if (stereo)
        {
            store_entry(entries + stride, size, at,
                        _mm_cvtss_f32(_mm_shuffle_ps(written, written, _MM_SHUFFLE(1, 1, 1, 1))));
            out_right[k] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        const int large = _mm_movemask_ps(_mm_cmpgt_ps(abs_lanes(written), _mm_set1_ps(BOUNDED_LINE)));
        note_writes((large & 1) != 0, (large & 2) != 0, stereo);
        if (++at >= size)
            at = 0;
    }
    write_index = at;
}
#undef VELKORA_WIDE_INLINE
#endif

template void qf_Chorus::process<simd::ScalarLanes>(const float*, const float*, float*, float*, int);
#if VELKORA_SIMD_HAS_SSE2
template void qf_Chorus::process<simd::Sse2Lanes>(const float*, const float*, float*, float*, int);
#endif
}  // namespace velkora
