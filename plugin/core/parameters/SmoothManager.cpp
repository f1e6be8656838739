/*
 * Keeps a list of smoothed parameters, which it does not own, and runs the morph for those among
 * the given members. An entry must be removed before its object is destroyed, since the loop
 * follows each pointer.
 */
#include "parameters/SmoothManager.h"

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <algorithm>

namespace velkora
{
SmoothManager::SmoothManager(RuntimeNotifyer* runtime_notifyer)
    : RuntimeListener(runtime_notifyer)
{
}

void SmoothManager::add(SmoothedParameter* smoothed)
{
    // A second entry would advance the same parameter's morph twice per call.
    if (std::find(smoothed_parameters.begin(), smoothed_parameters.end(), smoothed) == smoothed_parameters.end())
        smoothed_parameters.push_back(smoothed);
}

void SmoothManager::remove(SmoothedParameter* smoothed)
{
    smoothed_parameters.erase(std::remove(smoothed_parameters.begin(), smoothed_parameters.end(), smoothed),
                              smoothed_parameters.end());
}

void SmoothManager::smooth_morph_members(bool stop_glide, bool use_buffer, const float* morph_buffer,
                                         int num_samples, float glide_ms, float position,
                                         const std::vector<Parameter*>& members,
                                         const std::vector<Parameter*>& left, const std::vector<Parameter*>& right)
{
    for (SmoothedParameter* smoothed : smoothed_parameters)
    {
        Parameter& parameter = smoothed->get_parameter();
        const auto found = std::find(members.begin(), members.end(), &parameter);
        if (found == members.end() || !parameter.get_runtime_info().enabled)
            continue;
        // The three lists run in parallel: for members A, B and C, parameter B gives k = 1 and
        // morphs between left[1] and right[1].
        const auto k = static_cast<std::size_t>(found - members.begin());
        // A member without an entry on both sides has no end points, so it is skipped.
        if (k >= left.size() || k >= right.size())
            continue;
        smoothed->smooth_morph(stop_glide, use_buffer, glide_ms, morph_buffer, position, *left[k], *right[k],
                               num_samples);
    }
}
}  // namespace velkora
