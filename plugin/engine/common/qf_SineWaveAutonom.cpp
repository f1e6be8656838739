/*
 * Keeps the phase step matched to frequency and sample rate, so tick only has to add it.
 */
#include "common/qf_SineWaveAutonom.h"

namespace velkora
{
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
    // The step still holds here, since rate changes recompute it through on_runtime_changed.
    if (hz == frequency)
        return;
    frequency = hz;
    recompute();
}

void qf_SineWaveAutonom::recompute()
{
    // Radians per sample: 441 Hz at 44100 gives about 0.0628.
    increment = frequency / sample_rate * engine_math::TWO_PI;
}
}  // namespace velkora
