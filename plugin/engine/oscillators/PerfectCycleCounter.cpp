#include "oscillators/PerfectCycleCounter.h"

#include "common/EngineMath.h"

#include <cmath>

namespace velkora
{
namespace
{
constexpr double TWO_PI = engine_math::TWO_PI;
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
    increment = TWO_PI * frequency / sample_rate;
    half_increment = engine_math::PI * frequency / sample_rate;
    // Guard: no frequency means an endless cycle, not a division by zero.
    samples_per_cycle = frequency > 0.0 ? sample_rate / frequency : 0.0;
}

PerfectCycleCounter::Position PerfectCycleCounter::completed_cycle(Position at)
{
    at.completed = true;
    at.phase -= TWO_PI;
    // The sawtooth's impulse train repeats every pi of the half phase, so
    // stepping it back by pi keeps it bounded; a full 2 pi would let it
    // drift down by pi per cycle without end.
    at.half_phase -= engine_math::PI;
    // Guard: a frequency at or above the rate still keeps the phases in range.
    if (at.phase > TWO_PI)
    {
        at.phase = std::fmod(at.phase, TWO_PI);
        at.half_phase = std::fmod(at.half_phase, engine_math::PI);
    }
    return at;
}

void PerfectCycleCounter::reset() { position = Position{}; }
}  // namespace velkora
