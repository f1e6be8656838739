#pragma once

#include <array>

namespace velkora
{
class MasterOSC;
class SecondOSC;

// The three oscillators of a block, span by span side by side: each span is
// planned by all three, then their integrator chains run interleaved, so that
// one's adds need not wait on its own previous sample alone, then each
// finishes it. Every oscillator keeps its own order of operations, and the
// second ones still read the master's sync and FM of the same samples after
// the master has made them: the bits are those of running them one by one.
class OscillatorBank
{
public:
    static constexpr int OSCILLATOR_COUNT = 3;

    static void process(MasterOSC& master, SecondOSC& first, SecondOSC& second, int count,
                        const std::array<bool, OSCILLATOR_COUNT>& lfo_samples);
};
}  // namespace velkora
