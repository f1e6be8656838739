#include "sequencer/ArpSequencer.h"

#include "common/RuntimeInfo.h"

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

// A whole number of sixteen-step patterns.
constexpr std::int64_t STEP_COUNT_WRAP = std::int64_t{1} << 30;

// Sample counts derived from a very slow grid stay representable.
int to_sample_count(double samples)
{
    constexpr double largest = std::numeric_limits<int>::max() / 2;
    if (std::isnan(samples))
        return 0;
    return static_cast<int>(std::clamp(samples, -largest, largest));
}

// An absurd tempo saturates the step number instead of overflowing it.
std::int64_t grid_step(double steps)
{
    constexpr double largest = static_cast<double>(std::int64_t{1} << 62);
    const double whole = std::floor(steps);
    if (!(whole > 0.0))
        return 0;
    return whole < largest ? static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(largest);
}
}  // namespace

ArpSequencer::ArpSequencer(RuntimeNotifyer* runtime_notifyer, RuntimeInfo& info, ARPData& arp_data)
    : RuntimeListener(runtime_notifyer)
    , runtime_info(info)
    , data(arp_data)
{
}

ArpSequencer::GridRatio ArpSequencer::grid_ratio() const
{
    // Kept as a fraction so that steps on whole samples are found exactly,
    // however far the clock has run.
    const int k = data.speed_multi.get_value_as_int();
    const double multiplier_numerator = k >= 0 ? k + 1.0 : 1.0;
    const double multiplier_denominator = k >= 0 ? 1.0 : 1.0 - k;
    return {runtime_info.bpm * STEPS_PER_BEAT * multiplier_numerator,
            sample_rate * SECONDS_PER_MINUTE * multiplier_denominator};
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
    const GridRatio grid = grid_ratio();
    const double steps_per_sample = grid.numerator / grid.denominator;
    const double samples_per_step = grid.denominator / grid.numerator;
    // Without a usable tempo or rate there is no grid.
    if (!(steps_per_sample > 0.0) || !std::isfinite(steps_per_sample) || !std::isfinite(samples_per_step))
        return count;
    const std::int64_t shift = fine_shift(samples_per_step);
    const int swing_delay = to_sample_count(std::floor(swing_fraction() * samples_per_step));

    // The same expressions as a sample-by-sample walk; the grid step never
    // decreases along the stretch, so the samples between changes of it can
    // be skipped with their countdown applied at once.
    const auto clock_at = [&](int i) -> std::int64_t
    { return runtime_info.arp_clock + start + shift + i - start_position + 1; };
    const auto step_at = [&](int i) -> std::int64_t
    { return grid_step(static_cast<double>(clock_at(i)) * grid.numerator / grid.denominator); };

    // Samples before the clock's origin change nothing.
    int i = 0;
    if (const std::int64_t first = clock_at(0); first < 0)
    {
        if (-first >= count)
            return count;
        i = static_cast<int>(-first);
    }
    while (i < count)
    {
        const std::int64_t t = step_at(i);
        // Below 0 it only has to stay away from 0 until the next grid step.
        if (shuffle_countdown >= 0)
            --shuffle_countdown;
        if (t != last_grid_step)
        {
            last_grid_step = t;
            // Odd steps swing. Taken from the new step rather than the last
            // started one, so that the step found at a restart is not delayed.
            shuffle_countdown = t % 2 != 0 ? swing_delay : 0;
            armed = true;
        }
        if (armed && shuffle_countdown == 0)
            return begin_step(i, t);

        // The first later sample in another grid step, found by bisection.
        int next = count;
        if (i + 1 < count && step_at(count - 1) != t)
        {
            int same = i;
            next = count - 1;
            while (next - same > 1)
            {
                const int middle = same + (next - same) / 2;
                if (step_at(middle) == t)
                    same = middle;
                else
                    next = middle;
            }
        }
        // Samples i + 1 .. next - 1 only count down.
        const int unchanged = next - i - 1;
        if (armed && shuffle_countdown >= 1 && shuffle_countdown <= unchanged)
        {
            const int started = i + shuffle_countdown;
            shuffle_countdown = 0;
            return begin_step(started, t);
        }
        if (shuffle_countdown >= 0)
            shuffle_countdown = std::max(shuffle_countdown - unchanged, -1);
        i = next;
    }
    return count;
}

int ArpSequencer::begin_step(int sample, std::int64_t grid_step_number)
{
    step_sample = sample;
    // Reduced by a whole number of patterns, so that the pattern step and the
    // swing stay right and sums with the step offset cannot overflow.
    current_step.store(static_cast<int>(grid_step_number % STEP_COUNT_WRAP), std::memory_order_relaxed);
    return sample;
}

void ArpSequencer::reset()
{
    current_step.store(0, std::memory_order_relaxed);
    shuffle_countdown = 0;
    // Whatever grid step the clock stands on at the new start counts as new,
    // even when it has the number last seen.
    last_grid_step = -1;
    step_sample = data.step[0].get_value_as_bool() ? 0 : -1;
}
}  // namespace velkora
