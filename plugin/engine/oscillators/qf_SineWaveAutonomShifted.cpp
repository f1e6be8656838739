#include "qf_SineWaveAutonomShifted.h"

#include "SineTable.h"

#include <cmath>
#include <numbers>

namespace velkora
{
namespace
{
constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double start_phase = std::numbers::pi / 2.0;
}  // namespace

qf_SineWaveAutonomShifted::qf_SineWaveAutonomShifted(RuntimeNotifyer* runtime_notifyer, const float* sine, double hz)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , frequency(hz)
    , phase(start_phase)
{
    recompute();
}

void qf_SineWaveAutonomShifted::set_frequency(double hz)
{
    if (hz == frequency)
        return;
    frequency = hz;
    recompute();
}

void qf_SineWaveAutonomShifted::recompute()
{
    increment = frequency / sample_rate * two_pi;
}

float qf_SineWaveAutonomShifted::tick()
{
    wrapped = false;
    phase += increment;
    if (phase - start_phase > two_pi)
    {
        wrapped = true;
        phase -= two_pi;
        // Guard: the FM runs up to eight times the oscillator, which may be
        // more than a full turn per sample at low rates.
        if (phase - start_phase > two_pi)
            phase = start_phase + std::fmod(phase - start_phase, two_pi);
    }
    last_value = sine_table_at(sine_table, phase);
    return last_value;
}
}  // namespace velkora
