#include "parameters/SmoothedParameter.h"

#include "parameters/GainEnvelope.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothManager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velkora
{
namespace
{
// Switch ramps (morph position, modulation and gain) move between these.
constexpr float SWITCH_FLOOR = 0.0f;
constexpr float SWITCH_CEILING = 1.0f;
// Marks a switch ramp that follows its input sample by sample, so that the next
// block of the other mode knows it has to arm its glide.
constexpr int FOLLOWING_INPUT = -1;
// Modulator samples switched at a time, on the stack.
constexpr int MODULATION_CHUNK = 128;

int glide_length(double sample_rate, float glide_ms)
{
    constexpr double seconds_per_millisecond = 0.001;
    return std::max(0, static_cast<int>(sample_rate * static_cast<double>(glide_ms) * seconds_per_millisecond));
}

// Aims the ramp at target, arriving after the given number of advances; with no
// samples to glide over it jumps.
void retarget(LinearRamp& ramp, float target, int samples)
{
    ramp.target = target;
    if (samples <= 0)
    {
        ramp.current = target;
        ramp.step = 0.0f;
        ramp.countdown = 0;
        return;
    }
    ramp.step = (target - ramp.current) / static_cast<float>(samples);
    ramp.countdown = samples;
}

// One sample further; the last step lands exactly on the target.
float advance(LinearRamp& ramp)
{
    if (ramp.countdown > 0)
    {
        --ramp.countdown;
        ramp.current = ramp.countdown == 0 ? ramp.target : ramp.current + ramp.step;
    }
    return ramp.current;
}

// A switch ramp in its following mode: it takes each input sample directly,
// unless a mode switch left samples on the switch counter, in which case it
// glides towards the moving input over the samples that remain.
float follow(LinearRamp& ramp, int& switch_counter, float input)
{
    input = std::clamp(input, SWITCH_FLOOR, SWITCH_CEILING);
    ramp.target = input;
    ramp.countdown = FOLLOWING_INPUT;
    if (switch_counter < 1)
    {
        ramp.current = input;
    }
    else
    {
        ramp.step = (input - ramp.current) / static_cast<float>(switch_counter);
        --switch_counter;
        ramp.current = switch_counter == 0 ? input : ramp.current + ramp.step;
    }
    ramp.value = std::clamp(ramp.current, SWITCH_FLOOR, SWITCH_CEILING);
    return ramp.value;
}

#if defined(__SSE2__)
constexpr int SSE_LANES = 4;

// a where mask holds, else b.
__m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
#endif

// std::clamp of every value into the switch range, with its very comparisons
// (so that a NaN passes through, as there).
void clamp_to_switch_range(float* values, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 floor = _mm_set1_ps(SWITCH_FLOOR);
    const __m128 ceiling = _mm_set1_ps(SWITCH_CEILING);
    for (; i + SSE_LANES <= count; i += SSE_LANES)
    {
        const __m128 v = _mm_loadu_ps(values + i);
        const __m128 capped = select(_mm_cmplt_ps(ceiling, v), ceiling, v);
        _mm_storeu_ps(values + i, select(_mm_cmplt_ps(v, floor), floor, capped));
    }
#endif
    for (; i < count; ++i)
        values[i] = std::clamp(values[i], SWITCH_FLOOR, SWITCH_CEILING);
}

// follow() of every value, in place. Once no switch glide is left, each result
// is the clamped input alone, so those run side by side and the ramp is left
// as the last of them leaves it.
void follow_run(LinearRamp& ramp, int& switch_counter, float* values, int count)
{
    int i = 0;
    for (; i < count && switch_counter >= 1; ++i)
        values[i] = follow(ramp, switch_counter, values[i]);
    if (i == count)
        return;
    clamp_to_switch_range(values + i, count - i);
    // Clamped already, so the ramp's value is the input itself.
    const float last = values[count - 1];
    ramp.target = last;
    ramp.countdown = FOLLOWING_INPUT;
    ramp.current = last;
    ramp.value = last;
}

// values[i] = level[i] * values[i].
void scale_by(const float* level, float* values, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + SSE_LANES <= count; i += SSE_LANES)
        _mm_storeu_ps(values + i, _mm_mul_ps(_mm_loadu_ps(level + i), _mm_loadu_ps(values + i)));
#endif
    for (; i < count; ++i)
        values[i] = level[i] * values[i];
}

// A modulation amount pushes the value toward the bound of its sign.
float modulated(float value, float amount, float min_value, float max_value)
{
    return amount > 0.0f ? value + amount * (max_value - value) : value + amount * (value - min_value);
}

// out[i] modulated by depth[i] * switched[i]; answers the last amount.
float modulate_run(float* out, const float* depth, const float* switched, int count, float min_value, float max_value)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 top = _mm_set1_ps(max_value);
    const __m128 bottom = _mm_set1_ps(min_value);
    for (; i + SSE_LANES <= count; i += SSE_LANES)
    {
        const __m128 amount = _mm_mul_ps(_mm_loadu_ps(depth + i), _mm_loadu_ps(switched + i));
        const __m128 value = _mm_loadu_ps(out + i);
        const __m128 up = _mm_add_ps(value, _mm_mul_ps(amount, _mm_sub_ps(top, value)));
        const __m128 down = _mm_add_ps(value, _mm_mul_ps(amount, _mm_sub_ps(value, bottom)));
        _mm_storeu_ps(out + i, select(_mm_cmplt_ps(zero, amount), up, down));
    }
#endif
    for (; i < count; ++i)
        out[i] = modulated(out[i], depth[i] * switched[i], min_value, max_value);
    return depth[count - 1] * switched[count - 1];
}

