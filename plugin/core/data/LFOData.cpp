/*
 * Builds a low-frequency oscillator's three parameters under a prefix chosen by the caller, as two
 * families with overlapping ids use this class.
 */
#include "data/LFOData.h"

#include "data/ParameterNames.h"

namespace velkora
{
// The prefix keeps LFO 0 and MFO 0 apart. Speed takes whole numbers and has no smoothed companion.
LFOData::LFOData(const juce::String& prefix, int lfo_id, SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(lfo_id)
    , speed(0, 16, 4, persistent_name(prefix, id, "speed"), indexed_short_name(prefix, id, "speed"))
    , wave(0.0f, 1.0f, 0.0f, 1000, persistent_name(prefix, id, "wave"), indexed_short_name(prefix, id, "wave"))
    , wave_smoothed(manager, &wave, notifyer)
    , phase(0.0f, 1.0f, 0.0f, 1000, persistent_name(prefix, id, "phase"), indexed_short_name(prefix, id, "phase"))
    , phase_smoothed(manager, &phase, notifyer)
    , parameters{&speed, &wave, &phase}
{
}

LFOData& LFOData::get_shared()
{
    static LFOData shared(SHARED_POPUP_PREFIX, SHARED_POPUP_ID);
    return shared;
}
}  // namespace velkora
