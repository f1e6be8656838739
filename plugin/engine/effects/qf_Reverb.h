#pragma once

#include "common/SimdLanes.h"

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <vector>

namespace velkora
{
// One channel of a Schroeder-style reverb: eight undamped parallel combs into
// four series all-passes, tuned in samples at 44.1 kHz and scaled to the rate.
//
// It runs in spans: each comb, and then each all-pass in turn, over the whole
// span across SIMD lanes in time. A line entry depends only on what the same
// entry held one line length before, so walking each line in time order, cut
// where it wraps, gives every sample the float operations and the inputs of
// one sample at a time, whatever the span's length.
class qf_Reverb : public RuntimeListener
{
public:
    static constexpr int COMB_COUNT = 8;
    static constexpr int ALL_PASS_COUNT = 4;
    static constexpr double TUNING_RATE = 44100.0;
    static constexpr std::array<int, COMB_COUNT> COMB_TUNINGS{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, ALL_PASS_COUNT> ALL_PASS_TUNINGS{556, 441, 341, 225};
    // Decorrelates the right channel from the left.
    static constexpr int STEREO_SPREAD = 23;
    // The longest span processed at once (the scratch kept on the stack).
    static constexpr int MAX_SPAN = 128;

    // What update derives from room, dry and width: the comb feedback and the output's gains.
    struct Coefficients
    {
        float dry;
        float wet1;
        float wet2;
        float feedback;
    };
    static Coefficients coefficients_for(float room, float dry, float width);

    // Per-sample coefficients of a block, as update would have set them before each sample.
    struct Controls
    {
        const float* feedback;
        const float* wet1;
        const float* wet2;
        const float* dry;
    };

    // index 0 is the left channel, 1 the right.
    qf_Reverb(RuntimeNotifyer* notifyer, int index);

    // Re-sizes and clears the buffers when the rate changed.
    void on_runtime_changed() override;

    void update(float room, float dry, float width);
    const Coefficients& get_coefficients() const { return coefficients; }
    // One sample with the coefficients of the last update.
    float tick(float x);
    // count samples of in into out (they may be the same), sample i with the controls' values at i.
    template <typename Lanes = simd::DefaultLanes>
    void process(const float* in, float* out, int count, const Controls& controls);
    void clear();

    int comb_length(int comb) const { return static_cast<int>(combs[static_cast<std::size_t>(comb)].size()); }
    int all_pass_length(int all_pass) const
    {
        return static_cast<int>(all_passes[static_cast<std::size_t>(all_pass)].size());
    }

private:
    void resize();
    template <typename Lanes> void process_span(const float* in, float* out, int count, const Controls& controls);
    // The same in 256-bit lanes, where simd::avx2_lanes() holds.
    void process_span_wide(const float* in, float* out, int count, const Controls& controls);

    const int index;
    double sized_rate = 0.0;
    std::array<std::vector<float>, COMB_COUNT> combs;
    std::array<int, COMB_COUNT> comb_positions{};
    std::array<std::vector<float>, ALL_PASS_COUNT> all_passes;
    std::array<int, ALL_PASS_COUNT> all_pass_positions{};
    Coefficients coefficients{};
};

extern template void qf_Reverb::process<simd::ScalarLanes>(const float*, float*, int, const Controls&);
#if VELKORA_SIMD_HAS_SSE2
extern template void qf_Reverb::process<simd::Sse2Lanes>(const float*, float*, int, const Controls&);
#endif
}  // namespace velkora
