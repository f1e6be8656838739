#include "parameters/Smoother.h"

#include <algorithm>
#include <numeric>

namespace velkora
{
namespace
{
// The longest window any caller sets (the velocity glide reaches 999 ms). Its
// storage is reserved up front, so that moving the window on the audio thread
// never allocates.
constexpr int LONGEST_WINDOW_MS = 1000;

int window_samples(int ms, double sample_rate)
{
    constexpr double seconds_per_millisecond = 0.001;
    return std::max(Smoother::MINIMUM_WINDOW_SAMPLES,
                    static_cast<int>(ms * seconds_per_millisecond * sample_rate));
}
}  // namespace

Smoother::Smoother(RuntimeNotifyer* runtime_notifyer, int initial_window_ms)
    : RuntimeListener(runtime_notifyer)
    , window_ms(initial_window_ms)
{
    on_runtime_changed();
}

void Smoother::on_runtime_changed()
{
    buffer.reserve(static_cast<std::size_t>(window_samples(LONGEST_WINDOW_MS, sample_rate)));
    set_window_ms(window_ms, true);
}

void Smoother::set_window_ms(int ms, bool force)
{
    if (ms == window_ms && !force)
        return;

    const float mean = get_mean();
    window_ms = ms;
    const int size = window_samples(ms, sample_rate);
    if (write_position >= size)
        write_position = 0;
    // The old mean fills the new window, so re-sizing causes no jump.
    buffer.assign(static_cast<std::size_t>(size), mean);
    sum = std::accumulate(buffer.begin(), buffer.end(), 0.0f);
}

void Smoother::start_next_window()
{
    write_position = 0;
    // Re-summed once per window so that rounding in the running sum cannot build up.
    sum = std::accumulate(buffer.begin(), buffer.end(), 0.0f);
}

void Smoother::reset()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write_position = 0;
    sum = 0.0f;
}
}  // namespace velkora
