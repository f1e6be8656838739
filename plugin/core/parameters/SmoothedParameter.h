#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velkora
{
class GainEnvelope;
class Parameter;
class SmoothManager;

// A linear glide from current to target over length samples.
struct LinearRamp
{
    static constexpr float INITIAL_LEVEL = 0.001f;

    float current = INITIAL_LEVEL;
    float target = INITIAL_LEVEL;
    float step = 0.0f;
    float value = INITIAL_LEVEL;
    int countdown = -1;
    int length = 0;
    bool filled = false;
};

// Per-sample buffers of one parameter for the current block: the engine reads
// parameters only through these. Allocates only in on_runtime_changed.
class SmoothedParameter : public RuntimeListener
{
public:
    enum RampIndex
    {
        value_glide = 0,
        left_value,
        right_value,
        left_modulation,
        right_modulation,
        morph_position,
        modulation_switch,
        gain_switch,
        ramp_count
    };

    // With a manager it registers there and links itself from the parameter;
    // without one (the morph copies) it is never processed.
    SmoothedParameter(SmoothManager* manager, Parameter* parameter, RuntimeNotifyer* notifyer);
    ~SmoothedParameter() override;

    void on_runtime_changed() override;

    void smooth_value(float glide_ms, int num_samples);
    void apply_modulation(bool is_modulated, const float* modulator, int num_samples);
    void apply_gain(bool is_enveloped, GainEnvelope& envelope, float* buffer, int num_samples);
    void smooth_morph(bool stop_glide, bool use_buffer, float glide_ms, const float* morph_buffer, float position,
                      const Parameter& left, const Parameter& right, int num_samples);

    const float* get_values() const { return values.getReadPointer(0); }
    float* get_values() { return values.getWritePointer(0); }
    const float* get_modulation_values() const { return modulation_values.getReadPointer(0); }
    float* get_modulation_values() { return modulation_values.getWritePointer(0); }
    int get_buffer_size() const { return values.getNumSamples(); }

    Parameter& get_parameter() const { return *parameter; }
    const LinearRamp& get_ramp(RampIndex index) const { return ramps[static_cast<std::size_t>(index)]; }

private:
    SmoothManager* manager;
    Parameter* parameter;
    juce::AudioBuffer<float> values;
    juce::AudioBuffer<float> modulation_values;
    float max_value;
    float min_value;
    std::array<LinearRamp, ramp_count> ramps;
    // Count down the samples of a glide after a mode switch (ramps 6, 7 and 8).
    int morph_switch_counter = -1;
    int modulation_switch_counter = -1;
    int gain_switch_counter = -1;
    // What a settled morph last wrote: the same value is not written again
    // while nothing else has written the buffers since.
    struct SettledFill
    {
        bool valid = false;
        bool with_modulation = false;
        int count = 0;
        float value = 0.0f;
        float modulation = 0.0f;
    };
    SettledFill settled_fill;
};
}  // namespace velkora
