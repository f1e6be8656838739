#include "modulators/ENV.h"

#include "common/CpuFeatures.h"
#include "common/EngineMath.h"
#include "common/SimdLanes.h"

#include "data/ENVData.h"
#include "data/LookupTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace velkora
{
namespace
{
constexpr float PI = engine_math::PI_F;
constexpr float TWO_PI = engine_math::TWO_PI_F;
// Every segment runs the table sine from its minimum (3π/2) to its maximum (5π/2).
constexpr float PHASE_OFFSET = 1.5f * PI;
constexpr float PHASE_END = 2.5f * PI;
constexpr float TABLE_STEPS = static_cast<float>(LOOKUP_TABLE_STEPS_PER_UNIT);
constexpr int LAST_TABLE_INDEX = LOOKUP_TABLE_SIZE - 1;

// A sustain time at the top of its range holds until release.
constexpr float HOLD_SUSTAIN_TIME = 1.0f;
constexpr float ATTACK_PEAK = 1.0f;
constexpr int MIN_SEGMENT_SAMPLES = 10;
constexpr int MIN_SUSTAIN_SAMPLES = 20;
// Levels handed in from outside below this are taken as silence.
constexpr float SILENCE_FLOOR = 1.0e-15f;

// Segment times run exponentially from 1 ms (value 0) to 5000 ms (value 1).
constexpr double TIME_CURVE = 4.0;
constexpr double TIME_CURVE_SPAN = engine_math::EXP_CURVE_SPAN;
constexpr double TIME_SPAN_MS = 4999.0;
constexpr double MIN_TIME_MS = 1.0;
constexpr double SECONDS_PER_MS = 0.001;

// Shape -1..1 blends the S-curve (0.1) into the late exponential rise (1.0).
constexpr float SHAPE_MIX_SPAN = 0.9f;
constexpr float SHAPE_MIX_FLOOR = 0.1f;
// Maps -1..1 onto 0..1 once 1 is added.
constexpr float BIPOLAR_TO_UNIT = 0.5f;

// Keeps NaN (which fails both comparisons) and stray values out of the curves.
float bounded(float value, float low, float high)
{
    return value >= low ? (value <= high ? value : high) : low;
}

float unit(float value)
{
    return bounded(value, 0.0f, 1.0f);
}

float value_at(const SmoothedParameter& smoothed, int sample)
{
    const int last = smoothed.get_buffer_size() - 1;
    return last < 0 ? smoothed.get_parameter().get_value() : smoothed.get_values()[std::clamp(sample, 0, last)];
}

// Arguments reach 5π/2: one wrap past 2π, and the clamp keeps rounding at
// either end inside the table.
float lookup(const float* table, float x)
{
    if (x >= TWO_PI)
        x -= TWO_PI;
    return table[std::clamp(static_cast<int>(x * TABLE_STEPS), 0, LAST_TABLE_INDEX)];
}

// The same, read between entries: the plain steps of the cosine inside θ
// outweigh the growth of the phase where the S-curve flattens, and the curve
// would run backwards by up to 3e-4 in places.
float lookup_between(const float* table, float x)
{
    if (x >= TWO_PI)
        x -= TWO_PI;
    const float position = std::clamp(x * TABLE_STEPS, 0.0f, static_cast<float>(LAST_TABLE_INDEX));
    const int index = std::min(static_cast<int>(position), LAST_TABLE_INDEX - 1);
    const float fraction = position - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

#if VELKORA_SIMD_HAS_AVX2
// What the curve of a segment reads, for the 256-bit lanes.
struct CurveSegment
{
    const float* sine_table;
    const float* cosine_table;
    const float* exp_table;
    float start;
    float target;
    float phase_step;
    float shape_mix;
    int segment_length;
};

VELKORA_AVX2_TARGET inline __m256 wrapped_eight(__m256 x)
{
    const __m256 turn = _mm256_set1_ps(TWO_PI);
    return _mm256_blendv_ps(x, _mm256_sub_ps(x, turn), _mm256_cmp_ps(x, turn, _CMP_GE_OQ));
}

// lookup(): the truncated index clamped as std::clamp does, then gathered.
VELKORA_AVX2_TARGET inline __m256 read_eight(const float* table, __m256 positions)
{
    const __m256i index = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(positions), _mm256_setzero_si256()),
                                           _mm256_set1_epi32(LAST_TABLE_INDEX));
    return _mm256_i32gather_ps(table, index, sizeof(float));
}

// ENV::curve_four for the eight samples whose countdowns run from
// first_countdown down: the same operations lane by lane.
VELKORA_AVX2_TARGET void curve_eight(const CurveSegment& segment, float* out, int first_countdown)
{
    const auto elapsed = _mm256_add_epi32(_mm256_set1_epi32(segment.segment_length - first_countdown),
                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 phase = _mm256_mul_ps(_mm256_set1_ps(segment.phase_step), _mm256_cvtepi32_ps(elapsed));

    // lookup_between(cosine_table, PHASE_OFFSET + phase), clamped in std::clamp's order.
    const __m256 low = _mm256_setzero_ps();
    const __m256 high = _mm256_set1_ps(static_cast<float>(LAST_TABLE_INDEX));
    const __m256 unclamped =
        _mm256_mul_ps(wrapped_eight(_mm256_add_ps(_mm256_set1_ps(PHASE_OFFSET), phase)), _mm256_set1_ps(TABLE_STEPS));
    const __m256 position = _mm256_blendv_ps(
        _mm256_blendv_ps(unclamped, high, _mm256_cmp_ps(high, unclamped, _CMP_LT_OQ)), low,
        _mm256_cmp_ps(unclamped, low, _CMP_LT_OQ));
    const __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(position));
    const __m256 last_lower = _mm256_set1_ps(static_cast<float>(LAST_TABLE_INDEX - 1));
    const __m256 index = _mm256_blendv_ps(whole, last_lower, _mm256_cmp_ps(last_lower, whole, _CMP_LT_OQ));
    const __m256i indices = _mm256_cvttps_epi32(index);
    const __m256 below = _mm256_i32gather_ps(segment.cosine_table, indices, sizeof(float));
    const __m256 above =
        _mm256_i32gather_ps(segment.cosine_table, _mm256_add_epi32(indices, _mm256_set1_epi32(1)), sizeof(float));
    const __m256 between =
        _mm256_add_ps(below, _mm256_mul_ps(_mm256_sub_ps(above, below), _mm256_sub_ps(position, index)));

    const __m256 s_curve = _mm256_add_ps(phase, between);
    const __m256 late_rise = _mm256_mul_ps(
        phase, read_eight(segment.exp_table, _mm256_mul_ps(wrapped_eight(phase), _mm256_set1_ps(TABLE_STEPS))));
    const __m256 mix = _mm256_set1_ps(segment.shape_mix);
    const __m256 bend =
        _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(PHASE_OFFSET),
                                    _mm256_mul_ps(s_curve, _mm256_sub_ps(_mm256_set1_ps(1.0f), mix))),
                      _mm256_mul_ps(late_rise, mix));
    const __m256 end = _mm256_set1_ps(PHASE_END);
    const __m256 theta = _mm256_blendv_ps(end, bend, _mm256_cmp_ps(bend, end, _CMP_LT_OQ));
    const __m256 sine = read_eight(segment.sine_table, _mm256_mul_ps(wrapped_eight(theta), _mm256_set1_ps(TABLE_STEPS)));
    const __m256 start = _mm256_set1_ps(segment.start);
    const __m256 value = _mm256_add_ps(
        start, _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(sine, _mm256_set1_ps(1.0f)), _mm256_set1_ps(BIPOLAR_TO_UNIT)),
                             _mm256_sub_ps(_mm256_set1_ps(segment.target), start)));
    _mm256_storeu_ps(out, value);
}
#endif
}  // namespace

