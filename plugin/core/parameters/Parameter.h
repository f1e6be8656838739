#pragma once

#include "parameters/ParameterListener.h"
#include "parameters/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace velkora
{
class ChangeParamOverTime;
class MIDIControl;
class SmoothedParameter;

constexpr float NO_MODULATION = -9999.0f;
// Values nearer than this to 0 (or to a bound, for set_value) snap onto it.
constexpr float PARAMETER_SNAP_DISTANCE = 0.00001f;

enum ParameterType
{
    FLOAT_PARAM = 0,
    BOOL_PARAM = 1,
    INT_PARAM = 2,
};

struct ParameterInfo
{
    int type = FLOAT_PARAM;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float init_value = 0.0f;
    float factory_value = 0.0f;
    float program_value = 0.0f;
    float init_modulation_amount = NO_MODULATION;
    float factory_modulation_amount = 0.0f;
    float program_modulation_amount = 0.0f;
    int num_steps = 1;
    juce::String name;
    juce::String short_name;
    int host_index = -1;
    bool is_inverted = false;
};

struct ParameterRuntimeInfo
{
    ParameterRuntimeInfo();
    ~ParameterRuntimeInfo();

    SmoothedParameter* smoothed_parameter = nullptr;
    RelaxedAtomic<bool> enabled{true};
    // Written by the audio thread, shown by the editor.
    RelaxedAtomic<float> last_modulation_output{0.0f};
    RelaxedAtomic<float> last_smoothed_value{NO_MODULATION};
    RelaxedAtomic<float> last_modulation_amount{NO_MODULATION};
    std::unique_ptr<ChangeParamOverTime> running_ramp;
    // Set from threads that may not delete the ramp; the ramp ends at its next tick.
    std::atomic<bool> ramp_stop_requested{false};
};

// One sound or editor setting: a clamped value, an optional modulation amount,
// its fixed description and the listeners that follow it. Setters take no lock
// and notify synchronously on the calling thread. The host (automation, audio
// thread), the message thread (editor, ramps, morphs) and the engine (reads)
// all touch the value and the amount, so both are relaxed atomics.
class Parameter
{
public:
    Parameter(float min_value, float max_value, float init_value, int num_steps, const juce::String& name,
              const juce::String& short_name, float init_modulation_amount = NO_MODULATION);
    virtual ~Parameter();

    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    virtual void set_value(float value);
    virtual void set_value_by_morph(float value);
    virtual void set_value_by_automation(float value);
    virtual void set_value_silently(float value);
    // The value set_value would store for value: snapped, clamped or folded.
    virtual float value_after_set(float value) const;

    float get_value() const { return value; }
    bool get_value_as_bool() const { return value != 0.0f; }
    int get_value_as_int() const { return static_cast<int>(value); }

    float get_modulation_amount() const { return modulation_amount; }
    bool has_modulation() const { return modulation_amount != NO_MODULATION; }
    void set_modulation_amount(float amount);
    // The amount set_modulation_amount stores: NaN as 0, snapped to 0, clamped to [-1, 1].
    static float modulation_after_set(float amount);
    // Stores without telling anyone; morphing and loading use it.
    void set_modulation_amount_silently(float amount) { modulation_amount = amount; }

    // Flip between 0 and 1 through set_value; answers the new state.
    bool toggle();
    bool toggle(bool state);

    void add_listener(ParameterListener* listener);
    void add_host_listener(ParameterListener* listener);
    void remove_listener(ParameterListener* listener);

    // Notifications skip this listener: set it around a write made on its behalf.
    // Atomic because host automation sets it on the audio thread while the
    // message thread may be notifying the same parameter's listeners.
    RelaxedAtomic<ParameterListener*> ignore_listener{nullptr};

    const ParameterInfo& get_info() const { return *info; }
    ParameterInfo& get_info() { return *info; }
    ParameterRuntimeInfo& get_runtime_info() { return *runtime_info; }
    const ParameterRuntimeInfo& get_runtime_info() const { return *runtime_info; }

    // Tells every value listener that the value was read from a file.
    void notify_value_loaded();

    // Its controller assignment (MIDI learn).
    MIDIControl& get_midi_control() const { return *midi_control; }

protected:
    enum class Notification
    {
        value_changed,
        set_by_automation,
        set_by_morph,
    };
    // Stores (clamped to the range) and notifies the list that goes with the kind.
    void store_and_notify(float new_value, Notification kind);
    float clamp_to_range(float x) const;
    void notify(const std::vector<ParameterListener*>& listeners, void (ParameterListener::*operation)(Parameter*));

    RelaxedAtomic<float> value;
    RelaxedAtomic<float> modulation_amount;

private:
    std::unique_ptr<ParameterInfo> info;
    std::unique_ptr<ParameterRuntimeInfo> runtime_info;
    std::vector<ParameterListener*> value_listeners;
    std::vector<ParameterListener*> host_listeners;
    // After the listener lists: it joins them when built.
    std::unique_ptr<MIDIControl> midi_control;
};

// A float parameter whose modulation the editor offers.
class ModulatedParameter : public Parameter
{
public:
    using Parameter::Parameter;
};

class BoolParameter : public Parameter
{
public:
    BoolParameter(bool init_value, const juce::String& name, const juce::String& short_name);

    void set_value(float value) override;
    void set_value_by_morph(float value) override;
    void set_value_by_automation(float value) override;
    void set_value_silently(float value) override;
    float value_after_set(float value) const override;
};

class IntParameter : public Parameter
{
public:
    IntParameter(int min_value, int max_value, int init_value, const juce::String& name,
                 const juce::String& short_name);

    void set_value(float value) override;
    void set_value_by_morph(float value) override;
    void set_value_by_automation(float value) override;
    void set_value_silently(float value) override;
    float value_after_set(float value) const override;
};
}  // namespace velkora
