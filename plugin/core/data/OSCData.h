#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// One of the three oscillators. Oscillator 0 follows the played note: its sync
// is the key sync and its octave is neither stored nor processed.
class OSCData
{
public:
    static constexpr const char* PREFIX = "OSC";
    static constexpr int NOTE_FOLLOWING_ID = 0;

    OSCData(int id, SmoothManager* manager, RuntimeNotifyer* notifyer);

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }
    bool follows_note() const { return id == NOTE_FOLLOWING_ID; }

    const int id;
    BoolParameter sync;
    Parameter wave;
    SmoothedParameter wave_smoothed;
    Parameter fm_power;
    SmoothedParameter fm_power_smoothed;
    ModulatedParameter octave;
    SmoothedParameter octave_smoothed;
    BoolParameter is_lfo_mod;

private:
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
