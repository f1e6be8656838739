#pragma once

#include "common/EndlessBuffer.h"

#include <array>
#include <memory>

namespace velkora
{
// The oscilloscope's twelve tracks: oscillator 1 with the cycle marks, then
// one track per tap. The editor makes and owns them; the audio thread reaches
// them only for a block in which it holds the processor's scope lock.
class ScopeBuffers
{
public:
    enum Tap
    {
        OSC_2 = 0,
        OSC_3,
        FILTER_1,
        FILTER_2,
        FILTER_3,
        FILTER_MOD_1,
        FILTER_MOD_2,
        FILTER_MOD_3,
        EQ_OUT,
        MAIN_OUT,
        AMP_ENV,
        TAP_COUNT
    };

    static Tap second_oscillator(int oscillator) { return static_cast<Tap>(OSC_2 + oscillator - 1); }
    static Tap filter_output(int filter) { return static_cast<Tap>(FILTER_1 + filter); }
    static Tap filter_mod_mix(int filter) { return static_cast<Tap>(FILTER_MOD_1 + filter); }

    // Message thread: the whole capacity, zeroed.
    ScopeBuffers();

    EndlessSwitchBuffer& master() { return master_track; }
    const EndlessSwitchBuffer& master() const { return master_track; }
    EndlessBuffer& tap(Tap which) { return *taps[static_cast<std::size_t>(which)]; }
    const EndlessBuffer& tap(Tap which) const { return *taps[static_cast<std::size_t>(which)]; }

    // Audio thread, constant time. Whether the tracks were last reset for this rate and block.
    bool is_set_for(double sample_rate, int block_size) const;
    // Every track to the new length, empty.
    void reset(double sample_rate, int block_size);
    // The transport stopped: everything but the three oscillators starts empty.
    void clear_after_transport_stop();

    // 0 until the audio thread's first block.
    double get_sample_rate() const { return sample_rate; }

private:
    EndlessSwitchBuffer master_track;
    std::array<std::unique_ptr<EndlessBuffer>, TAP_COUNT> taps;
    RelaxedAtomic<double> sample_rate{0.0};
    RelaxedAtomic<int> block_size{0};
};
}  // namespace velkora
