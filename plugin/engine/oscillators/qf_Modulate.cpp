#include "oscillators/qf_Modulate.h"

#include <algorithm>

namespace velkora
{
namespace
{
// The hold lasts 330 samples at 22050 Hz and the same time at any rate.
constexpr double HOLD_SAMPLES_AT_REFERENCE = 330.0;
constexpr double REFERENCE_RATE = 22050.0;
// nextFloat may return 1 on some platforms' rounding; keep the range open.
constexpr float LARGEST_RANDOM = 0.9999999f;
}  // namespace

qf_Modulate::qf_Modulate(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
    on_runtime_changed();
}

void qf_Modulate::on_runtime_changed()
{
    hold_period = static_cast<int>(sample_rate * HOLD_SAMPLES_AT_REFERENCE / REFERENCE_RATE);
}

void qf_Modulate::hold()
{
    held = std::min(random.nextFloat(), LARGEST_RANDOM) * 2.0f - 1.0f;
    hold_counter = 0;
}
}  // namespace velkora
