#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// One low-frequency oscillator: the filter LFOs ("LFO" 0 to 2) and the morph
// modulators ("MFO" 0 to 3) share this layout.
class LFOData
{
public:
    static constexpr const char* LFO_PREFIX = "LFO";
    static constexpr const char* MFO_PREFIX = "MFO";
    static constexpr const char* SHARED_POPUP_PREFIX = "CBFO";
    static constexpr int SHARED_POPUP_ID = 999;

    LFOData(const juce::String& prefix, int id, SmoothManager* manager = nullptr,
            RuntimeNotifyer* notifyer = nullptr);

    // The modulator the editor's popup edits, one for the whole process, built on first use.
    static LFOData& get_shared();

    // In declaration order.
    const std::vector<Parameter*>& get_parameters() const { return parameters; }

    const int id;
    IntParameter speed;
    Parameter wave;
    SmoothedParameter wave_smoothed;
    Parameter phase;
    SmoothedParameter phase_smoothed;

private:
    std::vector<Parameter*> parameters;
};
}  // namespace velkora
