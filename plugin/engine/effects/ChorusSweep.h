#pragma once

#include "common/EngineMath.h"
#include "common/SineTable.h"

#include <cmath>

namespace velkora
{
// One of the chorus's slow sweep sines: a phase that advances by a fixed
// step per sample and wraps a full turn once past it, read from the shared
// sine table. The same phases and values as a free-running table sine, with
// the table index found without an integer division for the angles a sweep
// reaches.
class ChorusSweep
{
public:
    explicit ChorusSweep(double frequency)
        : frequency(frequency)
    {
    }

    void set_rate(double sample_rate);
    // Advances one sample; answers the new phase in radians.
    double advance()
    {
        phase = wrapped(phase + increment);
        return phase;
    }
    double get_phase() const { return phase; }
    double get_increment() const { return increment; }
    // For lanes that advance several sweeps side by side and hand the phase back.
    void set_phase(double advanced) { phase = advanced; }

    // An advanced phase brought back within a turn.
    static double wrapped(double phase)
    {
        if (phase > engine_math::TWO_PI)
        {
            phase -= engine_math::TWO_PI;
            if (phase > engine_math::TWO_PI)
                phase = std::fmod(phase, engine_math::TWO_PI);
        }
        return phase;
    }

    // sine_table_at(table, angle), bit for bit.
    static float read(const float* table, double angle)
    {
        // Sweeps and their quarter-turn offsets stay below two turns of the
        // table; anything else (and every guard) takes the general read.
        if (table != nullptr && angle >= 0.0 && angle < static_cast<double>(WRAP_ENTRIES))
        {
            auto entry = static_cast<long long>(angle * STEPS_PER_RADIAN);
            if (entry < 2 * WRAP_ENTRIES)
                return table[entry >= WRAP_ENTRIES ? entry - WRAP_ENTRIES : entry];
        }
        return sine_table_at(table, angle);
    }

    // The table's layout (entry n = sin(n / 1000), wrapping at entry 6283).
    static constexpr double STEPS_PER_RADIAN = 1000.0;
    static constexpr long long WRAP_ENTRIES = 6283;

private:
    double frequency;
    double increment = 0.0;
    double phase = 0.0;
};
}  // namespace velkora
