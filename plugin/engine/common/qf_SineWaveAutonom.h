#pragma once

#include "common/EngineMath.h"
#include "common/SineTable.h"
#include "parameters/RuntimeNotifyer.h"

#include <cmath>

namespace velkora
{
// A free-running sine read from the shared table; the FM swing and the chorus sweeps.
class qf_SineWaveAutonom : public RuntimeListener
{
public:
    // Its cycles count from wrap_origin: the phase wraps once it is a full turn past it.
    qf_SineWaveAutonom(RuntimeNotifyer* notifyer, const float* sine_table, double frequency, double start_phase,
                       double wrap_origin = 0.0);

    void on_runtime_changed() override { recompute(); }

    void set_frequency(double hz);
    void set_phase(double radians) { phase = radians; }
    // Runs every sample: inline.
    float tick()
    {
        constexpr double TWO_PI = engine_math::TWO_PI;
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

    double get_frequency() const { return frequency; }
    double get_phase() const { return phase; }
    bool has_wrapped() const { return wrapped; }
    float get_last_value() const { return last_value; }

private:
    void recompute();

    const float* sine_table;
    const double wrap_origin;
    double frequency;
    double increment = 0.0;
    double phase;
    bool wrapped = false;
    float last_value = 0.0f;
};
}  // namespace velkora
