/*
 * Sets the ranges, defaults and names of the reverb's parameters and pairs each with a smoother.
 */
#include "data/VERBData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "VERB";
// Display names use this group while stored names use VERB: room is VERB_2_room in a file and
// FX__r_room on display.
constexpr const char* SHORT_GROUP = "FX";

juce::String name_of(const char* name)
{
    return persistent_name(PREFIX, SINGLE_GROUP_ID, name);
}
}  // namespace

// Each smoother takes the address of its parameter, so the class must declare the parameter first.
VERBData::VERBData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(SINGLE_GROUP_ID)
    , room(0.0f, 1.0f, 0.333f, 1000, name_of("room"), single_short_name(SHORT_GROUP, "r_room"))
    , room_smoothed(manager, &room, notifyer)
    , dry_wet(0.0f, 1.0f, 0.75f, 1000, name_of("dry-wet"), single_short_name(SHORT_GROUP, "r_dry-wet"))
    , dry_wet_smoothed(manager, &dry_wet, notifyer)
    , width(0.0f, 1.0f, 0.3f, 1000, name_of("width"), single_short_name(SHORT_GROUP, "r_width"))
    , width_smoothed(manager, &width, notifyer)
    , pan(-1.0f, 1.0f, 0.0f, 2000, name_of("pan"), single_short_name(SHORT_GROUP, "reverb_pan"), 0.0f)
    , pan_smoothed(manager, &pan, notifyer)
    , parameters{&room, &dry_wet, &width, &pan}
{
}
}  // namespace velkora