float advance_switch(LinearRamp& ramp)
{
    ramp.value = std::clamp(advance(ramp), SWITCH_FLOOR, SWITCH_CEILING);
    return ramp.value;
}

float blend(float left, float right, float position)
{
    return (1.0f - position) * left + position * right;
}
}  // namespace

SmoothedParameter::SmoothedParameter(SmoothManager* owner, Parameter* smoothed, RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
    , manager(owner)
    , parameter(smoothed)
    , max_value(smoothed->get_info().max_value)
    , min_value(smoothed->get_info().min_value)
{
    if (manager != nullptr)
    {
        manager->add(this);
        parameter->get_runtime_info().smoothed_parameter = this;
    }
    on_runtime_changed();
}

SmoothedParameter::~SmoothedParameter()
{
    if (manager != nullptr)
    {
        manager->remove(this);
        if (parameter->get_runtime_info().smoothed_parameter == this)
            parameter->get_runtime_info().smoothed_parameter = nullptr;
    }
}

void SmoothedParameter::on_runtime_changed()
{
    settled_fill.valid = false;
    const int size = std::max(0, block_size);
    values.setSize(1, size);
    modulation_values.setSize(1, size);
    values.clear();
    modulation_values.clear();
    for (LinearRamp& ramp : ramps)
    {
        ramp.length = 0;
        // The fresh buffer holds nothing yet, so a settled glide must fill it again.
        ramp.filled = false;
    }
}

void SmoothedParameter::smooth_value(float glide_ms, int num_samples)
{
    num_samples = std::min(num_samples, get_buffer_size());
    if (num_samples <= 0)
        return;

    LinearRamp& ramp = ramps[value_glide];
    ramp.length = glide_length(sample_rate, glide_ms);
    const float target = parameter->get_value();
    if (target != ramp.target)
    {
        retarget(ramp, target, ramp.length);
        // A jump has no glide samples to write, yet the buffer must show it.
        ramp.filled = false;
    }

    float* out = values.getWritePointer(0);
    if (ramp.countdown > 0 || !ramp.filled)
        settled_fill.valid = false;
    if (ramp.countdown > 0)
    {
        for (int i = 0; i < num_samples; ++i)
            out[i] = std::clamp(advance(ramp), min_value, max_value);
        ramp.value = out[num_samples - 1];
        ramp.filled = false;
    }
    else if (!ramp.filled)
    {
        ramp.value = std::clamp(ramp.current, min_value, max_value);
        std::fill(out, out + get_buffer_size(), ramp.value);
        ramp.filled = true;
    }
    parameter->get_runtime_info().last_smoothed_value = out[num_samples - 1];
}

void SmoothedParameter::apply_modulation(bool is_modulated, const float* modulator, int num_samples)
{
    num_samples = std::min(num_samples, get_buffer_size());
    if (num_samples <= 0)
        return;

    LinearRamp& ramp = ramps[modulation_switch];
    float* out = values.getWritePointer(0);
    const float* depth = modulation_values.getReadPointer(0);
    float last_depth = 0.0f;
    if (is_modulated && modulator != nullptr)
    {
        settled_fill.valid = false;
        std::array<float, MODULATION_CHUNK> switched;
        for (int from = 0; from < num_samples; from += MODULATION_CHUNK)
        {
            const int chunk = std::min(MODULATION_CHUNK, num_samples - from);
            std::copy_n(modulator + from, chunk, switched.data());
            follow_run(ramp, modulation_switch_counter, switched.data(), chunk);
            last_depth = modulate_run(out + from, depth + from, switched.data(), chunk, min_value, max_value);
        }
        // The buffer now carries this block's modulation: a settled value glide
        // must write the plain value again rather than let it pile up.
        ramps[value_glide].filled = false;
    }
    else
    {
        if (ramp.countdown == FOLLOWING_INPUT)
            retarget(ramp, SWITCH_FLOOR, ramp.length);
        if (ramp.countdown > 0)
        {
            settled_fill.valid = false;
            for (int i = 0; i < num_samples; ++i)
            {
                last_depth = depth[i] * advance_switch(ramp);
                out[i] = modulated(out[i], last_depth, min_value, max_value);
            }
            ramps[value_glide].filled = false;
        }
        modulation_switch_counter = ramp.length;
    }
    parameter->get_runtime_info().last_modulation_output = last_depth;
}

void SmoothedParameter::apply_gain(bool is_enveloped, GainEnvelope& envelope, float* buffer, int num_samples)
{
    num_samples = std::min(num_samples, get_buffer_size());
    if (num_samples <= 0)
        return;

    LinearRamp& ramp = ramps[gain_switch];
    const float* level = values.getReadPointer(0);
    if (is_enveloped)
    {
        envelope.render_block(buffer, num_samples);
        follow_run(ramp, gain_switch_counter, buffer, num_samples);
        scale_by(level, buffer, num_samples);
    }
    else
    {
        if (ramp.countdown == FOLLOWING_INPUT)
            retarget(ramp, SWITCH_CEILING, ramp.length);
        if (ramp.countdown > 0)
        {
            // Keeps the envelope moving while the gain fades over to the plain level.
            envelope.render_block(buffer, num_samples);
            for (int i = 0; i < num_samples; ++i)
                buffer[i] = level[i] * advance_switch(ramp);
        }
        else
        {
            std::copy(level, level + num_samples, buffer);
            envelope.hold_at(buffer[num_samples - 1]);
        }
        gain_switch_counter = ramp.length;
    }
    parameter->get_runtime_info().last_modulation_output = buffer[num_samples - 1];
}

void SmoothedParameter::smooth_morph(bool stop_glide, bool use_buffer, float glide_ms, const float* morph_buffer,
                                     float position, const Parameter& left, const Parameter& right, int num_samples)
{
    num_samples = std::min(num_samples, get_buffer_size());
    if (num_samples <= 0)
        return;

    const int length = glide_length(sample_rate, glide_ms);
    for (int index = left_value; index < ramp_count; ++index)
        ramps[static_cast<std::size_t>(index)].length = length;

    LinearRamp& position_ramp = ramps[morph_position];
    if (stop_glide && position_ramp.target != position_ramp.value)
        retarget(position_ramp, position_ramp.value, length);

    const auto aim = [length](LinearRamp& ramp, float target)
    {
        if (target != ramp.target)
            retarget(ramp, target, length);
    };
    LinearRamp& left_ramp = ramps[left_value];
    LinearRamp& right_ramp = ramps[right_value];
    aim(left_ramp, left.get_value());
    aim(right_ramp, right.get_value());

    const bool with_modulation = parameter->has_modulation();
    LinearRamp& left_modulation_ramp = ramps[left_modulation];
    LinearRamp& right_modulation_ramp = ramps[right_modulation];
    if (with_modulation)
    {
        aim(left_modulation_ramp, left.get_modulation_amount());
        aim(right_modulation_ramp, right.get_modulation_amount());
    }

    const bool follow_buffer = use_buffer && morph_buffer != nullptr;
    if (!follow_buffer)
        aim(position_ramp, std::clamp(position, SWITCH_FLOOR, SWITCH_CEILING));

    float* out = values.getWritePointer(0);
    float* modulation_out = modulation_values.getWritePointer(0);
    const auto settled = [](const LinearRamp& ramp) { return ramp.countdown <= 0; };
    if (!follow_buffer && settled(position_ramp) && settled(left_ramp) && settled(right_ramp)
        && (!with_modulation || (settled(left_modulation_ramp) && settled(right_modulation_ramp))))
    {
        // Nothing moves: every sample would be the same, so it is computed once
        // (most parameters, most of the time, and all of them while idle).
        const float morph = advance_switch(position_ramp);
        const float value = std::clamp(blend(advance(left_ramp), advance(right_ramp), morph), min_value, max_value);
        const float modulation =
            with_modulation ? blend(advance(left_modulation_ramp), advance(right_modulation_ramp), morph) : 0.0f;
        // Compared as bits: a zero of the other sign must be written as well.
        const bool already_there = settled_fill.valid && settled_fill.count >= num_samples
                                   && settled_fill.with_modulation == with_modulation
                                   && std::bit_cast<std::uint32_t>(settled_fill.value) == std::bit_cast<std::uint32_t>(value)
                                   && std::bit_cast<std::uint32_t>(settled_fill.modulation)
                                          == std::bit_cast<std::uint32_t>(modulation);
        if (!already_there)
        {
            std::fill_n(out, num_samples, value);
            if (with_modulation)
                std::fill_n(modulation_out, num_samples, modulation);
            settled_fill = {true, with_modulation, num_samples, value, modulation};
        }
    }
    else
    {
        settled_fill.valid = false;
        for (int i = 0; i < num_samples; ++i)
        {
            const float morph = follow_buffer ? follow(position_ramp, morph_switch_counter, morph_buffer[i])
                                              : advance_switch(position_ramp);
            out[i] = std::clamp(blend(advance(left_ramp), advance(right_ramp), morph), min_value, max_value);
            if (with_modulation)
                modulation_out[i] = blend(advance(left_modulation_ramp), advance(right_modulation_ramp), morph);
        }
    }
    if (!follow_buffer)
        morph_switch_counter = length;
    // The morph owns the buffer now; a later value glide must not trust its old fill.
    ramps[value_glide].filled = false;

    ParameterRuntimeInfo& runtime = parameter->get_runtime_info();
    runtime.last_smoothed_value = out[num_samples - 1];
    if (with_modulation)
        runtime.last_modulation_amount = modulation_out[num_samples - 1];
}
}  // namespace velkora
