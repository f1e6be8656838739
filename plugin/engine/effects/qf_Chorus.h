#pragma once

#include "effects/ChorusSweep.h"

#include "common/CpuFeatures.h"
#include "common/EngineMath.h"
#include "common/SimdLanes.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velkora
{
class CHRData;

// A four-tap modulated delay of about 12 ms whose taps are swept by five slow
// sines; the wet signal feeds back into the line, panned between the sides.
//
// Where the taps read depends only on the sweeps, the modulation and the
// write position, never on the signal: process finds it for a span first,
// the four taps of a sample side by side in SIMD lanes, and then runs only
// the reads and writes sample by sample (a tap may read the sample written
// just before it). With 256-bit lanes, one sample's eight taps (both sides)
// are found and read together instead, in the same operations lane by lane.
// Switched off, it skips the taps wherever their result provably leaves the
// output and the line unchanged.
class qf_Chorus : public RuntimeListener
{
public:
    static constexpr int SINE_COUNT = 5;
    static constexpr std::array<double, SINE_COUNT> SINE_HZ{0.4, 0.6, 0.55, 0.5, 0.45};
    // The line holds one period of this frequency.
    static constexpr double LINE_HZ = 82.41;
    static constexpr int TAP_COUNT = SINE_COUNT - 1;
    // The longest span whose tap positions are found ahead.
    static constexpr int SPAN = 64;

    qf_Chorus(RuntimeNotifyer* notifyer, CHRData& data, const float* sine_table);

    // Re-sizes and clears the line when the rate changed.
    void on_runtime_changed() override;

    // count samples; the right side runs only when both right pointers are given.
    template <typename Lanes = simd::DefaultLanes>
    void process(const float* in_left, const float* in_right, float* out_left, float* out_right, int count);
    void clear();

    int get_line_length() const { return line_length; }

private:
    static_assert(TAP_COUNT == simd::WIDTH);
    // Where the taps of one side read at one sample: each between two line entries.
    struct TapReads
    {
        std::array<std::int32_t, TAP_COUNT> first;
        std::array<std::int32_t, TAP_COUNT> second;
        std::array<float, TAP_COUNT> fraction;
    };
    // A span's per-sample values that do not depend on the signal.
    struct SpanPlan
    {
        std::array<TapReads, SPAN> left_taps;
        std::array<TapReads, SPAN> right_taps;
        std::array<float, SPAN> amount;
        std::array<float, SPAN> mix;
        std::array<float, SPAN> left_feedback;
        std::array<float, SPAN> right_feedback;
        std::array<int, SPAN> write_index;
    };

    void resize();
    static std::array<double, SINE_COUNT> advance_sweeps(std::array<ChorusSweep, SINE_COUNT>& running);
    // The plan of the sample at write position at, into plan's entry index.
    template <typename Lanes>
    void plan_sample(const std::array<double, SINE_COUNT>& phases, int at, float modulation, float pan, bool stereo,
                     engine_math::PanGainCache& pan_cache, SpanPlan& plan, std::size_t index) const;
    // The plans of count samples from the write position on; sweeps and write position advance past them.
    template <typename Lanes>
    void plan_span(const float* modulation, const float* pan, int count, bool stereo,
                   engine_math::PanGainCache& pan_cache, SpanPlan& plan);
    template <typename Lanes>
    void run_switched_off(const float* in_left, const float* in_right, float* out_left, float* out_right, int count,
                          const float* modulation, const float* pan, engine_math::PanGainCache& pan_cache,
                          SpanPlan& plan);
    // Follows whether the lines may hold an entry beyond the bound within which
    // the switched-off chorus passes its input.
    void note_writes(bool left_large, bool right_large, bool stereo);
    bool lines_bounded(bool stereo) const;
    template <typename Lanes>
    void locate_taps(int at, float depth, typename Lanes::Floats weights, TapReads& taps) const;
    void locate_tap(int at, float depth, float weight, TapReads& taps, std::size_t tap) const;
    // One side's wet signal from the line as it stands before this sample's write.
    template <typename Lanes> static float read_wet(const float* line, const TapReads& taps);
    // One side's write and output; large tells whether the write went beyond the bound.
    static float write_side(float* line, int length, int write_at, float wet, float amount, float feedback, float mix,
                            float in, bool& large);
    // A line entry, and the copy of entry 0 past the line's end when that is the one.
    static void store_entry(float* line, int length, int at, float value)
    {
        line[at] = value;
        line[at == 0 ? length : at] = value;
    }
#if VELKORA_SIMD_HAS_AVX2
    // A span that is not switched off, planned and run sample by sample in 256-bit lanes.
    VELKORA_AVX2_TARGET void run_span_wide(const float* in_left, const float* in_right, float* out_left,
                                           float* out_right, int count, const float* modulation, const float* pan,
                                           engine_math::PanGainCache& pan_cache);
#endif
    // Both sides' taps one by one, where some lie beyond a turn or are not finite.
    void locate_taps_one_by_one(int at, float left_depth, float right_depth, const float* weights, bool stereo,
                                TapReads& left, TapReads& right) const;
    float* left_line()
    {
        return lines.data();
    }
    float* right_line()
    {
        return lines.data() + line_length + 1;
    }

    CHRData& data;
    const float* sine_table;
    std::array<ChorusSweep, SINE_COUNT> sweeps;
    // The left line and then the right, so that one sample's taps on both read
    // from one base; each line's entry 0 is repeated after its last, so that a
    // tap's two entries are always neighbours.
    std::vector<float> lines;
    int line_length = 0;
    int write_index = 0;
    // The sweeps' reach in samples at full depth, set per block.
    float left_depth_span = 0.0f;
    float right_depth_span = 0.0f;
    // Consecutive line writes since the last beyond the bound: after a line
    // length of them, no entry is.
    int left_writes_since_large = 0;
    int right_writes_since_large = 0;
    double sized_rate = 0.0;
};
extern template void qf_Chorus::process<simd::ScalarLanes>(const float*, const float*, float*, float*, int);
#if VELKORA_SIMD_HAS_SSE2
extern template void qf_Chorus::process<simd::Sse2Lanes>(const float*, const float*, float*, float*, int);
#endif
}  // namespace velkora
