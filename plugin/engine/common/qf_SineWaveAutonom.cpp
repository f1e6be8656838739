/*
 * Steps a phase through the shared sine table, one increment per tick. The increment depends on
 * frequency and sample rate, so a change of either recomputes it while the phase runs on unbroken.
 */
#include "common/qf_SineWaveAutonom.h"

#include "common/EngineMath.h"
#include "common/SineTable.h"

#include <cmath>

namespace velkora
{
namespace
{
constexpr double TWO_PI = engine_math::TWO_PI;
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
    // Radians per sample: 480 Hz at 48000 Hz is 0.01 turn, about 0.0628.
    increment = frequency / sample_rate * TWO_PI;
}

float qf_SineWaveAutonom::tick()
{
    // The flag describes this tick alone, so a caller must look at it before ticking again.
    wrapped = false;
    phase += increment;
    if (phase - wrap_origin > TWO_PI)
    {
        wrapped = true;
        phase -= TWO_PI;
        // Guard: an increment beyond a full turn (the FM at low rates) must not
        // let the phase grow.
        if (phase - wrap_origin > TWO_PI)
            phase = wrap_origin + std::fmod(phase - wrap_origin, TWO_PI);
    }
    last_value = sine_table_at(sine_table, phase);
    return last_value;
}
}  // namespace velkora
