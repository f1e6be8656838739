/*
 * Builds the oscillators' shared frequency modulation parameters. Their persistent names are
 * formed with the oscillator prefix and id 0, while most short names use a group of their own.
 */
#include "data/FMData.h"

#include "data/OSCData.h"
#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr int FM_ID = 0;
constexpr const char* SHORT_GROUP = "FM";

// These names share a prefix and id with oscillator 0, so a label added here must differ from
// those used there.
juce::String name_of(const char* name)
{
    return persistent_name(OSCData::PREFIX, FM_ID, name);
}
}  // namespace

// Sync is a switch and the only parameter here without a smoothed companion. The list keeps the
// declaration order and leaves the companions out.
FMData::FMData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(FM_ID)
    , fm_multi(0.0f, 1.0f, 0.0f, 1000, name_of("fm_multi"), single_short_name(SHORT_GROUP, "tune"))
    , fm_multi_smoothed(manager, &fm_multi, notifyer)
    , sync(true, name_of("sync"), single_short_name(SHORT_GROUP, "sync"))
    , fm_swing(0.0f, 1.0f, 0.0f, 5000, name_of("fm_swing"), single_short_name(SHORT_GROUP, "swing"))
    , fm_swing_smoothed(manager, &fm_swing, notifyer)
    , fm_phase(0.0f, 1.0f, 0.0f, 1000, name_of("fm_phase"), single_short_name(SHORT_GROUP, "phase"))
    , fm_phase_smoothed(manager, &fm_phase, notifyer)
    // Shown as oscillator 1's phase: it shifts the phase of the note-following oscillator.
    , master_shift(0.0f, 1.0f, 0.0f, 1000, name_of("master_shift"), indexed_short_name(OSCData::PREFIX, FM_ID, "phase"),
                   0.0f)
    , master_shift_smoothed(manager, &master_shift, notifyer)
    , parameters{&fm_multi, &sync, &fm_swing, &fm_phase, &master_shift}
{
}
}  // namespace velkora
