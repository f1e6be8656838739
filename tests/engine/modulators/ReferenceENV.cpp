#include "ReferenceENV.h"

#include "common/EngineMath.h"
#include "common/SimdLanes.h"

#include "data/ENVData.h"
#include "data/LookupTables.h"

#include <algorithm>
#include <cmath>

namespace velkora::test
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
}  // namespace

ReferenceENV::ReferenceENV(RuntimeNotifyer* runtime_notifyer, ENVData& envelope_data, const float* sine, const float* cosine,
         const float* exp)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , cosine_table(cosine)
    , exp_table(exp)
    , data(envelope_data)
{
}

int ReferenceENV::segment_samples(float time_value) const
{
    const double v = unit(time_value);
    const double ms = (std::exp(TIME_CURVE * v) - 1.0) / TIME_CURVE_SPAN * TIME_SPAN_MS + MIN_TIME_MS;
    const double rate = sample_rate > 0.0 ? sample_rate : 0.0;
    return std::max(MIN_SEGMENT_SAMPLES, static_cast<int>(ms * SECONDS_PER_MS * rate));
}

void ReferenceENV::start_segment(float segment_target, int length, float shape)
{
    start = current;
    target = segment_target;
    shape_mix = (bounded(shape, -1.0f, 1.0f) + 1.0f) * BIPOLAR_TO_UNIT * SHAPE_MIX_SPAN + SHAPE_MIX_FLOOR;
    segment_length = length;
    countdown = length;
    phase_step = PI / static_cast<float>(length);
    hold = false;
}

void ReferenceENV::update(int sample, bool release_now)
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

float ReferenceENV::curve_value() const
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
void ReferenceENV::curve_four(float* out, int first_countdown) const
{
    using Lanes = simd::DefaultLanes;
    using Floats = Lanes::Floats;
    const auto c = [](float value) { return Lanes::broadcast(value); };
    const auto wrapped = [&c](Floats x) { return select(x >= c(TWO_PI), x - c(TWO_PI), x); };
    // std::clamp's order of comparisons.
    const auto clamped = [](Floats x, Floats low, Floats high) { return select(x < low, low, select(high < x, high, x)); };
    const auto read = [](const float* table, const float (&positions)[simd::WIDTH])
    {
        return Lanes::set(table[std::clamp(static_cast<int>(positions[0]), 0, LAST_TABLE_INDEX)],
                          table[std::clamp(static_cast<int>(positions[1]), 0, LAST_TABLE_INDEX)],
                          table[std::clamp(static_cast<int>(positions[2]), 0, LAST_TABLE_INDEX)],
                          table[std::clamp(static_cast<int>(positions[3]), 0, LAST_TABLE_INDEX)]);
    };

    const Floats phase =
        c(phase_step)
        * Lanes::set(static_cast<float>(segment_length - first_countdown),
                     static_cast<float>(segment_length - (first_countdown - 1)),
                     static_cast<float>(segment_length - (first_countdown - 2)),
                     static_cast<float>(segment_length - (first_countdown - 3)));

    // lookup_between(cosine_table, PHASE_OFFSET + phase)
    alignas(16) float positions[simd::WIDTH];
    const Floats position = clamped(wrapped(c(PHASE_OFFSET) + phase) * c(TABLE_STEPS), c(0.0f),
                                    c(static_cast<float>(LAST_TABLE_INDEX)));
    Lanes::store(positions, position);
    alignas(16) float lower[simd::WIDTH];
    alignas(16) float upper[simd::WIDTH];
    alignas(16) float indices[simd::WIDTH];
    for (int j = 0; j < simd::WIDTH; ++j)
    {
        const int index = std::min(static_cast<int>(positions[j]), LAST_TABLE_INDEX - 1);
        lower[j] = cosine_table[index];
        upper[j] = cosine_table[index + 1];
        indices[j] = static_cast<float>(index);
    }
    const Floats below = Lanes::load(lower);
    const Floats between =
        below + (Lanes::load(upper) - below) * (position - Lanes::load(indices));

    const Floats s_curve = phase + between;
    alignas(16) float exp_positions[simd::WIDTH];
    Lanes::store(exp_positions, wrapped(phase) * c(TABLE_STEPS));
    const Floats late_rise = phase * read(exp_table, exp_positions);
    const Floats bend = c(PHASE_OFFSET) + s_curve * (c(1.0f) - c(shape_mix)) + late_rise * c(shape_mix);
    // std::min(PHASE_END, bend)
    const Floats theta = select(bend < c(PHASE_END), bend, c(PHASE_END));
    alignas(16) float sine_positions[simd::WIDTH];
    Lanes::store(sine_positions, wrapped(theta) * c(TABLE_STEPS));
    const Floats value =
        c(start) + (read(sine_table, sine_positions) + c(1.0f)) * c(BIPOLAR_TO_UNIT) * (c(target) - c(start));
    Lanes::store(out, value);
}

void ReferenceENV::process(float* out, int count)
{
    const float* sustain_values = data.sustain_smoothed.get_values();
    const int last_sustain_index = data.sustain_smoothed.get_buffer_size() - 1;
    const auto sustain_at = [&](int i)
    {
        return last_sustain_index < 0 ? unit(data.sustain.get_value())
                                      : unit(sustain_values[std::min(i, last_sustain_index)]);
    };
    for (int i = 0; i < count; ++i)
    {
        // Four samples inside one curved segment, under a standing sustain,
        // change nothing but the curve: they run side by side.
        if (countdown > simd::WIDTH && phase_step != 0.0f && i + simd::WIDTH <= count)
        {
            bool standing = true;
            for (int j = 0; j < simd::WIDTH; ++j)
                standing = standing && sustain_at(i + j) == last_sustain;
            if (standing)
            {
                curve_four(out + i, countdown - 1);
                countdown -= simd::WIDTH;
                current = out[i + simd::WIDTH - 1];
                i += simd::WIDTH - 1;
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

void ReferenceENV::trigger()
{
    stage = START;
    update(0, false);
}

void ReferenceENV::release()
{
    stage = SUSTAIN;
    update(0, true);
}

void ReferenceENV::reset_idle()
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

void ReferenceENV::hold_at(float level)
{
    // A later segment starts from this value.
    if (!std::isfinite(level) || std::abs(level) < SILENCE_FLOOR)
        level = 0.0f;
    current = level;
    display_level.store(level, std::memory_order_relaxed);
    last_sustain = level;
}
}  // namespace velkora::test
