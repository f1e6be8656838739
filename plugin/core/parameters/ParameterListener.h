#pragma once

namespace velkora
{
class Parameter;

// What a parameter tells the objects that follow it. Every operation has an
// empty default so listeners implement only what they care about.
class ParameterListener
{
public:
    virtual ~ParameterListener() = default;

    virtual void on_value_changed(Parameter*) {}
    virtual void on_value_set_by_automation(Parameter*) {}
    virtual void on_value_set_by_morph(Parameter*) {}
    virtual void on_value_loaded(Parameter*) {}
    virtual void on_modulation_changed(Parameter*) {}
};
}  // namespace velkora
