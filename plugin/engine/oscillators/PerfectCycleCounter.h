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

    // Where the cycle stands. A sample loop advances a copy, which stays in
    // registers, and hands it back after the loop.
    struct Position
    {
        double phase = 0.0;
        double half_phase = 0.0;
        // Whether the last advance completed a cycle.
        bool completed = false;
    };

    // The derived values are recomputed only when the frequency changes.
    void set_frequency(double hz);
    // Per sample, so inline.
    void advance(Position& at) const
    {
        at.completed = false;
        at.phase += increment;
        at.half_phase += half_increment;
        if (at.phase > engine_math::TWO_PI)
            at = completed_cycle(at);
    }
    void advance() { advance(position); }
    void reset();

    double get_frequency() const { return frequency; }
    double get_samples_per_cycle() const { return samples_per_cycle; }
    const Position& get_position() const { return position; }
    void set_position(const Position& at) { position = at; }
    double get_phase() const { return position.phase; }
    double get_half_phase() const { return position.half_phase; }
    bool cycle_completed() const { return position.completed; }

private:
    void recompute();
    static Position completed_cycle(Position at);

    double frequency = 0.0;
    double increment = 0.0;
    double half_increment = 0.0;
    double samples_per_cycle = 0.0;
    Position position;
};
}  // namespace velkora
