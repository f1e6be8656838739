#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <vector>

namespace velkora
{
class Parameter;
class SmoothedParameter;

// Knows every smoothed parameter of the master, in creation order.
class SmoothManager : public RuntimeListener
{
public:
    explicit SmoothManager(RuntimeNotifyer* notifyer);

    void on_runtime_changed() override {}

    void add(SmoothedParameter* smoothed);
    void remove(SmoothedParameter* smoothed);
    const std::vector<SmoothedParameter*>& get_smoothed_parameters() const { return smoothed_parameters; }

    // The audible morph of any member list, searched for each smoother: entry k
    // of members blends entry k of left and right. The morph groups keep their
    // own list instead (MorphGroup::smooth_members).
    void smooth_morph_members(bool stop_glide, bool use_buffer, const float* morph_buffer, int num_samples,
                              float glide_ms, float position, const std::vector<Parameter*>& members,
                              const std::vector<Parameter*>& left, const std::vector<Parameter*>& right);

private:
    std::vector<SmoothedParameter*> smoothed_parameters;
};

}  // namespace velkora
