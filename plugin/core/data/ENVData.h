#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// One envelope: the filter envelopes (0 to 2), the amplitude envelope (3), the
// filter input envelopes (100 to 108) and the EQ band envelopes (200 to 206).
class ENVData
{
public:
    static constexpr int SHARED_POPUP_ID = 999;

    explicit ENVData(int id, SmoothManager* manager = nullptr, RuntimeNotifyer* notifyer = nullptr);

    // The envelope the editor's popup edits, one for the whole process, built on first use.
    static ENVData& get_shared();

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    Parameter attack;
    Parameter decay;
    Parameter sustain;
    SmoothedParameter sustain_smoothed;
    Parameter retrigger;
    Parameter release;
    Parameter shape;
    SmoothedParameter shape_smoothed;
    Parameter velosivity;
    SmoothedParameter velosivity_smoothed;

private:
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
