#pragma once

#include "common/EngineMath.h"
#include "common/qf_SineWaveAutonom.h"

namespace velkora
{
// The FM sine: its phase starts a quarter turn in and wraps relative to that
// start, so that its cycles begin at the sine's peak.
class qf_SineWaveAutonomShifted : public qf_SineWaveAutonom
{
public:
    static constexpr double START_PHASE = engine_math::HALF_PI;

    qf_SineWaveAutonomShifted(RuntimeNotifyer* notifyer, const float* sine_table, double frequency)
        : qf_SineWaveAutonom(notifyer, sine_table, frequency, START_PHASE, START_PHASE)
    {
    }
};
}  // namespace velkora
