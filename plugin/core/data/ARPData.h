/*
 * Holds the arpeggiator's parameters as public members and offers the same objects as one ordered
 * list for code that treats them alike.
 */
#pragma once

#include "data/ParameterArray.h"

#include "parameters/Parameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// The arpeggiator and its sixteen-step sequence.
class ARPData
{
public:
    // Sizes the three arrays and bounds the loops that list them.
    static constexpr int STEP_COUNT = 16;

    ARPData(SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    BoolParameter is_on;
    BoolParameter is_seq;
    ParameterArray<BoolParameter> step;
    ParameterArray<IntParameter> tune;
    ParameterArray<Parameter> velocity;
    IntParameter shuffle;
    BoolParameter connect;
    IntParameter speed_multi;
    IntParameter step_offset;
    IntParameter fine_offset;

private:
    // Not owning: these point at the members above, so a copied list would still refer to the
    // object it came from.
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
