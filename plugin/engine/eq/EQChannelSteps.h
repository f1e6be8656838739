#pragma once

#include "eq/EQChannelLanes.h"

#include "common/LaneShaping.h"
#include "common/SimdLanes.h"
#include "common/SoftShaping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

namespace velkora
{
// What the EQ channel's narrow and wide lanes share, so that both take the
// same numbers and the very same code after their filters.
namespace eq_steps
{
// The bands share SD_2_shape as resonance, scaled down so that no band rings.
inline constexpr float RESONANCE_SCALE = 0.8f;
// Makes up for the level lost by splitting into bands.
inline constexpr float BAND_GAIN = 4.0f;
inline constexpr float DRIVE_STEEPNESS = 10.0f;
inline constexpr float DRIVE_GAIN = 0.7f;
inline constexpr float CUBIC_CLIP_DIVISOR = 6.0f;
// juce::IIRFilter snaps its output to zero within this on x86 (JUCE_SNAP_TO_ZERO), NaN included.
inline constexpr float BIQUAD_SNAP = 1.0e-8f;
#if JUCE_INTEL
inline constexpr bool BIQUAD_SNAPS = true;
#else
inline constexpr bool BIQUAD_SNAPS = false;
#endif
// Resting skips stopped ladders' steps and adds them to their silence counters
// later; below this count no block can make a counter wrap.
inline constexpr std::int32_t REST_COUNTER_LIMIT = 1 << 30;
// The bands padded to whole groups of four lanes.
inline constexpr int PADDED_BANDS = 8;
static_assert(PADDED_BANDS == 2 * simd::WIDTH && PADDED_BANDS > EQChannelControls::BAND_COUNT);

// The band levels and the bands' sum, mix and drive in four-sample spans.
template <typename Lanes> struct Mixing
{
    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;
    using Shaping = LaneShaping<Lanes>;
    static constexpr int BAND_COUNT = EQChannelControls::BAND_COUNT;

    // The band levels of the four samples from i, one pair of lane sets per
    // sample: bands 0-3 in low, 4-6 and the spare lane's zero in high.
    VELKORA_LANES_INLINE static void span_levels(const EQChannelControls& controls, int i,
                                                 Floats (&low)[simd::WIDTH], Floats (&high)[simd::WIDTH])
    {
        for (int band = 0; band < simd::WIDTH; ++band)
            low[band] = Lanes::load(controls.levels[static_cast<std::size_t>(band)] + i);
        for (int band = simd::WIDTH; band < PADDED_BANDS; ++band)
            high[band - simd::WIDTH] = band < BAND_COUNT
                                           ? Lanes::load(controls.levels[static_cast<std::size_t>(band)] + i)
                                           : Lanes::broadcast(0.0f);
        simd::transpose<Lanes>(low[0], low[1], low[2], low[3]);
        simd::transpose<Lanes>(high[0], high[1], high[2], high[3]);
    }

    // The same for the one sample i.
    VELKORA_LANES_INLINE static void sample_levels(const EQChannelControls& controls, int i, Floats& low,
                                                   Floats& high)
    {
        const auto level = [&controls, i](int band)
        { return band < BAND_COUNT ? controls.levels[static_cast<std::size_t>(band)][i] : 0.0f; };
        low = Lanes::set(level(0), level(1), level(2), level(3));
        high = Lanes::set(level(4), level(5), level(6), level(7));
    }

    // The bands' sum, mix and drive across WIDTH samples of x from i at once:
    // the sum of one sample does not wait for the previous one.
    VELKORA_LANES_INLINE static void mix_span(float* x, const EQChannelControls& controls, int i,
                                              const float (&bands)[simd::WIDTH][PADDED_BANDS],
                                              bool rested_throughout)
    {
        // Samples by band into bands by sample.
        Floats columns[PADDED_BANDS];
        for (int half = 0; half < PADDED_BANDS; half += simd::WIDTH)
        {
            Floats* quarter = columns + half;
            for (int j = 0; j < simd::WIDTH; ++j)
                quarter[j] = Lanes::load(bands[j] + half);
            simd::transpose<Lanes>(quarter[0], quarter[1], quarter[2], quarter[3]);
        }
        const auto band = [&columns](int b) { return columns[b]; };
        const Floats dry = Lanes::load(x + i);
        const Floats m = Lanes::load(controls.mix + i);
        const Mask mixed = m > Lanes::broadcast(0.0f);
        Floats v = dry;
        if (bits(mixed) != 0)
        {
            // The soft sum of +0 bands is +0.
            Floats sum = Lanes::broadcast(0.0f);
            if (!rested_throughout)
            {
                sum = Shaping::softsum(band(6), band(5));
                for (int b = 4; b >= 1; --b)
                    sum = Shaping::softsum(band(b), sum);
                // Band 0 enters inverted.
                sum = Shaping::softsum(-band(0), sum);
            }
            v = select(mixed, (Lanes::broadcast(1.0f) - m) * dry + m * sum, dry);
        }
        const Floats o = Lanes::load(controls.bypass + i) * Lanes::load(controls.distortion + i);
        const Floats t = Shaping::atan_scaled(Lanes::broadcast(DRIVE_STEEPNESS) * v, DRIVE_GAIN, o)
                         + (Lanes::broadcast(1.0f) - o) * v;
        Lanes::store(x + i, Shaping::clean(Shaping::softclip(t)));
    }

    // The same for the one sample i.
    static void mix_one(float* x, const EQChannelControls& controls, int i, const float (&bands)[PADDED_BANDS])
    {
        const float m = controls.mix[i];
        float v = x[i];
        if (m > 0.0f)
        {
            float sum = soft::softsum(bands[6], bands[5]);
            for (int b = 4; b >= 1; --b)
                sum = soft::softsum(bands[b], sum);
            sum = soft::softsum(-bands[0], sum);
            v = (1.0f - m) * x[i] + m * sum;
        }
        const float o = controls.bypass[i] * controls.distortion[i];
        const float t = soft::atan_scaled(DRIVE_STEEPNESS * v, DRIVE_GAIN, o) + (1.0f - o) * v;
        x[i] = soft::clean(soft::softclip(t));
    }
};
}  // namespace eq_steps
}  // namespace velkora
