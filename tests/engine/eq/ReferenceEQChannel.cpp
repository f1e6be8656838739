/*
 * Splits a signal into seven bands, recombines them and adds drive, working in place on the
 * caller's buffer. Each band scales the input by its level, runs it through a resonant ladder
 * low-pass up to its upper edge, then through a high-pass at its lower edge. The rate must be set
 * before the first block, because the upper edges start at zero and the high-pass coefficients are
 * computed there. Filter state carries from block to block, so blocks must arrive in signal order.
 */
#include "ReferenceEQChannel.h"

#include "common/SoftShaping.h"

#include <algorithm>
#include <cmath>

namespace velkora::test
{
namespace
{
constexpr double PI = 3.14159265358979323846;
constexpr double SQRT_TWO = 1.4142135623730951;
constexpr float NYQUIST_SHARE = 0.5f;
constexpr float RESONANCE_SCALE = 0.8f;
constexpr float BAND_GAIN = 4.0f;
constexpr float DRIVE_STEEPNESS = 10.0f;
constexpr float DRIVE_GAIN = 0.7f;
constexpr std::array<float, ReferenceEQChannel::BAND_COUNT> LOWER_EDGES_HZ{20.6f,   82.41f,   164.81f, 329.63f,
                                                                           659.25f, 1318.51f, 2637.02f};

constexpr int SILENCE_SAMPLES = 50;
constexpr float MAX_RELATIVE_CUTOFF = 0.5f;
constexpr float TUNING_LINEAR = 1.8f;
constexpr float TUNING_QUADRATIC = 0.8f;
constexpr float RESONANCE_SCALE_EXPONENT = 1.386249f;
constexpr float PADE_LINEAR = 6.0f;
constexpr float PADE_CONSTANT = 12.0f;
constexpr float CUBIC_CLIP_DIVISOR = 6.0f;

// The numerator c, -2c, c sums to zero, so a constant input settles to zero. The edge must lie
// below half the rate, where the tangent is still finite and positive.
juce::IIRCoefficients butterworth_high_pass(double rate, double hz)
{
    const double n = std::tan(PI * hz / rate);
    const double c = 1.0 / (1.0 + SQRT_TWO * n + n * n);
    return juce::IIRCoefficients(c, -2.0 * c, c, 1.0, 2.0 * c * (n * n - 1.0), c * (1.0 - SQRT_TWO * n + n * n));
}
}  // namespace

void ReferenceEQChannel::set_rate(double rate)
{
    sample_rate = rate;
    const auto rate_f = static_cast<float>(rate);
    for (std::size_t b = 0; b < BAND_COUNT; ++b)
    {
        // The top band has no next edge and runs to half the rate: at 8000 Hz it spans 2637.02 to
        // 4000 Hz.
        upper_edges[b] = b + 1 < BAND_COUNT ? LOWER_EDGES_HZ[b + 1] : rate_f * NYQUIST_SHARE;
        high_passes[b].setCoefficients(butterworth_high_pass(rate, LOWER_EDGES_HZ[b]));
        // Six of the upper edges stay the same in Hz when the rate changes, so without this
        // request update_hz would keep coefficients computed for the old rate.
        low_passes[b].request_recompute();
        low_passes[b].clear_state();
        high_passes[b].reset();
    }
}

// The count must not exceed MAX_BLOCK, the room in each band's buffer. x is overwritten only after
// all bands have read it.
void ReferenceEQChannel::process(float* x, int count, const Inputs& inputs)
{
    const float* shape = inputs.shape;
    for (std::size_t b = 0; b < BAND_COUNT; ++b)
    {
        Ladder& low_pass = low_passes[b];
        juce::IIRFilter& high_pass = high_passes[b];
        const float* level = inputs.levels[b];
        float* out = band_outputs[b].data();
        for (int i = 0; i < count; ++i)
        {
            low_pass.update_hz(upper_edges[b], RESONANCE_SCALE * shape[i], sample_rate);
            const float y = low_pass.tick_low_pass(x[i] * level[i]);
            const float h = high_pass.processSingleSampleRaw(y);
            // The biquad feeds back its own state, so a non-finite value would otherwise persist
            // into later samples.
            if (!std::isfinite(h))
                high_pass.reset();
            out[i] = BAND_GAIN * soft::clean(h);
        }
    }

    const auto& bands = band_outputs;
    for (int i = 0; i < count; ++i)
    {
        const auto n = static_cast<std::size_t>(i);
        const float m = inputs.mix[i];
        float v = x[i];
        if (m > 0.0f)
        {
            // The soft sum is nested from the top band down, with the lowest band inverted and
            // added last; another order could change the bits.
            float sum = soft::softsum(bands[6][n], bands[5][n]);
            for (std::size_t band = 4; band >= 1; --band)
                sum = soft::softsum(bands[band][n], sum);
            sum = soft::softsum(-bands[0][n], sum);
            v = (1.0f - m) * x[i] + m * sum;
        }
        // Zero bypass turns off only the drive, not the band mix. With v = 1 and o = 0.7, t is
        // about 0.721 + 0.3 = 1.021.
        const float o = inputs.bypass[i] * inputs.distortion[i];
        const float t = std::atan(DRIVE_STEEPNESS * v) * DRIVE_GAIN * o + (1.0f - o) * v;
        x[i] = soft::clean(soft::softclip(t));
    }
}

int ReferenceEQChannel::get_recoveries() const
{
    int sum = 0;
    for (const Ladder& ladder : low_passes)
        sum += ladder.get_recoveries();
    return sum;
}

void ReferenceEQChannel::Ladder::update_hz(float hz, float q, double rate)
{
    // A NaN resonance never equals the stored one, so it recomputes on each sample until a finite
    // value returns.
    if (!recompute && hz == last_cutoff && q == last_resonance)
        return;
    recompute = false;
    last_cutoff = hz;
    last_resonance = q;
    set_coefficients(hz, q, rate);
}

void ReferenceEQChannel::Ladder::set_coefficients(float hz, float q, double rate)
{
    resonance = q;
    const float f = std::min(MAX_RELATIVE_CUTOFF, hz / static_cast<float>(rate));
    p = (TUNING_LINEAR - TUNING_QUADRATIC * f) * f;
    k = 2.0f * p - 1.0f;
    const float t = (1.0f - p) * RESONANCE_SCALE_EXPONENT;
    // The fraction is a Padé approximation of exp(t). At the cutoff cap f = 0.5, p = 0.7, k = 0.4
    // and t is about 0.416, so r is about 1.516 times the resonance.
    r = resonance * (t * t + PADE_LINEAR * t + PADE_CONSTANT) / (t * t - PADE_LINEAR * t + PADE_CONSTANT);
}

void ReferenceEQChannel::Ladder::clear_state()
{
    y1 = y2 = y3 = y4 = 0.0f;
    old_x = old_y1 = old_y2 = old_y3 = 0.0f;
    silence_counter = 0;
}

bool ReferenceEQChannel::Ladder::is_silent(float x)
{
    // The first 50 silent samples still run the poles; from the 51st the ladder outputs zero and
    // leaves its state untouched.
    if (x == 0.0f && y4 == 0.0f)
        return ++silence_counter > SILENCE_SAMPLES;
    silence_counter = 0;
    return false;
}

void ReferenceEQChannel::Ladder::run_poles(float input)
{
    y1 = soft::flush(y1);
    y1 = p * input + p * old_x - k * y1;
    y2 = p * y1 + p * old_y1 - k * y2;
    y3 = p * y2 + p * old_y2 - k * y3;
    y4 = p * y3 + p * old_y3 - k * y4;
    y4 = soft::flush(y4 - y4 * y4 * y4 / CUBIC_CLIP_DIVISOR);
    y2 = soft::flush(y2);
    y3 = soft::flush(y3);
    // Returning here keeps the bad input and pole values out of the old_ fields just cleared.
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

float ReferenceEQChannel::Ladder::tick_low_pass(float x)
{
    x = soft::clean(x);
    if (is_silent(x))
        return 0.0f;
    // The feedback takes y4 from the previous sample, already cubic-clipped.
    run_poles(x - r * y4);
    return soft::flush(soft::softclip(soft::softsum(y4, y3 * resonance)));
}
}  // namespace velkora::test
