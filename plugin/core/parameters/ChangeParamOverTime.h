#pragma once

#include <juce_events/juce_events.h>

namespace velkora
{
class Parameter;

// Ramps one parameter to a target in 20 ms steps on the message thread. It is
// owned by the parameter's runtime info and removes itself when done; a newer
// ramp on the same parameter replaces it.
class ChangeParamOverTime : private juce::Timer
{
public:
    static constexpr int STEP_MS = 20;

    // Starts at once; the caller keeps no pointer.
    static void start_ramp(Parameter& parameter, float target, int duration_ms);

    ~ChangeParamOverTime() override;

private:
    ChangeParamOverTime(Parameter& parameter, float target, int duration_ms);
    void timerCallback() override;

    Parameter& parameter;
    int remaining_steps;
    float current;
    float target;
    float increment;
    float min_value;
    float max_value;
};
}  // namespace velkora
