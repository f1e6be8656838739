/*
 * Steps a sine oscillator through a lookup table, one value per tick, and flags the ticks on which
 * the phase wraps; the increment is derived again only when the frequency changes or recompute is
 * called.
 */
#include "qf_SineWaveAutonom.h"

#include "SineTable.h"

#include <cmath>
#include <numbers>

namespace velkora
{
namespace
{
constexpr double two_pi = 2.0 * std::numbers::pi;
}

qf_SineWaveAutonom::qf_SineWaveAutonom(RuntimeNotifyer* runtime_notifyer, const float* sine, double hz,
                                       double start_phase, double origin)
    : RuntimeListener(runtime_notifyer)
    , sine_table(sine)
    , wrap_origin(origin)
    , frequency(hz)
    , phase(start_phase)
{
    recompute();
}

void qf_SineWaveAutonom::set_frequency(double hz)
{
    if (hz == frequency)
        return;
    frequency = hz;
    recompute();
}

void qf_SineWaveAutonom::recompute()
{
    increment = frequency / sample_rate * two_pi;
}

float qf_SineWaveAutonom::tick()
{
    wrapped = false;
    phase += increment;
    // The phase is measured from wrap_origin, not from 0. A step of 2.5 turns from the origin
    // leaves 1.5 after the subtraction and 0.5 after fmod, and counts as one wrap.
    if (phase - wrap_origin > two_pi)
    {
        wrapped = true;
        phase -= two_pi;
        // Guard: an increment beyond a full turn (the FM at low rates) must not
        // let the phase grow.
        if (phase - wrap_origin > two_pi)
            phase = wrap_origin + std::fmod(phase - wrap_origin, two_pi);
    }
    last_value = sine_table_at(sine_table, phase);
    return last_value;
}
}  // namespace velkora
