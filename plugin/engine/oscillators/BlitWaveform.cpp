#include "oscillators/BlitWaveform.h"

#include "oscillators/BlitSines.h"

#include "common/EngineMath.h"
#include "common/SimdLanes.h"
#include "common/SineTable.h"

#include <algorithm>
#include <cmath>


namespace velkora
{
namespace
{
constexpr double PI = engine_math::PI;
// Below this the impulse train's quotient takes its limit instead.
constexpr double SMALLEST_DIVISOR = 2.220446e-16;
// Places the sawtooth's ramp against the other waves.
constexpr double SAW_ALIGNMENT = 0.9;
constexpr double SAW_LEAK = 0.995;
constexpr float SQUARE_LEAK = 0.999f;
// Guard: the frequency is held below half the rate, so this never shortens a
// real cycle; it keeps the constants finite before the first pitch is set.
constexpr double SHORTEST_CYCLE = 2.0;
constexpr float LARGEST_RANDOM = 0.9999999f;
constexpr float SQUARE_WAVE = 1.0f;
constexpr float SAW_WAVE = 2.0f;
constexpr float NOISE_WAVE = 3.0f;
}  // namespace

BlitWaveform::BlitWaveform(const float* sine)
    : sine_table(sine)
{
    set_samples_per_cycle(SHORTEST_CYCLE);
}

void BlitWaveform::set_samples_per_cycle(double samples)
{
    current = (current + 1) % CONSTANT_SETS;
    Constants& c = constants[static_cast<std::size_t>(current)];
    const double p = std::max(samples, SHORTEST_CYCLE);
    c.samples_per_cycle = p;
    // Harmonics up to half the rate: an odd count for the unipolar sawtooth
    // train, an even count for the bipolar square train.
    c.saw_harmonics = 2.0 * std::floor(p / 2.0) + 1.0;
    c.saw_offset = (1.0 / p) * (PI / 2.0) / SAW_ALIGNMENT;
    c.saw_dc = 1.0 / p;
    // The even count 2 floor(p / 4 + 1/2) keeps the highest odd harmonic,
    // count - 1, at or below p / 2; (floor(p / 4) + 1) * 2 would put it above
    // half the rate whenever p mod 4 < 2.
    c.square_harmonics = std::max(2.0, 2.0 * std::floor(p / 4.0 + 0.5));
    c.square_scale = p / 2.0;
    c.square_offset = PI / p;
}

void BlitWaveform::take_values(int count)
{
    count = std::clamp(count, 0, SPAN);
#if VELKORA_SIMD_HAS_SSE2
    if (path == Path::VECTOR)
    {
        take_planned_values<Path::VECTOR>(count);
        return;
    }
#endif
    take_planned_values<Path::SCALAR>(count);
}

template <BlitWaveform::Path chosen>
void BlitWaveform::take_planned_values(int count)
{
    // No sample's sines wait for another's: they overlap freely.
    const int sounding = std::min(planned, count);
    planned = 0;
    prepared = sounding;
    integrated = 0;
    if constexpr (chosen == Path::VECTOR)
        blit_sines::sines(angles.data(), sines.data(), sounding * SINE_COUNT);
    else
        blit_sines::scalar_sines(angles.data(), sines.data(), sounding * SINE_COUNT);

    // The impulse trains' values: no sample's wait for another's.
    for (int k = 0; k < sounding; ++k)
    {
        const auto s = static_cast<std::size_t>(k);
        const Constants& c = constants[static_cast<std::size_t>(constant_set[s])];
        const double* sine = &sines[s * SINE_COUNT];
        const double saw_divisor = sine[SAW_DIVISOR];
        const double square_divisor = sine[SQUARE_DIVISOR];

        // A quotient is unused where its divisor is too small.
        double saw_quotient = 0.0;
        double square_quotient = 0.0;
#if VELKORA_SIMD_HAS_SSE2
        if constexpr (chosen == Path::VECTOR)
        {
            const __m128d quotients = _mm_div_pd(
                _mm_load_pd(sine + SAW_NUMERATOR),
                _mm_mul_pd(_mm_load_pd(sine + SAW_DIVISOR), _mm_set_pd(c.square_scale, c.samples_per_cycle)));
            saw_quotient = _mm_cvtsd_f64(quotients);
            square_quotient = _mm_cvtsd_f64(_mm_unpackhi_pd(quotients, quotients));
        }
        else
#endif
        {
            saw_quotient = sine[SAW_NUMERATOR] / (saw_divisor * c.samples_per_cycle);
            square_quotient = sine[SQUARE_NUMERATOR] / (square_divisor * c.square_scale);
        }

        // At the divisor's zeros the quotient tends to harmonics / p.
        saw_blits[s] =
            std::abs(saw_divisor) <= SMALLEST_DIVISOR ? c.saw_harmonics / c.samples_per_cycle : saw_quotient;
        saw_dcs[s] = c.saw_dc;

        double square_blit = square_quotient;
        if (std::abs(square_divisor) < SMALLEST_DIVISOR)
        {
            // The limit is +count at even multiples of pi and -count at odd ones;
            // with a phase shift the angle reaches up to 3 pi.
            const double square_angle = angles[s * SINE_COUNT + SQUARE_DIVISOR];
            const bool odd_multiple = static_cast<long long>(std::round(square_angle / PI)) % 2 != 0;
            square_blit = (odd_multiple ? -c.square_harmonics : c.square_harmonics) / c.square_scale;
        }
        square_blits[s] = static_cast<float>(square_blit);
        sine_values[s] = sine_table_at(sine_table, sine_angles[s]);
    }
}

inline void BlitWaveform::Integrators::step(BlitWaveform& wave, std::size_t s)
{
    const double saw_out = wave.saw_blits[s] + saw_state - wave.saw_dcs[s];
    saw_state = saw_out * SAW_LEAK;
    square_state = square_state * SQUARE_LEAK + wave.square_blits[s];
    wave.saw_values[s] = static_cast<float>(saw_out);
    wave.square_values[s] = square_state;
}

void BlitWaveform::integrate()
{
    // In registers: the stores may be anything to the compiler.
    Integrators now = integrators;
    for (int k = integrated; k < prepared; ++k)
        now.step(*this, static_cast<std::size_t>(k));
    integrators = now;
    integrated = prepared;
}

void BlitWaveform::integrate_together(BlitWaveform& first, BlitWaveform& second, BlitWaveform& third)
{
    // The three chains side by side, so that each one's adds wait on the
    // others' less; every chain still takes its own steps in order.
    const int together = std::min({first.prepared, second.prepared, third.prepared});
    Integrators a = first.integrators;
    Integrators b = second.integrators;
    Integrators c = third.integrators;
    for (int k = 0; k < together; ++k)
    {
        const auto s = static_cast<std::size_t>(k);
        a.step(first, s);
        b.step(second, s);
        c.step(third, s);
    }
    first.integrators = a;
    second.integrators = b;
    third.integrators = c;
    for (BlitWaveform* wave : {&first, &second, &third})
    {
        wave->integrated = together;
        wave->integrate();
    }
}

void BlitWaveform::mix(int count, const float* wave, float* out)
{
    count = std::clamp(count, 0, SPAN);
    const int sounding = integrated;
    std::size_t s = 0;
    for (int n = 0; n < count; ++n)
    {
        if (resting[static_cast<std::size_t>(n)] || s >= static_cast<std::size_t>(sounding))
        {
            out[n] = 0.0f;
            continue;
        }
        const float w = wave[n];
        const float saw = saw_values[s];
        const float square = square_values[s];
        if (w <= SQUARE_WAVE)
            out[n] = (SQUARE_WAVE - w) * sine_values[s] + w * square;
        else if (w <= SAW_WAVE)
            out[n] = (SAW_WAVE - w) * square + (w - SQUARE_WAVE) * saw;
        else
            out[n] = (w - SAW_WAVE) * next_noise() + (NOISE_WAVE - w) * saw;
        ++s;
    }
}

float BlitWaveform::next_noise() { return std::min(noise.nextFloat(), LARGEST_RANDOM) * 2.0f - 1.0f; }

void BlitWaveform::reset() { integrators = Integrators{}; }
}  // namespace velkora
