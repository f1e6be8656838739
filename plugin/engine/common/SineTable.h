#pragma once

#include <cmath>

namespace velkora
{
namespace sine_table_layout
{
inline constexpr double STEPS_PER_RADIAN = 1000.0;
inline constexpr long long WRAP_ENTRIES = 6283;
// Guard: beyond this an angle could overflow the index.
inline constexpr double LARGEST_ANGLE = 1.0e12;

// Every angle sine_table_at does not index directly.
[[gnu::noinline]] inline float read_wrapped(const float* table, double angle)
{
    // Guards: a missing table (a data copy without tables) or an angle that is
    // not finite reads as silence; negative angles wrap instead of indexing
    // before the table; huge angles cannot overflow the index.
    if (table == nullptr || !std::isfinite(angle) || std::abs(angle) > LARGEST_ANGLE)
        return 0.0f;
    long long index = static_cast<long long>(angle * STEPS_PER_RADIAN) % WRAP_ENTRIES;
    if (index < 0)
        index += WRAP_ENTRIES;
    return table[index];
}
}  // namespace sine_table_layout

// Reads the shared sine table (entry n = sin(n / 1000)) at an angle in radians.
// The table wraps at entry 6283, so entry 6283 itself is never read. The
// angles of the first turn, nearly all of them, index it without the modulo.
inline float sine_table_at(const float* table, double angle)
{
    using namespace sine_table_layout;
    const double scaled = angle * STEPS_PER_RADIAN;
    if (table != nullptr && scaled >= 0.0 && scaled < static_cast<double>(WRAP_ENTRIES)) [[likely]]
        return table[static_cast<long long>(scaled)];
    return read_wrapped(table, angle);
}
}  // namespace velkora
