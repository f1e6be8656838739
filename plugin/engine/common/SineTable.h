#pragma once

#include <cmath>

namespace velkora
{
// Reads the shared sine table (entry n = sin(n / 1000)) at an angle in radians.
// The table wraps at entry 6283, so entry 6283 itself is never read.
inline float sine_table_at(const float* table, double angle)
{
    constexpr double steps_per_radian = 1000.0;
    constexpr long long wrap_entries = 6283;
    // Guards: a missing table (a data copy without tables) or an angle that is
    // not finite reads as silence; negative angles wrap instead of indexing
    // before the table; huge angles cannot overflow the index.
    constexpr double largest_angle = 1.0e12;
    if (table == nullptr || !std::isfinite(angle) || std::abs(angle) > largest_angle)
        return 0.0f;
    long long index = static_cast<long long>(angle * steps_per_radian) % wrap_entries;
    if (index < 0)
        index += wrap_entries;
    return table[index];
}
}  // namespace velkora
