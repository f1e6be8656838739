#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

#include "common/NoiseSource.h"

#include <juce_core/juce_core.h>

namespace velkora::test
{
class ReferencePerfectCycleCounter;

// One oscillator's waveform: a sine from the shared table, a square and a
// sawtooth integrated from band-limited impulse trains, and noise, morphed by
// the wave control (0 sine, 1 square, 2 sawtooth, 3 noise).
class ReferenceBlitWaveform
{
public:
    explicit ReferenceBlitWaveform(const float* sine_table);

    // The impulse trains' constants follow the cycle length in samples.
    void set_samples_per_cycle(double samples);
    // One sample at the counter's current phases; shift moves every wave.
    float render(const ReferencePerfectCycleCounter& cycle, double shift, float wave);
    // Integrators and outputs back to 0, as at a phase reset.
    void reset();
    void seed_noise(juce::int64 seed) { noise.setSeed(seed); }

private:
    const float* sine_table;
    double samples_per_cycle = 0.0;
    double saw_harmonics = 1.0;
    double saw_offset = 0.0;
    double saw_dc = 0.0;
    double square_harmonics = 2.0;
    double square_scale = 1.0;
    double square_offset = 0.0;
    double saw_state = 0.0;
    double saw_out = 0.0;
    float square_state = 0.0f;
    float sine_out = 0.0f;
    juce::Random noise = make_noise_source();
};
}  // namespace velkora::test