ENV::ENV(RuntimeNotifyer* runtime_notifyer, ENVData& envelope_data, const float* sine, const float* cosine,
         const float* exp)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , cosine_table(cosine)
    , exp_table(exp)
    , data(envelope_data)
{
}

int ENV::segment_samples(float time_value) const
{
    const double v = unit(time_value);
    const double ms = (std::exp(TIME_CURVE * v) - 1.0) / TIME_CURVE_SPAN * TIME_SPAN_MS + MIN_TIME_MS;
    const double rate = sample_rate > 0.0 ? sample_rate : 0.0;
    return std::max(MIN_SEGMENT_SAMPLES, static_cast<int>(ms * SECONDS_PER_MS * rate));
}

void ENV::start_segment(float segment_target, int length, float shape)
{
    start = current;
    target = segment_target;
    shape_mix = (bounded(shape, -1.0f, 1.0f) + 1.0f) * BIPOLAR_TO_UNIT * SHAPE_MIX_SPAN + SHAPE_MIX_FLOOR;
    segment_length = length;
    countdown = length;
    phase_step = PI / static_cast<float>(length);
    hold = false;
}

void ENV::update(int sample, bool release_now)
{
    const float sustain = unit(value_at(data.sustain_smoothed, sample));
    const float shape = value_at(data.shape_smoothed, sample);
    const bool has_decay = data.decay.get_value() > 0.0f;
    switch (stage)
    {
        case START:
            // From the current value, so that a retrigger never jumps.
            start_segment(has_decay ? ATTACK_PEAK : sustain, segment_samples(data.attack.get_value()), shape);
            sustain_to_target = !has_decay;
            sustain_to_current = false;
            stage = ATTACK;
            return;
        case ATTACK:
            if (has_decay)
            {
                start_segment(sustain, segment_samples(data.decay.get_value()), shape);
                sustain_to_target = true;
                sustain_to_current = false;
                stage = DECAY;
                return;
            }
            [[fallthrough]];
        case DECAY:
        {
            // NaN holds as well.
            const float sustain_time = data.retrigger.get_value();
            if (!(sustain_time < HOLD_SUSTAIN_TIME))
            {
                start = current;
                target = sustain;
                segment_length = 0;
                countdown = 0;
                phase_step = 0.0f;
                hold = true;
            }
            else
            {
                start_segment(sustain, std::max(MIN_SUSTAIN_SAMPLES, segment_samples(sustain_time)), shape);
            }
            sustain_to_target = false;
            sustain_to_current = true;
            stage = SUSTAIN;
            return;
        }
        case SUSTAIN:
            if (release_now)
            {
                start_segment(0.0f, segment_samples(data.release.get_value()), shape);
                sustain_to_target = false;
                sustain_to_current = false;
                stage = RELEASE;
                return;
            }
            // The sustain time ran out: the envelope loops from its attack.
            stage = START;
            update(0, false);
            return;
        default:
            stage = IDLE;
            sustain_to_target = false;
            sustain_to_current = false;
            return;
    }
}

