/*
 * Computes the sine, cosine and scaled exponential tables by sampling a function at evenly spaced
 * points in double precision and storing floats.
 */
#include "data/LookupTables.h"

#include <cmath>

namespace velkora
{
namespace
{
template <typename Function>
std::vector<float> make_table(Function function)
{
    std::vector<float> table(static_cast<std::size_t>(LOOKUP_TABLE_SIZE));
    // The divisor is a double, so this is no integer division: entry 1571 holds f(1.571), close to
    // 1 for the sine.
    for (int n = 0; n < LOOKUP_TABLE_SIZE; ++n)
        table[static_cast<std::size_t>(n)] = static_cast<float>(function(n / LOOKUP_TABLE_STEPS_PER_UNIT));
    return table;
}
}  // namespace

std::vector<float> make_sine_table()
{
    return make_table([](double x) { return std::sin(x); });
}

std::vector<float> make_cosine_table()
{
    return make_table([](double x) { return std::cos(x); });
}

// Runs from about 0.043 at entry 0 to about 23.1 at the last.
std::vector<float> make_exp_table()
{
    // e^pi as single precision gives it.
    constexpr double e_to_the_pi = 23.14069938659668;
    return make_table([](double x) { return std::exp(x) / e_to_the_pi; });
}
}  // namespace velkora
