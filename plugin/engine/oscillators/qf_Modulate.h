#pragma once

#include "parameters/RuntimeNotifyer.h"

#include "common/NoiseSource.h"

#include <juce_core/juce_core.h>

namespace velkora
{
// A slow random drift: held random values, renewed every few milliseconds,
// through a heavily smoothing one-pole filter.
class qf_Modulate : public RuntimeListener
{
public:
    explicit qf_Modulate(RuntimeNotifyer* notifyer);

    void on_runtime_changed() override;

    float tick()
    {
        if (++hold_counter > hold_period)
            hold();
        state = SCALE * NOISE_GAIN * held - FEEDBACK * state;
        return state;
    }
    void reset() { state = 0.0f; }
    // Repeatable drift, for comparing renders.
    void seed(juce::int64 value) { random.setSeed(value); }
    float get_output() const { return state; }

private:
    // A new held value.
    void hold();

    static constexpr float NOISE_GAIN = 0.05f;
    static constexpr float FEEDBACK = -0.999f;
    static constexpr float SCALE = 0.0009999871f;

    float state = 0.0f;
    juce::Random random = make_noise_source();
    float held = 0.0f;
    int hold_period = 0;
    int hold_counter = 0;
};
}  // namespace velkora