float ENV::curve_value() const
{
    const float phase = phase_step * static_cast<float>(segment_length - countdown);
    // Rounding must not carry θ past 5π/2, where the sine turns back.
    const float s_curve = phase + lookup_between(cosine_table, PHASE_OFFSET + phase);
    const float late_rise = phase * lookup(exp_table, phase);
    const float theta = std::min(PHASE_END, PHASE_OFFSET + s_curve * (1.0f - shape_mix) + late_rise * shape_mix);
    return start + (lookup(sine_table, theta) + 1.0f) * BIPOLAR_TO_UNIT * (target - start);
}

// curve_value() for the four samples whose countdowns run from first_countdown
// down: the same operations lane by lane, the table reads one by one.
void ENV::curve_four(float* out, int first_countdown) const
{
    using Lanes = simd::DefaultLanes;
    using Floats = Lanes::Floats;
    const auto c = [](float value) { return Lanes::broadcast(value); };
    const auto wrapped = [&c](Floats x) { return select(x >= c(TWO_PI), x - c(TWO_PI), x); };
    // std::clamp's order of comparisons.
    const auto clamped = [](Floats x, Floats low, Floats high) { return select(x < low, low, select(high < x, high, x)); };
    // Positions stay far inside the int range (at most 5π/2 table steps), so
    // truncating in lanes gives static_cast<int>'s indices.
    const auto read = [](const float* table, Floats positions)
    {
        alignas(16) std::int32_t indices[simd::WIDTH];
        simd::IntLanes<Lanes>::store(indices, truncate(positions));
        return Lanes::set(table[std::clamp(indices[0], 0, LAST_TABLE_INDEX)],
                          table[std::clamp(indices[1], 0, LAST_TABLE_INDEX)],
                          table[std::clamp(indices[2], 0, LAST_TABLE_INDEX)],
                          table[std::clamp(indices[3], 0, LAST_TABLE_INDEX)]);
    };

    const Floats phase =
        c(phase_step)
        * Lanes::set(static_cast<float>(segment_length - first_countdown),
                     static_cast<float>(segment_length - (first_countdown - 1)),
                     static_cast<float>(segment_length - (first_countdown - 2)),
                     static_cast<float>(segment_length - (first_countdown - 3)));

    // lookup_between(cosine_table, PHASE_OFFSET + phase)
    const Floats position = clamped(wrapped(c(PHASE_OFFSET) + phase) * c(TABLE_STEPS), c(0.0f),
                                    c(static_cast<float>(LAST_TABLE_INDEX)));
    // std::min(static_cast<int>(position), LAST_TABLE_INDEX - 1), exact in
    // floats: the indices are far below 2^24.
    const Floats whole = to_floats(truncate(position));
    const Floats last_lower = c(static_cast<float>(LAST_TABLE_INDEX - 1));
    const Floats index = select(last_lower < whole, last_lower, whole);
    alignas(16) std::int32_t indices[simd::WIDTH];
    simd::IntLanes<Lanes>::store(indices, truncate(index));
    alignas(16) float lower[simd::WIDTH];
    alignas(16) float upper[simd::WIDTH];
    for (int j = 0; j < simd::WIDTH; ++j)
    {
        lower[j] = cosine_table[indices[j]];
        upper[j] = cosine_table[indices[j] + 1];
    }
    const Floats below = Lanes::load(lower);
    const Floats between = below + (Lanes::load(upper) - below) * (position - index);

    const Floats s_curve = phase + between;
    const Floats late_rise = phase * read(exp_table, wrapped(phase) * c(TABLE_STEPS));
    const Floats bend = c(PHASE_OFFSET) + s_curve * (c(1.0f) - c(shape_mix)) + late_rise * c(shape_mix);
    // std::min(PHASE_END, bend)
    const Floats theta = select(bend < c(PHASE_END), bend, c(PHASE_END));
    const Floats sine = read(sine_table, wrapped(theta) * c(TABLE_STEPS));
    const Floats value = c(start) + (sine + c(1.0f)) * c(BIPOLAR_TO_UNIT) * (c(target) - c(start));
    Lanes::store(out, value);
}

