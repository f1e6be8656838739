/*
 * Holds the values and modulation amounts of float, bool and int parameters and tells listeners
 * when they change. A notifying setter first shapes its input by snapping, folding to 0 or 1, or
 * truncating, and compares the result with the stored value. Only a difference reaches
 * store_and_notify, which clamps, stores and then calls the list for that kind of change. The
 * silent setters store without calling anyone.
 */
#include "parameters/Parameter.h"

#include "parameters/ChangeParamOverTime.h"
#include "parameters/MIDIControl.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
float snap_to_zero(float x)
{
    return std::abs(x) < PARAMETER_SNAP_DISTANCE ? 0.0f : x;
}

void append_unique(std::vector<ParameterListener*>& list, ParameterListener* listener)
{
    // A listener entered twice would be called twice for each change.
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void erase_all(std::vector<ParameterListener*>& list, ParameterListener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}
}  // namespace

// Defined here because the unique_ptr to the ramp needs the complete ChangeParamOverTime to delete
// it.
ParameterRuntimeInfo::ParameterRuntimeInfo() = default;
ParameterRuntimeInfo::~ParameterRuntimeInfo() = default;

// The MIDI control calls add_listener on this object while it is still being built, so both
// listener lists must already exist. The initial value is stored as given, without snapping or
// clamping.
Parameter::Parameter(float min_value, float max_value, float init_value, int num_steps, const juce::String& name,
                     const juce::String& short_name, float init_modulation_amount)
    : value(init_value)
    , modulation_amount(init_modulation_amount)
    , info(std::make_unique<ParameterInfo>())
    , runtime_info(std::make_unique<ParameterRuntimeInfo>())
    , midi_control(std::make_unique<MIDIControl>(*this))
{
    info->type = FLOAT_PARAM;
    info->min_value = min_value;
    info->max_value = max_value;
    info->init_value = init_value;
    info->init_modulation_amount = init_modulation_amount;
    info->num_steps = num_steps;
    info->name = name;
    info->short_name = short_name;
}

Parameter::~Parameter() = default;

float Parameter::clamp_to_range(float x) const
{
    // A NaN from a host or a file would pass any clamp and poison the engine.
    if (std::isnan(x))
        return info->min_value;
    return std::clamp(x, info->min_value, info->max_value);
}

void Parameter::store_and_notify(float new_value, Notification kind)
{
    // Stored before the calls, because listeners receive only the parameter and read the new value
    // from it.
    value = clamp_to_range(new_value);
    switch (kind)
    {
    case Notification::value_changed:
        notify(value_listeners, &ParameterListener::on_value_changed);
        break;
    case Notification::set_by_automation:
        notify(value_listeners, &ParameterListener::on_value_set_by_automation);
        break;
    case Notification::set_by_morph:
        // Morphs reach the host listeners only; those added with add_listener alone do not hear
        // them.
        notify(host_listeners, &ParameterListener::on_value_set_by_morph);
        break;
    }
}

float Parameter::value_after_set(float x) const
{
    x = snap_to_zero(x);
    // These two tests also clamp: with a maximum of 1, both 0.999995 and 1.5 become 1. A set
    // beyond the bound therefore equals a value already there and notifies no one.
    if (x > info->max_value - PARAMETER_SNAP_DISTANCE)
        x = info->max_value;
    if (x < info->min_value + PARAMETER_SNAP_DISTANCE)
        x = info->min_value;
    return x;
}

void Parameter::set_value(float x)
{
    x = value_after_set(x);
    if (x != value)
        store_and_notify(x, Notification::value_changed);
}

void Parameter::set_value_by_morph(float x)
{
    // Only the snap to 0 applies here; values near a bound keep their distance, and
    // store_and_notify does the clamping.
    x = snap_to_zero(x);
    if (x != value)
        store_and_notify(x, Notification::set_by_morph);
}

void Parameter::set_value_by_automation(float x)
{
    x = snap_to_zero(x);
    if (x != value)
        store_and_notify(x, Notification::set_by_automation);
}

void Parameter::set_value_silently(float x)
{
    value = clamp_to_range(snap_to_zero(x));
}

float Parameter::modulation_after_set(float amount)
{
    // NO_MODULATION passed through here is clamped to -1, so the marker can only be stored by the
    // constructor or the silent setter.
    return std::isnan(amount) ? 0.0f : std::clamp(snap_to_zero(amount), -1.0f, 1.0f);
}

