/*
 * Resets the scope's tracks together and remembers the rate and block size, so a caller can ask
 * whether another reset is needed.
 */
#include "common/ScopeBuffers.h"

namespace velkora
{
ScopeBuffers::ScopeBuffers()
{
    for (auto& track : taps)
        track = std::make_unique<EndlessBuffer>();
}

bool ScopeBuffers::is_set_for(double rate, int block) const
{
    return sample_rate == rate && block_size == block;
}

void ScopeBuffers::reset(double rate, int block)
{
    master_track.reset(rate, block);
    for (auto& track : taps)
        track->reset(rate, block);
    sample_rate = rate;
    block_size = block;
}

void ScopeBuffers::clear_after_transport_stop()
{
    // Relies on the enum order: OSC_2 and OSC_3 come before FILTER_1.
    for (int which = FILTER_1; which < TAP_COUNT; ++which)
        tap(static_cast<Tap>(which)).clear();
}
}  // namespace velkora
