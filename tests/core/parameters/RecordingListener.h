/*
 * Provides a listener for parameter tests that turns each callback into a comparable event, so a
 * test can check the kind, order and number of notifications in one expectation.
 */
#pragma once

#include "parameters/Parameter.h"
#include "parameters/ParameterListener.h"

#include <vector>

namespace velkora::test
{
enum class Heard
{
    value_changed,
    set_by_automation,
    set_by_morph,
    loaded,
    modulation_changed,
};

struct HeardEvent
{
    Heard kind;
    // The parameter's value, also for modulation_changed, where the new amount has to be read from
    // the parameter itself.
    float value;

    bool operator==(const HeardEvent&) const = default;
};

// Remembers every notification with the value the parameter held at that moment.
class RecordingListener : public ParameterListener
{
public:
    void on_value_changed(Parameter* parameter) override { record(Heard::value_changed, parameter); }
    void on_value_set_by_automation(Parameter* parameter) override { record(Heard::set_by_automation, parameter); }
    void on_value_set_by_morph(Parameter* parameter) override { record(Heard::set_by_morph, parameter); }
    void on_value_loaded(Parameter* parameter) override { record(Heard::loaded, parameter); }
    void on_modulation_changed(Parameter* parameter) override { record(Heard::modulation_changed, parameter); }

    std::vector<HeardEvent> events;

private:
    void record(Heard kind, Parameter* parameter) { events.push_back({kind, parameter->get_value()}); }
};
}  // namespace velkora::test
