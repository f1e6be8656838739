/*
 * Groups what one filter stage needs: plain parameters, the smoothed companions that take their
 * addresses, and the envelopes it owns. Code that walks the parameter list must visit the
 * envelopes separately.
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

// One filter stage with its three oscillator inputs, its envelope and the
// envelopes of its inputs.
class FLTData
{
public:
    static constexpr int INPUT_COUNT = 3;
    static constexpr int FIRST_INPUT_ENVELOPE_ID = 100;

    FLTData(int id, SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order. the envelopes are not part of it.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    // The envelopes are created in the constructor body, so neither accessor may be used before it
    // has finished.
    ENVData& get_env() const { return *env; }
    ENVData& get_input_env(int input) const { return *input_envs[static_cast<std::size_t>(input)]; }
    // Gives each filter a run of three ids: filter 0 has 100 to 102, filter 2 has 106 to 108. An
    // input of 3 or more would land in the next filter's run.
    static int input_envelope_id(int filter, int input)
    {
        return FIRST_INPUT_ENVELOPE_ID + INPUT_COUNT * filter + input;
    }

    const int id;
    IntParameter filter_type;
    Parameter adsr_lfo_mix;
    SmoothedParameter adsr_lfo_mix_smoothed;
    // From here on, five parameters follow one pattern: the modulated value, its smoothed
    // companion and the switch for its modulation.
    ModulatedParameter distortion;
    SmoothedParameter distortion_smoothed;
    BoolParameter modulate_distortion;
    ModulatedParameter cutoff;
    SmoothedParameter cutoff_smoothed;
    BoolParameter modulate_cutoff;
    ModulatedParameter resonance;
    SmoothedParameter resonance_smoothed;
    BoolParameter modulate_resonance;
    ModulatedParameter pan;
    SmoothedParameter pan_smoothed;
    BoolParameter modulate_pan;
    ModulatedParameter output;
    SmoothedParameter output_smoothed;
    BoolParameter modulate_output;
    ParameterArray<Parameter> input_sustain;
    ParameterArray<BoolParameter> input_hold;

private:
    std::unique_ptr<ENVData> env;
    std::vector<std::unique_ptr<ENVData>> input_envs;
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
