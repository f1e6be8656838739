#pragma once

#include "common/EngineMath.h"

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
// The phase of one oscillator in double precision, with a half-speed phase for
// the sawtooth and a flag for the sample on which a cycle completed.
class PerfectCycleCounter : public RuntimeListener
{
public:
    explicit PerfectCycleCounter(RuntimeNotifyer* notifyer);

    void on_runtime_changed() override { recompute(); }

    // The derived values are recomputed only when the frequency changes.
    void set_frequency(double hz);
    // Per sample, so inline.
    void advance()
    {
        completed = false;
        phase += increment;
        half_phase += half_increment;
        if (phase > engine_math::TWO_PI)
            complete_cycle();
    }
    void reset();

    double get_frequency() const { return frequency; }
    double get_samples_per_cycle() const { return samples_per_cycle; }
    double get_phase() const { return phase; }
    double get_half_phase() const { return half_phase; }
    bool cycle_completed() const { return completed; }

private:
    void recompute();
    void complete_cycle();

    double frequency = 0.0;
    double increment = 0.0;
    double half_increment = 0.0;
    double samples_per_cycle = 0.0;
    double phase = 0.0;
    double half_phase = 0.0;
    bool completed = false;
};
}  // namespace velkora
