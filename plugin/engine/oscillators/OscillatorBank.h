#pragma once

#include "oscillators/BlitWaveform.h"

#include <algorithm>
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

    // One oscillator's spans from..to of its block on its own, as its process takes them.
    template <typename Oscillator> static void run_alone(Oscillator& oscillator, int from, int to)
    {
        for (int start = from; start < to; start += BlitWaveform::SPAN)
        {
            const int span = std::min(BlitWaveform::SPAN, to - start);
            oscillator.plan_span(start, span);
            oscillator.get_waveform().integrate();
            oscillator.finish_span(start, span);
        }
    }
};
}  // namespace velkora
