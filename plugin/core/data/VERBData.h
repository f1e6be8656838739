/*
 * Holds the reverb's four parameters, each followed by its smoother, and a list through which
 * other code can walk them.
 */
#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// The reverb of the effects stage.
class VERBData
{
public:
    VERBData(SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    Parameter room;
    SmoothedParameter room_smoothed;
    Parameter dry_wet;
    SmoothedParameter dry_wet_smoothed;
    Parameter width;
    SmoothedParameter width_smoothed;
    Parameter pan;
    SmoothedParameter pan_smoothed;

private:
    // Raw pointers to the members above, so the object must stay where it was built.
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
