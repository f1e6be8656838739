/*
 * Builds one envelope's parameters for whichever id it is given, so that filters, filter inputs
 * and EQ bands can share the class. The id goes into the names, which keeps the envelopes apart.
 * Sustain, shape and velosivity also get a smoothed companion; the time-like parameters do not.
 */
#include "data/ENVData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "ENV";

juce::String name_of(int id, const char* name)
{
    return persistent_name(PREFIX, id, name);
}

juce::String short_name_of(int id, const char* label)
{
    return indexed_short_name(PREFIX, id, label);
}
}  // namespace

// In the initialisers, id is the member, not the argument. It is declared first and so is set
// before the names below read it. Retrigger is the one parameter whose range starts above zero.
ENVData::ENVData(int envelope_id, SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(envelope_id)
    , attack(0.0f, 1.0f, 0.05f, 10000, name_of(id, "attack"), short_name_of(id, "attack"))
    , decay(0.0f, 1.0f, 0.02f, 10000, name_of(id, "decay"), short_name_of(id, "decay"))
    , sustain(0.0f, 1.0f, 0.9f, 1000, name_of(id, "sustain"), short_name_of(id, "sustain"))
    , sustain_smoothed(manager, &sustain, notifyer)
    , retrigger(0.004f, 1.0f, 1.0f, 10000, name_of(id, "retrigger"), short_name_of(id, "retrigger"))
    , release(0.0f, 1.0f, 0.2f, 10000, name_of(id, "release"), short_name_of(id, "release"))
    , shape(-1.0f, 1.0f, 0.0f, 2000, name_of(id, "shape"), short_name_of(id, "shape"))
    , shape_smoothed(manager, &shape, notifyer)
    // One display name for every envelope's velocity sensitivity.
    , velosivity(0.0f, 1.0f, 0.2f, 1000, name_of(id, "velosivity"), single_short_name(PREFIX, "velosivity"))
    , velosivity_smoothed(manager, &velosivity, notifyer)
    , parameters{&attack, &decay, &sustain, &retrigger, &release, &shape, &velosivity}
{
}

// Manager and notifyer stay null here, as the constructor defaults them. C++ guards the
// construction of the static against concurrent first calls, but not later use of the object.
ENVData& ENVData::get_shared()
{
    static ENVData shared(SHARED_POPUP_ID);
    return shared;
}
}  // namespace velkora
