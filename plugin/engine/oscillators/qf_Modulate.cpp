#include "qf_Modulate.h"

#include <algorithm>

namespace velkora
{
namespace
{
// The hold lasts 330 samples at 22050 Hz and the same time at any rate.
constexpr double hold_samples_at_reference = 330.0;
constexpr double reference_rate = 22050.0;
// nextFloat may return 1 on some platforms' rounding; keep the range open.
constexpr float largest_random = 0.9999999f;
}  // namespace

qf_Modulate::qf_Modulate(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
    on_runtime_changed();
}

void qf_Modulate::on_runtime_changed()
{
    hold_period = static_cast<int>(sample_rate * hold_samples_at_reference / reference_rate);
}

float qf_Modulate::tick()
{
    if (++hold_counter > hold_period)
    {
        held = std::min(random.nextFloat(), largest_random) * 2.0f - 1.0f;
        hold_counter = 0;
    }
    state = scale * noise_gain * held - feedback * state;
    return state;
}
}  // namespace velkora
