#pragma once

#include "common/SimdLanes.h"

#include <array>

namespace velkora
{
class EQChannelWideLanes;

// What one channel of the EQ reads per sample besides its signal: each
// band's level, the shared shape (the bands' resonance), mix, effect bypass
// and distortion.
struct EQChannelControls
{
    static constexpr int BAND_COUNT = 7;

    std::array<const float*, BAND_COUNT> levels{};
    const float* shape = nullptr;
    const float* mix = nullptr;
    const float* bypass = nullptr;
    const float* distortion = nullptr;
};

// One channel of the EQ with its seven bands side by side in SIMD lanes: band
// b's ladder and biquad run in lane b % WIDTH of group b / WIDTH, the last
// group's spare lane idles silent. Every lane does the float operations of
// AnalogFilter's low pass followed by juce::IIRFilter, in their order and with
// their silence stop, flushes and recoveries, so the output and the state are
// those of the bands run one after another. The soft sum, mix and drive run
// across four samples at a time; silence that changes no filter is skipped.
template <typename Lanes> class EQChannelLanes
{
public:
    static constexpr int BAND_COUNT = EQChannelControls::BAND_COUNT;

    // Takes the band edges at rate and clears the state; the ladders retune at the next sample.
    void set_up(double rate, const std::array<float, BAND_COUNT>& upper_edges,
                const std::array<float, BAND_COUNT>& lower_edges);
    void clear_state();
    // Processes count samples of x in place.
    void process(float* x, int count, const EQChannelControls& controls);
    // Both channels of a stereo signal under the same controls, interleaved
    // sample by sample; each gives what its own process() would.
    static void process_pair(EQChannelLanes& left, float* left_x, EQChannelLanes& right, float* right_x, int count,
                             const EQChannelControls& controls);

    // How often a band's ladder cleared a non-finite state.
    int get_recoveries() const { return recoveries; }

private:
    // Runs this channel's state in 256-bit lanes, block by block in turn with process().
    friend class EQChannelWideLanes;

    using Floats = typename Lanes::Floats;
    using Mask = typename Lanes::Mask;
    using Ints = typename Lanes::Ints;

    static constexpr int GROUPS = (BAND_COUNT + simd::WIDTH - 1) / simd::WIDTH;
    static constexpr int PADDED_BANDS = GROUPS * simd::WIDTH;

    struct Group
    {
        // Ladder tuning and feedback.
        Floats p, k, pade_numerator, pade_denominator, resonance, r;
        // Ladder state. A ladder's previous inner poles always equal its
        // present ones between samples (they are set, kept and cleared
        // together), so only these are kept.
        Floats y1, y2, y3, y4, old_x;
        Ints silence;
        // Biquad coefficients and state.
        Floats c0, c1, c2, c3, c4, v1, v2;
    };

    class Run;

    void tune_corners();
    VELKORA_LANES_INLINE static void set_feedback(Group& group, Floats resonance);
    VELKORA_LANES_INLINE static Floats tick_high_pass(Group& group, Floats y);
    // Sets stopped[n] when every lane of group n is silent and did not run.
    template <int N>
    VELKORA_LANES_INLINE static void tick_low_pass_lockstep(Group* const (&group)[N], const Floats (&x)[N],
                                                            Floats (&y)[N], int* const (&recovered)[N],
                                                            bool (&stopped)[N]);

    std::array<Group, GROUPS> groups{};
    std::array<float, BAND_COUNT> ladder_corners{};
    double sample_rate = 0.0;
    float last_resonance = 0.0f;
    bool recompute = true;
    int recoveries = 0;
};

extern template class EQChannelLanes<simd::ScalarLanes>;
#if VELKORA_SIMD_HAS_SSE2
extern template class EQChannelLanes<simd::Sse2Lanes>;
#endif
}  // namespace velkora
