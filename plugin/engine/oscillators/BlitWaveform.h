#pragma once

#include "common/NoiseSource.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace velkora
{
// One oscillator's waveform: a sine from the shared table, a square and a
// sawtooth integrated from band-limited impulse trains, and noise, morphed by
// the wave control (0 sine, 1 square, 2 sawtooth, 3 noise).
//
// It renders in spans: the oscillator first plans each sample's phases, then
// the span's sines and impulse-train values are taken back to back, then the
// integrators run alone, their chain of adds setting the pace, and last the
// morph. The phases never depend on the signal, so this only reorders
// independent work: every sample keeps its bits.
class BlitWaveform
{
public:
    // Long enough for the sines of neighbouring samples to overlap, short
    // enough for a span's plan to stay in the first-level cache.
    static constexpr int SPAN = 32;

    // How a span's sines and the impulse trains' two quotients are taken:
    // SSE2 pairs or one at a time; both give the same bits.
    enum class Path
    {
        VECTOR,
        SCALAR
    };

    explicit BlitWaveform(const float* sine_table);

    // The impulse trains' constants follow the cycle length in samples; at most
    // one change per planned sample.
    void set_samples_per_cycle(double samples);
    // Sample slot (0 .. SPAN - 1) of the next span at these phases; shift
    // moves every wave. Slots are planned in order, each once per span.
    void plan(int slot, double phase, double half_phase, double shift)
    {
        resting[static_cast<std::size_t>(slot)] = false;
        // Resting slots take no sines: the planned ones lie packed. Guard: a
        // span never holds more than SPAN of them.
        const auto s = static_cast<std::size_t>(std::min(planned++, SPAN - 1));
        const Constants& c = constants[static_cast<std::size_t>(current)];
        const double sine_angle = shift + phase;
        const double saw_angle = shift + half_phase - c.saw_offset;
        const double square_angle = sine_angle - c.square_offset;
        double* a = &angles[s * SINE_COUNT];
        a[SAW_DIVISOR] = saw_angle;
        a[SQUARE_DIVISOR] = square_angle;
        a[SAW_NUMERATOR] = c.saw_harmonics * saw_angle;
        a[SQUARE_NUMERATOR] = c.square_harmonics * square_angle;
        sine_angles[s] = sine_angle;
        constant_set[s] = current;
    }
    // Sample slot rests (the oscillator waits): it renders 0 and leaves the integrators alone.
    void plan_rest(int slot) { resting[static_cast<std::size_t>(slot)] = true; }
    bool is_resting(int slot) const { return resting[static_cast<std::size_t>(slot)]; }
    // A span renders in three steps, in order: the planned slots' sines and
    // impulse-train values, the integrators over them, and the morph by wave
    // of the first count slots into out.
    void take_values(int count);
    void integrate();
    // integrate for three oscillators at once; the same bits as one by one.
    static void integrate_together(BlitWaveform& first, BlitWaveform& second, BlitWaveform& third);
    // The integrated slots morphed by wave into out; resting ones give 0.
    void mix(int count, const float* wave, float* out);
    // Integrators and outputs back to 0, as at a phase reset.
    void reset();

    void set_path(Path chosen) { path = chosen; }
    // Repeatable noise, for comparing renders.
    void seed_noise(juce::int64 seed) { noise.setSeed(seed); }

private:
    struct Constants
    {
        // The divisors' scales first, side by side as the vector path takes them.
        double samples_per_cycle = 0.0;
        double square_scale = 1.0;
        double saw_harmonics = 1.0;
        double saw_offset = 0.0;
        double saw_dc = 0.0;
        double square_harmonics = 2.0;
        double square_offset = 0.0;
    };
    // Sines per sample, divisors first: they pair up for the quotients.
    enum SineSlot
    {
        SAW_DIVISOR,
        SQUARE_DIVISOR,
        SAW_NUMERATOR,
        SQUARE_NUMERATOR,
        SINE_COUNT
    };
    // A ring of constant sets: a span refers to the one in force at its start
    // and to at most one new one per sample, none of which the next span's
    // changes overwrite before it is rendered.
    static constexpr int CONSTANT_SETS = SPAN + 1;

    // Each oscillator's integrators: a chain of adds through its samples.
    struct Integrators
    {
        double saw_state = 0.0;
        float square_state = 0.0f;

        void step(BlitWaveform& wave, std::size_t slot);
    };

    template <Path chosen>
    void take_planned_values(int count);
    float next_noise();

    const float* sine_table;
    Path path = Path::VECTOR;
    std::array<Constants, CONSTANT_SETS> constants{};
    int current = 0;

    alignas(16) std::array<double, SINE_COUNT * SPAN> angles{};
    alignas(16) std::array<double, SINE_COUNT * SPAN> sines{};
    std::array<double, SPAN> sine_angles{};
    // Per planned slot: the trains' values, then the integrators' outputs.
    std::array<double, SPAN> saw_blits{};
    std::array<double, SPAN> saw_dcs{};
    std::array<float, SPAN> square_blits{};
    std::array<float, SPAN> sine_values{};
    std::array<float, SPAN> saw_values{};
    std::array<float, SPAN> square_values{};
    // Ints, not bytes: to the compiler a byte's store may change anything, and
    // the oscillators' planning loops would reload their state after each one.
    std::array<std::int32_t, SPAN> constant_set{};
    std::array<bool, SPAN> resting{};
    int planned = 0;

    // Slots with values taken, and how many of them are integrated.
    int prepared = 0;
    int integrated = 0;
    Integrators integrators;
    juce::Random noise = make_noise_source();
};
}  // namespace velkora
