/*
 * Holds the frequency modulation parameters, with a smoothed companion for each continuous one,
 * and lists the plain parameters in order.
 */
#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// The frequency modulation of the oscillators; named under oscillator 0.
class FMData
{
public:
    FMData(SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    Parameter fm_multi;
    SmoothedParameter fm_multi_smoothed;
    BoolParameter sync;
    Parameter fm_swing;
    SmoothedParameter fm_swing_smoothed;
    Parameter fm_phase;
    SmoothedParameter fm_phase_smoothed;
    // The only one of these declared as a ModulatedParameter; its companion must stay declared
    // after it.
    ModulatedParameter master_shift;
    SmoothedParameter master_shift_smoothed;

private:
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
