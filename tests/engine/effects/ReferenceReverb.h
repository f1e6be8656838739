#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <vector>

namespace velkora
{
// The reverb channel as it ran one sample at a time before it ran in spans,
// kept verbatim as the bit-exact reference for qf_Reverb.
//
// One channel of a Schroeder-style reverb: eight undamped parallel combs into
// four series all-passes, tuned in samples at 44.1 kHz and scaled to the rate.
class ReferenceReverb : public RuntimeListener
{
public:
    static constexpr int COMB_COUNT = 8;
    static constexpr int ALL_PASS_COUNT = 4;
    static constexpr double TUNING_RATE = 44100.0;
    static constexpr std::array<int, COMB_COUNT> COMB_TUNINGS{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, ALL_PASS_COUNT> ALL_PASS_TUNINGS{556, 441, 341, 225};
    // Decorrelates the right channel from the left.
    static constexpr int STEREO_SPREAD = 23;

    // index 0 is the left channel, 1 the right.
    ReferenceReverb(RuntimeNotifyer* notifyer, int index);

    // Re-sizes and clears the buffers when the rate changed.
    void on_runtime_changed() override;

    void update(float room, float dry, float width);
    float tick(float x);
    void clear();

    int comb_length(int comb) const { return static_cast<int>(combs[static_cast<std::size_t>(comb)].size()); }
    int all_pass_length(int all_pass) const
    {
        return static_cast<int>(all_passes[static_cast<std::size_t>(all_pass)].size());
    }

private:
    void resize();

    const int index;
    double sized_rate = 0.0;
    std::array<std::vector<float>, COMB_COUNT> combs;
    std::array<int, COMB_COUNT> comb_positions{};
    std::array<std::vector<float>, ALL_PASS_COUNT> all_passes;
    std::array<int, ALL_PASS_COUNT> all_pass_positions{};
    float room = 0.5f;
    float wet = 0.33f;
    float dry = 0.4f;
    float width = 1.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float feedback = 0.84f;
};
}  // namespace velkora
