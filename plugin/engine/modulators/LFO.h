#pragma once

#include "parameters/RuntimeNotifyer.h"

namespace velkora
{
class LFOData;
class RuntimeInfo;

// A tempo-locked low-frequency oscillator whose phase follows the engine clock;
// the filter LFOs and the morph modulators share it. Placeholder: silent (0)
// until its wave is built.
class LFO : public RuntimeListener
{
public:
    LFO(RuntimeNotifyer* notifyer, LFOData& data, RuntimeInfo& runtime_info, const float* sine_table);

    void on_runtime_changed() override {}

    // count samples for the block stretch that begins at start.
    void process(float* out, int start, int count);

    // The editor shows it; the silent voice sets it to 0.
    float get_last_value() const { return last_value; }
    void set_last_value(float value) { last_value = value; }
    LFOData& get_data() const { return data; }

private:
    const float* sine_table;
    LFOData& data;
    RuntimeInfo& runtime_info;
    float last_value = 0.0f;
};
}  // namespace velkora
