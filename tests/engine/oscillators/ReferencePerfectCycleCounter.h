#pragma once

// A frozen copy of the oscillators as they were before they rendered in spans:
// the new code must give its bits.

#include "parameters/RuntimeNotifyer.h"

namespace velkora::test
{
// The phase of one oscillator in double precision, with a half-speed phase for
// the sawtooth and a flag for the sample on which a cycle completed.
class ReferencePerfectCycleCounter : public RuntimeListener
{
public:
    explicit ReferencePerfectCycleCounter(RuntimeNotifyer* notifyer);

    void on_runtime_changed() override { recompute(); }

    // The derived values are recomputed only when the frequency changes.
    void set_frequency(double hz);
    void advance();
    void reset();

    double get_frequency() const { return frequency; }
    double get_samples_per_cycle() const { return samples_per_cycle; }
    double get_phase() const { return phase; }
    double get_half_phase() const { return half_phase; }
    bool cycle_completed() const { return completed; }

private:
    void recompute();

    double frequency = 0.0;
    double increment = 0.0;
    double half_increment = 0.0;
    double samples_per_cycle = 0.0;
    double phase = 0.0;
    double half_phase = 0.0;
    bool completed = false;
};
}  // namespace velkora::test
