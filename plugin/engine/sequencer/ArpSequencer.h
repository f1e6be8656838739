#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <atomic>
#include <cstdint>

namespace velkora
{
class ARPData;
class RuntimeInfo;

// Finds where the sixteen-step grid of the arpeggiator and step sequencer
// starts its steps, locked to the engine clock and tempo. What a step does is
// the voice's business. Runs on the audio thread; the editor reads the
// current step for its step lights.
class ArpSequencer : public RuntimeListener
{
public:
    ArpSequencer(RuntimeNotifyer* notifyer, RuntimeInfo& runtime_info, ARPData& data);

    void on_runtime_changed() override {}

    // Samples from start to the next step start within count, or count when
    // none begins; a step start sets the step sample and the step counter.
    int advance(int start, int count);
    // The pattern starts again; the grid step found next counts as a new step.
    void reset();

    bool step_begins() const { return step_sample >= 0; }
    // Steps counted from the start position, not reduced to the pattern.
    int get_current_step() const { return current_step.load(std::memory_order_relaxed); }
    int get_step_sample() const { return step_sample; }
    std::int64_t get_start_position() const { return start_position; }
    void set_start_position(std::int64_t position) { start_position = position; }

private:
    struct GridRatio
    {
        double numerator;
        double denominator;
    };

    // Steps per sample.
    GridRatio grid_ratio() const;
    double swing_fraction() const;
    int fine_shift(double samples_per_step) const;
    // Marks the step start at sample and returns it.
    int begin_step(int sample, std::int64_t grid_step_number);

    RuntimeInfo& runtime_info;
    ARPData& data;
    std::atomic<int> current_step{0};
    std::int64_t last_grid_step = 0;
    int step_sample = -1;
    int shuffle_countdown = 0;
    bool armed = false;
    std::int64_t start_position = 0;
};
}  // namespace velkora