void ENV::process(float* out, int count)
{
    const float* sustain_values = data.sustain_smoothed.get_values();
    const int last_sustain_index = data.sustain_smoothed.get_buffer_size() - 1;
    const auto sustain_at = [&](int i)
    {
        return last_sustain_index < 0 ? unit(data.sustain.get_value())
                                      : unit(sustain_values[std::min(i, last_sustain_index)]);
    };
    // Samples before this index hold last_sustain; found once for a run of
    // them rather than at every sample. last_sustain changes only at a sample
    // that differs from it, which lies at or past this index.
    int standing_until = 0;
    const auto stands_until = [&](int i, int needed)
    {
        if (standing_until < i + needed)
        {
            standing_until = i;
            // Entries equal to a standing one stand as well (unit() keeps
            // equal values equal): a plain comparison of the buffer first.
            if (standing_until <= last_sustain_index && sustain_at(standing_until) == last_sustain)
            {
                const float standing_entry = sustain_values[standing_until];
                const int buffer_end = std::min(count, last_sustain_index + 1);
                ++standing_until;
                while (standing_until < buffer_end && sustain_values[standing_until] == standing_entry)
                    ++standing_until;
            }
            while (standing_until < count && sustain_at(standing_until) == last_sustain)
                ++standing_until;
        }
        return standing_until;
    };
    for (int i = 0; i < count; ++i)
    {
        // Holding or idle under a standing sustain: every sample is the target.
        if (countdown == 0 && (hold || stage == IDLE) && i < stands_until(i, 1))
        {
            std::fill(out + i, out + standing_until, target);
            current = target;
            // What the idle stage's update at each sample leaves.
            if (!hold)
            {
                sustain_to_target = false;
                sustain_to_current = false;
            }
            i = standing_until - 1;
            continue;
        }
        // Samples inside one curved segment, under a standing sustain, change
        // nothing but the curve: they run four side by side.
        if (countdown > simd::WIDTH && phase_step != 0.0f && i + simd::WIDTH <= count)
        {
            if (i + simd::WIDTH <= stands_until(i, simd::WIDTH))
            {
                // Between equal, finite, non-zero ends every curve value is
                // start + (±0), start itself.
                const bool flat = std::bit_cast<std::uint32_t>(start) == std::bit_cast<std::uint32_t>(target)
                                  && std::isfinite(start) && start != 0.0f;
#if VELKORA_SIMD_HAS_AVX2
                // Two steps of four at once where both would run.
                constexpr int EIGHT = 2 * simd::WIDTH;
                if (!flat && simd::avx2_lanes())
                {
                    const CurveSegment segment{sine_table, cosine_table, exp_table, start,
                                               target,     phase_step,   shape_mix, segment_length};
                    while (countdown > EIGHT && i + EIGHT <= standing_until)
                    {
                        curve_eight(segment, out + i, countdown - 1);
                        countdown -= EIGHT;
                        i += EIGHT;
                    }
                }
#endif
                while (countdown > simd::WIDTH && i + simd::WIDTH <= standing_until)
                {
                    if (flat)
                        std::fill_n(out + i, simd::WIDTH, start);
                    else
                        curve_four(out + i, countdown - 1);
                    countdown -= simd::WIDTH;
                    i += simd::WIDTH;
                }
                current = out[i - 1];
                --i;
                continue;
            }
        }
        const float sustain = sustain_at(i);
        if (sustain != last_sustain)
        {
            last_sustain = sustain;
            if (sustain_to_target)
            {
                target = sustain;
            }
            else if (sustain_to_current)
            {
                // The held (or looping) sustain is a flat segment: moving only
                // the current value would be undone at the next sample.
                start = sustain;
                target = sustain;
                current = sustain;
            }
        }

        // Never below 0, so that a long hold cannot wrap the counter.
        countdown = std::max(0, countdown - 1);
        if (countdown < 1)
            current = target;
        else if (phase_step != 0.0f)
            current = curve_value();

        out[i] = current;
        if (!hold && countdown < 1)
            update(i, false);
    }
    display_level.store(current, std::memory_order_relaxed);
}

void ENV::trigger()
{
    stage = START;
    update(0, false);
}

void ENV::release()
{
    stage = SUSTAIN;
    update(0, true);
}

void ENV::reset_idle()
{
    stage = IDLE;
    start = 0.0f;
    target = 0.0f;
    phase_step = 0.0f;
    segment_length = 0;
    countdown = 0;
    hold = false;
    last_sustain = 0.0f;
    sustain_to_target = false;
    sustain_to_current = false;
}

void ENV::hold_at(float level)
{
    // A later segment starts from this value.
    if (!std::isfinite(level) || std::abs(level) < SILENCE_FLOOR)
        level = 0.0f;
    current = level;
    display_level.store(level, std::memory_order_relaxed);
    last_sustain = level;
}
}  // namespace velkora
