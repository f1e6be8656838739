#include "parameters/ChangeParamOverTime.h"

#include "parameters/Parameter.h"

#include <algorithm>
#include <memory>

namespace velkora
{
ChangeParamOverTime::ChangeParamOverTime(Parameter& ramped, float target_value, int duration_ms)
    : parameter(ramped)
    // Callers pass at least one step's time; a shorter one still takes a single step.
    , remaining_steps(std::max(1, duration_ms / STEP_MS))
    , current(ramped.get_value())
    , target(target_value)
    , increment((target_value - ramped.get_value()) / static_cast<float>(remaining_steps))
    , min_value(ramped.get_info().min_value)
    , max_value(ramped.get_info().max_value)
{
}

ChangeParamOverTime::~ChangeParamOverTime()
{
    // Never touches the parameter: it may be mid-destruction when its runtime info deletes us.
    stopTimer();
}

void ChangeParamOverTime::start_ramp(Parameter& parameter, float target, int duration_ms)
{
    std::unique_ptr<ChangeParamOverTime>& running = parameter.get_runtime_info().running_ramp;
    // Replacing the running ramp deletes it, which stops its timer.
    running.reset(new ChangeParamOverTime(parameter, target, duration_ms));
    parameter.get_runtime_info().ramp_stop_requested.store(false);
    ChangeParamOverTime& ramp = *running;
    ramp.startTimer(STEP_MS);
    ramp.current = std::clamp(ramp.current + ramp.increment, ramp.min_value, ramp.max_value);
    // Last: a listener may start another ramp here and so delete this one.
    parameter.set_value_by_automation(ramp.current);
}

void ChangeParamOverTime::timerCallback()
{
    std::unique_ptr<ChangeParamOverTime>& running = parameter.get_runtime_info().running_ramp;
    if (parameter.get_runtime_info().ramp_stop_requested.exchange(false) && running.get() == this)
    {
        running.reset();  // deletes this ramp: nothing may touch a member from here on
        return;
    }
    if (--remaining_steps > 0)
    {
        current = std::clamp(current + increment, min_value, max_value);
        // Last, as in start_ramp.
        parameter.set_value_by_automation(current);
        return;
    }

    stopTimer();
    Parameter& ramped = parameter;
    const float final_value = target;
    // Taken out of the parameter before the last notification, so that a ramp a
    // listener starts there is not cleared with this one.
    std::unique_ptr<ChangeParamOverTime> self;
    if (running.get() == this)
        self = std::move(running);
    ramped.set_value_by_automation(final_value);
    // self deletes this ramp on return; nothing may touch a member from here on.
}
}  // namespace velkora
