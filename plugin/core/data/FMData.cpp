#include "FMData.h"

#include "OSCData.h"
#include "ParameterNames.h"

namespace velkora
{
namespace
{
constexpr int fm_id = 0;
constexpr const char* short_group = "FM";

juce::String name_of(const char* name)
{
    return persistent_name(OSCData::PREFIX, fm_id, name);
}
}  // namespace

FMData::FMData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(fm_id)
    , fm_multi(0.0f, 1.0f, 0.0f, 1000, name_of("fm_multi"), single_short_name(short_group, "tune"))
    , fm_multi_smoothed(manager, &fm_multi, notifyer)
    , sync(true, name_of("sync"), single_short_name(short_group, "sync"))
    , fm_swing(0.0f, 1.0f, 0.0f, 5000, name_of("fm_swing"), single_short_name(short_group, "swing"))
    , fm_swing_smoothed(manager, &fm_swing, notifyer)
    , fm_phase(0.0f, 1.0f, 0.0f, 1000, name_of("fm_phase"), single_short_name(short_group, "phase"))
    , fm_phase_smoothed(manager, &fm_phase, notifyer)
    // Shown as oscillator 1's phase: it shifts the phase of the note-following oscillator.
    , master_shift(0.0f, 1.0f, 0.0f, 1000, name_of("master_shift"), indexed_short_name(OSCData::PREFIX, fm_id, "phase"),
                   0.0f)
    , master_shift_smoothed(manager, &master_shift, notifyer)
    , parameters{&fm_multi, &sync, &fm_swing, &fm_phase, &master_shift}
{
}
}  // namespace velkora
