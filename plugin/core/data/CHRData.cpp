/*
 * Builds the chorus's two parameters, each followed by a smoothed companion that is given its
 * address. The persistent names use one prefix, while the short names are filed under the effects
 * group.
 */
#include "data/CHRData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "CHR";
constexpr const char* SHORT_GROUP = "FX";

juce::String name_of(const char* name)
{
    return persistent_name(PREFIX, SINGLE_GROUP_ID, name);
}
}  // namespace

// The manager and notifyer are only passed on to the smoothed companions, not to the parameters
// themselves.
CHRData::CHRData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(SINGLE_GROUP_ID)
    , modulation(0.0f, 1.0f, 0.333f, 1000, name_of("modulation"), single_short_name(SHORT_GROUP, "chorus-amount"))
    , modulation_smoothed(manager, &modulation, notifyer)
    , pan(-1.0f, 1.0f, 0.0f, 2000, name_of("pan"), single_short_name(SHORT_GROUP, "chorus_pan"), 0.0f)
    , pan_smoothed(manager, &pan, notifyer)
    , parameters{&modulation, &pan}
{
}
}  // namespace velkora
