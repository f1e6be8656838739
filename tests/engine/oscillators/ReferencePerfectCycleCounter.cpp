#include "ReferencePerfectCycleCounter.h"

#include "common/EngineMath.h"

#include <cmath>

namespace velkora::test
{
namespace
{
constexpr double TWO_PI = engine_math::TWO_PI;
}

ReferencePerfectCycleCounter::ReferencePerfectCycleCounter(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
}

void ReferencePerfectCycleCounter::set_frequency(double hz)
{
    if (hz == frequency)
        return;
    frequency = hz;
    recompute();
}

void ReferencePerfectCycleCounter::recompute()
{
    increment = TWO_PI * frequency / sample_rate;
    half_increment = engine_math::PI * frequency / sample_rate;
    // Guard: no frequency means an endless cycle, not a division by zero.
    samples_per_cycle = frequency > 0.0 ? sample_rate / frequency : 0.0;
}

void ReferencePerfectCycleCounter::advance()
{
    completed = false;
    phase += increment;
    half_phase += half_increment;
    if (phase > TWO_PI)
    {
        completed = true;
        phase -= TWO_PI;
        // The sawtooth's impulse train repeats every pi of the half phase, so
        // stepping it back by pi keeps it bounded; a full 2 pi would let it
        // drift down by pi per cycle without end.
        half_phase -= engine_math::PI;
        // Guard: a frequency at or above the rate still keeps the phases in range.
        if (phase > TWO_PI)
        {
            phase = std::fmod(phase, TWO_PI);
            half_phase = std::fmod(half_phase, engine_math::PI);
        }
    }
}

void ReferencePerfectCycleCounter::reset()
{
    phase = 0.0;
    half_phase = 0.0;
    completed = false;
}
}  // namespace velkora::test
