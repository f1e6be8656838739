#include "ArpSequencer.h"

#include "voice/RuntimeInfo.h"

#include "data/ARPData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velkora
{
namespace
{
constexpr double STEPS_PER_BEAT = 4.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
// Fraction of a step by which a step after an even-numbered one starts late.
constexpr std::array<double, 16> SWING_FRACTIONS{0.0,         1.0 / 128.0, 1.0 / 96.0, 1.0 / 64.0,
                                                 1.0 / 48.0,  1.0 / 32.0,  1.0 / 24.0, 1.0 / 16.0,
                                                 1.0 / 12.0,  1.0 / 8.0,   1.0 / 4.0,  3.0 / 8.0,
                                                 1.0 / 2.0,   5.0 / 8.0,   3.0 / 4.0,  7.0 / 8.0};
constexpr double SWING_OUTSIDE_TABLE = 1.0;
// Divisor of a step for fine offsets 1 to 5; negative offsets shift the other way.
constexpr std::array<float, 6> FINE_DIVISORS{0.0f, 8.0f, 6.0f, 3.0f, 2.0f, 1.5f};

// Sample counts derived from a very slow grid stay representable.
int to_sample_count(double samples)
{
    constexpr double largest = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(samples, -largest, largest));
}
}  // namespace

ArpSequencer::ArpSequencer(RuntimeNotifyer* runtime_notifyer, RuntimeInfo& info, ARPData& arp_data)
    : RuntimeListener(runtime_notifyer)
    , runtime_info(info)
    , data(arp_data)
{
}

double ArpSequencer::speed_multiplier() const
{
    const int k = data.speed_multi.get_value_as_int();
    return k >= 0 ? k + 1.0 : 1.0 / (1.0 - k);
}

double ArpSequencer::swing_fraction() const
{
    const int index = data.shuffle.get_value_as_int();
    return index >= 0 && index < static_cast<int>(SWING_FRACTIONS.size())
               ? SWING_FRACTIONS[static_cast<std::size_t>(index)]
               : SWING_OUTSIDE_TABLE;
}

int ArpSequencer::fine_shift(double samples_per_step) const
{
    const int offset = data.fine_offset.get_value_as_int();
    const int magnitude = std::abs(offset);
    if (offset == 0 || magnitude >= static_cast<int>(FINE_DIVISORS.size()))
        return 0;
    const float divisor = offset > 0 ? FINE_DIVISORS[static_cast<std::size_t>(magnitude)]
                                     : -FINE_DIVISORS[static_cast<std::size_t>(magnitude)];
    return to_sample_count(std::floor(static_cast<float>(samples_per_step) / divisor));
}

int ArpSequencer::advance(int start, int count)
{
    step_sample = -1;
    const double steps_per_sample =
        runtime_info.bpm * STEPS_PER_BEAT * speed_multiplier() / (sample_rate * SECONDS_PER_MINUTE);
    // Without a tempo or a rate there is no grid.
    if (!(steps_per_sample > 0.0) || !std::isfinite(steps_per_sample))
        return count;
    const double samples_per_step = 1.0 / steps_per_sample;
    const std::int64_t shift = fine_shift(samples_per_step);
    const int swing_delay = to_sample_count(std::floor(swing_fraction() * samples_per_step));

    for (int i = 0; i < count; ++i)
    {
        const std::int64_t w = runtime_info.arp_clock + start + shift + i - start_position + 1;
        if (w < 0)
            continue;
        const auto t = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(steps_per_sample * w)));
        // Below 0 it only has to stay away from 0 until the next grid step.
        if (shuffle_countdown >= 0)
            --shuffle_countdown;
        if (t != last_grid_step)
        {
            last_grid_step = t;
            shuffle_countdown = current_step % 2 != 0 ? 0 : swing_delay;
            armed = true;
        }
        if (armed && shuffle_countdown == 0)
        {
            step_sample = i;
            current_step = static_cast<int>(t);
            return i;
        }
    }
    return count;
}

void ArpSequencer::reset()
{
    current_step = 0;
    shuffle_countdown = 0;
    step_sample = data.step[0].get_value_as_bool() ? 0 : -1;
}
}  // namespace velkora
