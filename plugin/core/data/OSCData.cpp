/*
 * Builds one oscillator's parameters and hands each continuous one to a smoother of its own.
 */
#include "data/OSCData.h"

#include "data/ParameterNames.h"

#include "parameters/SmoothManager.h"

namespace velkora
{
namespace
{
juce::String name_of(int id, const char* name)
{
    return persistent_name(OSCData::PREFIX, id, name);
}

juce::String short_name_of(int id, const char* label)
{
    return indexed_short_name(OSCData::PREFIX, id, label);
}
}  // namespace

// The id is initialised first because follows_note() reads it while sync's names are chosen:
// key-sync for oscillator 0, sync for the others.
OSCData::OSCData(int oscillator_id, SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(oscillator_id)
    , sync(!follows_note(), name_of(id, follows_note() ? "key-sync" : "sync"),
           short_name_of(id, follows_note() ? "key_sync" : "sync"))
    , wave(0.0f, 3.0f, 0.0f, 3000, name_of(id, "wave"), short_name_of(id, "wave"))
    , wave_smoothed(manager, &wave, notifyer)
    , fm_power(0.0f, 1.0f, 0.0f, 1000, name_of(id, "fm_power"), short_name_of(id, "fm_mass"))
    , fm_power_smoothed(manager, &fm_power, notifyer)
    , octave(-36.0f, 36.0f, 0.0f, 72000, name_of(id, "octave"), short_name_of(id, "tune"), 0.5f)
    , octave_smoothed(manager, &octave, notifyer)
    , is_lfo_mod(false, name_of(id, "is_lfo_mod"), short_name_of(id, "l-mod_ON"))
    , parameters{&sync, &wave, &fm_power, &octave, &is_lfo_mod}
{
    // The octave smoother is built for every oscillator, so oscillator 0 takes it out of the
    // manager afterwards; without a manager there is nothing to undo.
    if (follows_note() && manager != nullptr)
        manager->remove(&octave_smoothed);
}
}  // namespace velkora