void Parameter::set_modulation_amount(float amount)
{
    amount = modulation_after_set(amount);
    // Compared after clamping, so asking for 1.5 when the amount is already 1 notifies no one.
    if (amount == modulation_amount)
        return;
    modulation_amount = amount;
    notify(value_listeners, &ParameterListener::on_modulation_changed);
}

bool Parameter::toggle()
{
    // Any value other than 0 counts as on and flips to 0. The answer is read back from the stored
    // value.
    set_value(value == 0.0f ? 1.0f : 0.0f);
    return value != 0.0f;
}

bool Parameter::toggle(bool state)
{
    set_value(state ? 1.0f : 0.0f);
    return value != 0.0f;
}

void Parameter::add_listener(ParameterListener* listener)
{
    append_unique(value_listeners, listener);
}

void Parameter::add_host_listener(ParameterListener* listener)
{
    if (std::find(host_listeners.begin(), host_listeners.end(), listener) != host_listeners.end())
        return;
    host_listeners.push_back(listener);
    // A host listener hears edits and automation through this list as well; append_unique covers
    // one that had already joined it.
    append_unique(value_listeners, listener);
}

void Parameter::remove_listener(ParameterListener* listener)
{
    erase_all(value_listeners, listener);
    erase_all(host_listeners, listener);
}

void Parameter::notify_value_loaded()
{
    notify(value_listeners, &ParameterListener::on_value_loaded);
}

void Parameter::notify(const std::vector<ParameterListener*>& listeners, void (ParameterListener::*operation)(Parameter*))
{
    // By index, re-reading the size: a listener may remove itself while notified,
    // and setters run on the audio thread, so no copy of the list is made. When the
    // entry at this index changed during the call, the list shifted onto the next
    // listener, which must not be skipped.
    for (std::size_t index = 0; index < listeners.size();)
    {
        ParameterListener* listener = listeners[index];
        if (listener != ignore_listener)
            (listener->*operation)(this);
        // With A, B and C, if A removes itself, index 0 now holds B, so the index stays and B is
        // called next. The size is tested first because the removed entry may have been the last.
        if (index < listeners.size() && listeners[index] == listener)
            ++index;
    }
}

BoolParameter::BoolParameter(bool init_value, const juce::String& name, const juce::String& short_name)
    : Parameter(0.0f, 1.0f, init_value ? 1.0f : 0.0f, 1, name, short_name, NO_MODULATION)
{
    get_info().type = BOOL_PARAM;
}

float BoolParameter::value_after_set(float x) const
{
    // Only an exact 0 is off: 0.3, -1, 0.000001 and NaN all become 1.
    return x != 0.0f ? 1.0f : 0.0f;
}

void BoolParameter::set_value(float x)
{
    const float state = value_after_set(x);
    if (state != value)
        store_and_notify(state, Notification::value_changed);
}

void BoolParameter::set_value_by_morph(float x)
{
    const float state = x != 0.0f ? 1.0f : 0.0f;
    if (state != value)
        store_and_notify(state, Notification::set_by_morph);
}

void BoolParameter::set_value_by_automation(float x)
{
    const float state = x != 0.0f ? 1.0f : 0.0f;
    if (state != value)
        store_and_notify(state, Notification::set_by_automation);
}

void BoolParameter::set_value_silently(float x)
{
    // Kept as the truncated number, not folded to 0 or 1, as stored files expect.
    value = std::isnan(x) ? 0.0f : std::trunc(x);
}

// The step count is one less than the number of values: 0 to 4 has 4 steps and 5 values.
IntParameter::IntParameter(int min_value, int max_value, int init_value, const juce::String& name,
                           const juce::String& short_name)
    : Parameter(static_cast<float>(min_value), static_cast<float>(max_value), static_cast<float>(init_value),
                max_value - min_value, name, short_name, NO_MODULATION)
{
    get_info().type = INT_PARAM;
}

float IntParameter::value_after_set(float x) const
{
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return std::trunc(x);
}

void IntParameter::set_value(float x)
{
    x = value_after_set(x);
    if (x != value)
        store_and_notify(x, Notification::value_changed);
}

void IntParameter::set_value_by_morph(float x)
{
    x = std::trunc(x);
    if (x != value)
        store_and_notify(x, Notification::set_by_morph);
}

void IntParameter::set_value_by_automation(float x)
{
    x = std::trunc(x);
    if (x != value)
        store_and_notify(x, Notification::set_by_automation);
}

void IntParameter::set_value_silently(float x)
{
    // The bounds are whole numbers, so the clamped result stays whole. A NaN passes trunc and
    // becomes the minimum.
    value = clamp_to_range(std::trunc(x));
}
}  // namespace velkora
