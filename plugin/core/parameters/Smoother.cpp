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
    fill_uniform(mean);
    sum = window_sum();
}

int Smoother::add_steady(const float* samples, int count, float& mean)
{
    const int size = get_window_size();
    // u - u is +0 only for a finite u.
    if (uniform_writes < size || !std::isfinite(uniform_value))
        return 0;
    const auto value = std::bit_cast<std::uint32_t>(uniform_value);
    const int limit = std::min(count, size - 1 - write_position);
    int steady = 0;
    while (steady < limit && std::bit_cast<std::uint32_t>(samples[steady]) == value)
        ++steady;
    if (steady == 0)
        return 0;
    // What sum += u - u gives, once or any number of times (a -0 sum would
    // turn +0; none arises, but this keeps the identity plain).
    sum += 0.0f;
    write_position += steady;
    mean = get_mean();
    return steady;
}

void Smoother::fill_uniform(float value)
{
    uniform_value = value;
    uniform_writes = get_window_size();
}

void Smoother::start_next_window()
{
    write_position = 0;
    // Re-summed once per window so that rounding in the running sum cannot build up.
    sum = window_sum();
}

float Smoother::window_sum()
{
    const int size = get_window_size();
    const bool uniform = uniform_writes >= size;
    // A window of one value sums to the same as the last time it held it.
    if (uniform && uniform_sum_size == size
        && std::bit_cast<std::uint32_t>(uniform_sum_value) == std::bit_cast<std::uint32_t>(uniform_value))
        return uniform_sum;
    const float total = std::accumulate(buffer.begin(), buffer.end(), 0.0f);
    if (uniform)
    {
        uniform_sum_value = uniform_value;
        uniform_sum_size = size;
        uniform_sum = total;
    }
    return total;
}

void Smoother::reset()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    fill_uniform(0.0f);
    write_position = 0;
    sum = 0.0f;
}
}  // namespace velkora
