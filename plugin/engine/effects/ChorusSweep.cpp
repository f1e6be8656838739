/*
 * Derives the sweep's step per sample, which stays zero until set_rate runs.
 */
#include "effects/ChorusSweep.h"

namespace velkora
{
void ChorusSweep::set_rate(double sample_rate)
{
    increment = frequency / sample_rate * engine_math::TWO_PI;
}
}  // namespace velkora
