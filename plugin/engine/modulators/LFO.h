#pragma once

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class LFOData;
class RuntimeInfo;

// A tempo-locked low-frequency oscillator whose phase is a pure function of the
// engine clock, so it lines up with the host's bars and restarts in step when
// the position jumps; the filter LFOs and the morph modulators share it.
class LFO : public RuntimeListener
{
public:
    LFO(RuntimeNotifyer* notifyer, LFOData& data, RuntimeInfo& runtime_info, const float* sine_table);

    // The cycle length is taken from the rate and tempo at each call.
    void on_runtime_changed() override {}

    // count samples (0 to 1) for the block stretch that begins at start.
    void process(float* out, int start, int count);
    // Only the stretch's last value, for a modulator whose output nothing reads
    // but the editor's glow: the same value process would end on.
    void process_last(int start, int count);
    // The same, writing that sample to out[count - 1] as process would.
    void process_last(float* out, int start, int count);

    // Bars per cycle at a speed step; out-of-range (or NaN) speeds take one bar.
    static double bars_per_cycle_of(float speed);

    // The editor shows it; the silent voice sets it to 0.
    float get_last_value() const { return last_value; }
    void set_last_value(float value) { last_value = value; }
    LFOData& get_data() const { return data; }

private:
    // Samples first to count - 1 of the stretch into out[0 ...].
    void render(float* out, int start, int first, int count);

    const float* sine_table;
    LFOData& data;
    RuntimeInfo& runtime_info;
    int last_speed_index = -1;
    double bars_per_cycle = 1.0;
    float last_value = 0.0f;
};
}  // namespace velkora
