#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace velkora
{
// The generator behind every noise and drift. Normally each one is seeded
// from the clock, so no two instances or renders drift alike. A build with
// VELKORA_REPRODUCIBLE_RANDOM seeds them by creation order instead, so that a
// render repeats bit for bit: what comparing two builds needs.
inline juce::Random make_noise_source()
{
#if VELKORA_REPRODUCIBLE_RANDOM
    static std::atomic<juce::int64> next_seed{1};
    return juce::Random(next_seed.fetch_add(1, std::memory_order_relaxed));
#else
    return juce::Random();
#endif
}
}  // namespace velkora
