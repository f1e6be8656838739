#pragma once

#include <vector>

namespace velkora
{
// Entry n holds f(n / 1000); 6284 entries cover one period of 2 pi.
constexpr int LOOKUP_TABLE_SIZE = 6284;
constexpr double LOOKUP_TABLE_STEPS_PER_UNIT = 1000.0;

std::vector<float> make_sine_table();
std::vector<float> make_cosine_table();
// exp(n / 1000) / e^pi, so that the middle of the table is near 1.
std::vector<float> make_exp_table();
}  // namespace velkora
