#include "ReferenceLadder.h"

#include "common/EngineMath.h"
#include "common/SoftShaping.h"

#include <algorithm>
#include <cmath>

namespace velkora::test
{
namespace
{
constexpr float MAX_RESONANCE = 0.99999f;
constexpr float MIN_RESONANCE = 1e-5f;
constexpr float CUTOFF_CURVE = 4.0f;
constexpr float CUTOFF_CURVE_RANGE = engine_math::EXP_CURVE_SPAN_F;
constexpr float CUTOFF_SPAN_HZ = ReferenceLadder::MAX_CUTOFF_HZ - ReferenceLadder::MIN_CUTOFF_HZ;
// The tuning polynomial p = (1.8 - 0.8 f) f.
constexpr float TUNING_LINEAR = 1.8f;
constexpr float TUNING_QUADRATIC = 0.8f;
// The corner relative to the rate never goes beyond Nyquist. At low rates the
// top of the cutoff range lies above it: past about 2.25 the polynomial turns
// negative, and between about 0.58 and 1.4 full resonance makes the ladder
// diverge. Rates of 44.1 kHz and up never reach this limit.
constexpr float MAX_RELATIVE_CUTOFF = 0.5f;
constexpr float RESONANCE_SCALE_EXPONENT = 1.386249f;
// Padé coefficients of e^t: (t² + 6t + 12) / (t² - 6t + 12).
constexpr float PADE_LINEAR = 6.0f;
constexpr float PADE_CONSTANT = 12.0f;
constexpr float CUBIC_CLIP_DIVISOR = 6.0f;
}  // namespace

ReferenceLadder::ReferenceLadder(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
}

void ReferenceLadder::on_runtime_changed()
{
    recompute = true;
    clear_state();
}

float ReferenceLadder::cutoff_to_hz(float cutoff)
{
    return (std::exp(CUTOFF_CURVE * cutoff) - 1.0f) / CUTOFF_CURVE_RANGE * CUTOFF_SPAN_HZ + MIN_CUTOFF_HZ;
}

void ReferenceLadder::update(float cutoff, float q)
{
    if (!recompute && cutoff == last_cutoff && q == last_resonance)
        return;
    recompute = false;
    last_cutoff = cutoff;
    last_resonance = q;
    set_coefficients(cutoff_to_hz(cutoff), std::max(MIN_RESONANCE, q * MAX_RESONANCE));
}

void ReferenceLadder::update_hz(float hz, float q)
{
    if (!recompute && hz == last_cutoff && q == last_resonance)
        return;
    recompute = false;
    last_cutoff = hz;
    last_resonance = q;
    set_coefficients(hz, q);
}

ReferenceLadder::Tuning ReferenceLadder::tuning_for(float hz, double rate)
{
    Tuning tuning{};
    const float f = std::min(MAX_RELATIVE_CUTOFF, hz / static_cast<float>(rate));
    tuning.p = (TUNING_LINEAR - TUNING_QUADRATIC * f) * f;
    tuning.k = 2.0f * tuning.p - 1.0f;
    const float t = (1.0f - tuning.p) * RESONANCE_SCALE_EXPONENT;
    tuning.pade_numerator = t * t + PADE_LINEAR * t + PADE_CONSTANT;
    tuning.pade_denominator = t * t - PADE_LINEAR * t + PADE_CONSTANT;
    return tuning;
}

void ReferenceLadder::set_coefficients(float hz, float q)
{
    resonance = q;
    const Tuning tuning = tuning_for(hz, sample_rate);
    p = tuning.p;
    k = tuning.k;
    r = feedback_for(tuning, resonance);
}

void ReferenceLadder::clear_state()
{
    y1 = y2 = y3 = y4 = 0.0f;
    old_x = old_y1 = old_y2 = old_y3 = 0.0f;
    silence_counter = 0;
}

void ReferenceLadder::copy_from(const ReferenceLadder& other)
{
    p = other.p;
    k = other.k;
    r = other.r;
    resonance = other.resonance;
    last_cutoff = other.last_cutoff;
    last_resonance = other.last_resonance;
    y1 = other.y1;
    y2 = other.y2;
    y3 = other.y3;
    y4 = other.y4;
    old_x = other.old_x;
    old_y1 = other.old_y1;
    old_y2 = other.old_y2;
    old_y3 = other.old_y3;
    silence_counter = other.silence_counter;
}

bool ReferenceLadder::is_silent(float x)
{
    if (x == 0.0f && y4 == 0.0f)
        return ++silence_counter > SILENCE_SAMPLES;
    silence_counter = 0;
    return false;
}

void ReferenceLadder::run_poles(float input)
{
    // A ladder that ever held a non-finite value would stay silent for good:
    // start it afresh instead. Every state feeds y4 within the same sample.
    y1 = soft::flush(y1);
    y1 = p * input + p * old_x - k * y1;
    y2 = p * y1 + p * old_y1 - k * y2;
    y3 = p * y2 + p * old_y2 - k * y3;
    y4 = p * y3 + p * old_y3 - k * y4;
    y4 = soft::flush(y4 - y4 * y4 * y4 / CUBIC_CLIP_DIVISOR);
    // The inner poles decay towards zero too; flushing them keeps denormals out.
    y2 = soft::flush(y2);
    y3 = soft::flush(y3);
    if (!std::isfinite(y4))
    {
        clear_state();
        ++recoveries;
        return;
    }
    old_x = input;
    old_y1 = y1;
    old_y2 = y2;
    old_y3 = y3;
}

float ReferenceLadder::tick_low_pass(float x)
{
    x = soft::clean(x);
    if (is_silent(x))
        return 0.0f;
    run_poles(x - r * y4);
    return soft::flush(soft::softclip(soft::softsum(y4, y3 * resonance)));
}

float ReferenceLadder::tick_high_pass(float x)
{
    x = soft::clean(x);
    if (is_silent(x))
        return 0.0f;
    const float input = soft::flush(x - r * y4);
    run_poles(input);
    return soft::flush(std::clamp(input - y4, -1.0f, 1.0f));
}
}  // namespace velkora::test
