#include "oscillators/OscillatorBank.h"

#include "oscillators/MasterOSC.h"
#include "oscillators/SecondOSC.h"

#include <algorithm>

namespace velkora
{
void OscillatorBank::process(MasterOSC& master, SecondOSC& first, SecondOSC& second, int count,
                             const std::array<bool, OSCILLATOR_COUNT>& lfo_samples)
{
    const int master_count = master.begin_block(count, lfo_samples[0]);
    const int first_count = first.begin_block(count, lfo_samples[1]);
    const int second_count = second.begin_block(count, lfo_samples[2]);
    const int together = std::min({master_count, first_count, second_count});
    for (int start = 0; start < together; start += BlitWaveform::SPAN)
    {
        const int span = std::min(BlitWaveform::SPAN, together - start);
        master.plan_span(start, span);
        first.plan_span(start, span);
        second.plan_span(start, span);
        BlitWaveform::integrate_together(master.get_waveform(), first.get_waveform(), second.get_waveform());
        master.finish_span(start, span);
        first.finish_span(start, span);
        second.finish_span(start, span);
    }
    // Buffers of unequal length (none in the voice) leave some alone at the end;
    // the master's go first, as the others read its sync and FM.
    run_alone(master, together, master_count);
    run_alone(first, together, first_count);
    run_alone(second, together, second_count);
    master.end_block();
    first.end_block();
    second.end_block();
}
}  // namespace velkora
