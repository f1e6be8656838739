/*
 * Turns a new target into a linear per-sample gain ramp: fade_to sets step and countdown, advance
 * uses them up.
 */
#include "common/OutputFade.h"

#include <algorithm>

namespace velkora
{
void OutputFade::prepare(double sample_rate)
{
    countdown = 0;
    length = static_cast<int>(static_cast<float>(sample_rate) * FADE_SECONDS);
    value = target;
}

void OutputFade::fade_to(float new_target)
{
    if (target == new_target)
        return;
    target = new_target;
    if (length <= 0)
    {
        // Not prepared yet: no length to fade over, so jump.
        value = target;
        step = 0.0f;
        countdown = 0;
        return;
    }
    countdown = length;
    // Measured from the present value, so reversing mid-fade does not jump: from 0.4 to 0 over
    // 1000 samples, step is -0.0004.
    step = (target - value) / static_cast<float>(length);
}

float OutputFade::advance()
{
    if (countdown > 0)
    {
        --countdown;
        value = countdown == 0 ? target : value + step;
    }
    return std::clamp(value, 0.0f, 1.0f);
}
}  // namespace velkora
