#pragma once

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
// The FM sine: its phase starts a quarter turn in and wraps relative to that
// start, so that its cycles begin at the sine's peak.
class qf_SineWaveAutonomShifted : public RuntimeListener
{
public:
    qf_SineWaveAutonomShifted(RuntimeNotifyer* notifyer, const float* sine_table, double frequency);

    void on_runtime_changed() override { recompute(); }

    void set_frequency(double hz);
    float tick();

    double get_frequency() const { return frequency; }
    double get_phase() const { return phase; }
    bool has_wrapped() const { return wrapped; }
    float get_last_value() const { return last_value; }

private:
    void recompute();

    const float* sine_table;
    double frequency;
    double increment = 0.0;
    double phase;
    bool wrapped = false;
    float last_value = 0.0f;
};
}  // namespace velkora
