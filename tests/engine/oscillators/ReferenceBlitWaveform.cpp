#include "ReferenceBlitWaveform.h"

#include "ReferencePerfectCycleCounter.h"

#include "common/EngineMath.h"
#include "common/SineTable.h"
#include "common/VectorSine.h"

#include <algorithm>
#include <cmath>

namespace velkora::test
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
enum SineSlot
{
    SAW_DIVISOR,
    SAW_NUMERATOR,
    SQUARE_DIVISOR,
    SQUARE_NUMERATOR,
    SINE_COUNT
};
}  // namespace

ReferenceBlitWaveform::ReferenceBlitWaveform(const float* sine)
    : sine_table(sine)
{
    set_samples_per_cycle(SHORTEST_CYCLE);
}

void ReferenceBlitWaveform::set_samples_per_cycle(double samples)
{
    const double p = std::max(samples, SHORTEST_CYCLE);
    samples_per_cycle = p;
    // Harmonics up to half the rate: an odd count for the unipolar sawtooth
    // train, an even count for the bipolar square train.
    saw_harmonics = 2.0 * std::floor(p / 2.0) + 1.0;
    saw_offset = (1.0 / p) * (PI / 2.0) / SAW_ALIGNMENT;
    saw_dc = 1.0 / p;
    // The even count 2 floor(p / 4 + 1/2) keeps the highest odd harmonic,
    // count - 1, at or below p / 2; (floor(p / 4) + 1) * 2 would put it above
    // half the rate whenever p mod 4 < 2.
    square_harmonics = std::max(2.0, 2.0 * std::floor(p / 4.0 + 0.5));
    square_scale = p / 2.0;
    square_offset = PI / p;
}

float ReferenceBlitWaveform::render(const ReferencePerfectCycleCounter& cycle, double shift, float wave)
{
    const double p = samples_per_cycle;

    const double saw_angle = shift + cycle.get_half_phase() - saw_offset;
    const double square_angle = shift + cycle.get_phase() - square_offset;
    // Both trains' divisors and numerators in one go; a numerator is unused
    // where its divisor is too small.
    const double angles[SINE_COUNT]{saw_angle, saw_harmonics * saw_angle, square_angle,
                                    square_harmonics * square_angle};
    // The sines as the engine's vector pairs gave them: vector_sine::sine's bits.
    double sines[SINE_COUNT];
    for (int n = 0; n < SINE_COUNT; ++n)
        sines[n] = vector_sine::sine(angles[n]);

    const double saw_divisor = sines[SAW_DIVISOR];
    // At the divisor's zeros the quotient tends to harmonics / p.
    const double saw_blit =
        std::abs(saw_divisor) <= SMALLEST_DIVISOR ? saw_harmonics / p : sines[SAW_NUMERATOR] / (saw_divisor * p);
    saw_out = saw_blit + saw_state - saw_dc;
    saw_state = saw_out * SAW_LEAK;

    const double square_divisor = sines[SQUARE_DIVISOR];
    double square_blit = 0.0;
    if (std::abs(square_divisor) < SMALLEST_DIVISOR)
    {
        // The limit is +count at even multiples of pi and -count at odd ones;
        // with a phase shift the angle reaches up to 3 pi.
        const bool odd_multiple = static_cast<long long>(std::round(square_angle / PI)) % 2 != 0;
        square_blit = (odd_multiple ? -square_harmonics : square_harmonics) / square_scale;
    }
    else
    {
        square_blit = sines[SQUARE_NUMERATOR] / (square_divisor * square_scale);
    }
    square_state = square_state * SQUARE_LEAK + static_cast<float>(square_blit);

    sine_out = sine_table_at(sine_table, shift + cycle.get_phase());

    const auto saw = static_cast<float>(saw_out);
    if (wave <= SQUARE_WAVE)
        return (SQUARE_WAVE - wave) * sine_out + wave * square_state;
    if (wave <= SAW_WAVE)
        return (SAW_WAVE - wave) * square_state + (wave - SQUARE_WAVE) * saw;
    const float random = std::min(noise.nextFloat(), LARGEST_RANDOM) * 2.0f - 1.0f;
    return (wave - SAW_WAVE) * random + (NOISE_WAVE - wave) * saw;
}

void ReferenceBlitWaveform::reset()
{
    saw_state = 0.0;
    saw_out = 0.0;
    square_state = 0.0f;
    sine_out = 0.0f;
}
}  // namespace velkora::test
