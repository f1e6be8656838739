#include "PerfectCycleCounter.h"

#include <cmath>
#include <numbers>

namespace velkora
{
namespace
{
constexpr double two_pi = 2.0 * std::numbers::pi;
}

PerfectCycleCounter::PerfectCycleCounter(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
}

void PerfectCycleCounter::set_frequency(double hz)
{
    if (hz == frequency)
        return;
    frequency = hz;
    recompute();
}

void PerfectCycleCounter::recompute()
{
    increment = two_pi * frequency / sample_rate;
    half_increment = std::numbers::pi * frequency / sample_rate;
    // Guard: no frequency means an endless cycle, not a division by zero.
    samples_per_cycle = frequency > 0.0 ? sample_rate / frequency : 0.0;
}

void PerfectCycleCounter::advance()
{
    completed = false;
    phase += increment;
    half_phase += half_increment;
    if (phase > two_pi)
    {
        completed = true;
        phase -= two_pi;
        // The sawtooth's impulse train repeats every pi of the half phase, so
        // stepping it back by pi keeps it bounded; a full 2 pi would let it
        // drift down by pi per cycle without end.
        half_phase -= std::numbers::pi;
        // Guard: a frequency at or above the rate still keeps the phases in range.
        if (phase > two_pi)
        {
            phase = std::fmod(phase, two_pi);
            half_phase = std::fmod(half_phase, std::numbers::pi);
        }
    }
}

void PerfectCycleCounter::reset()
{
    phase = 0.0;
    half_phase = 0.0;
    completed = false;
}
}  // namespace velkora
