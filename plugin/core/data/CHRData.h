/*
 * Pairs each chorus parameter with its smoothed companion and lists the plain parameters alone.
 */
#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// The chorus of the effects stage.
class CHRData
{
public:
    CHRData(SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    Parameter modulation;
    // Must stay declared after modulation, because members are built in declaration order and this
    // one takes modulation's address.
    SmoothedParameter modulation_smoothed;
    Parameter pan;
    SmoothedParameter pan_smoothed;

private:
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
