/*
 * Holds the EQ's parameters by value and its band envelopes on the heap. Callers reach the
 * parameters through the members or the list, and the envelopes through their accessor.
 */
#pragma once

#include "data/ENVData.h"
#include "data/ParameterArray.h"

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <memory>
#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// The seven-band enveloped EQ.
class EQData
{
public:
    static constexpr int BAND_COUNT = 7;
    static constexpr int FIRST_BAND_ENVELOPE_ID = 200;

    EQData(SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order. the band envelopes are not part of it.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    // The band is not checked and must be from 0 to BAND_COUNT - 1. The envelope stays modifiable
    // even through a const EQData.
    ENVData& get_band_env(int band) const { return *band_envs[static_cast<std::size_t>(band)]; }

    const int id;
    ParameterArray<Parameter> velocity;
    ParameterArray<BoolParameter> hold;
    Parameter mix;
    SmoothedParameter mix_smoothed;

private:
    // Each envelope has its own allocation, so its address holds while the vector grows.
    std::vector<std::unique_ptr<ENVData>> band_envs;
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
