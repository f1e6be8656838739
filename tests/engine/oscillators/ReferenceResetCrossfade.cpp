/*
 * Counts a fade down from start, each next_weight call giving the old value a linearly smaller
 * share.
 */
#include "ReferenceResetCrossfade.h"

#include <algorithm>

namespace velkora::test
{
namespace
{
constexpr double CROSSFADE_SECONDS = 0.001;
constexpr int SHORTEST_CROSSFADE = 10;
}  // namespace

void ReferenceResetCrossfade::start(double sample_rate)
{
    // 44100 Hz gives 44 samples; 8000 Hz gives 8, raised to 10.
    const int samples = std::max(SHORTEST_CROSSFADE, static_cast<int>(sample_rate * CROSSFADE_SECONDS));
    length = static_cast<float>(samples);
    countdown = samples;
}

float ReferenceResetCrossfade::next_weight()
{
    const float weight = static_cast<float>(countdown - 1) / length;
    --countdown;
    return weight;
}
}  // namespace velkora::test
