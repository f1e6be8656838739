/*
 * Builds the arpeggiator's switches, offsets and per-step arrays, and the list through which other
 * code walks them. Each parameter gets a persistent name and a separate short name, both formed
 * under one prefix. The list stores addresses of members, so it is filled in the constructor body,
 * once they all exist.
 */
#include "data/ARPData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "ARP";

juce::String name_of(const char* name)
{
    return persistent_name(PREFIX, SINGLE_GROUP_ID, name);
}

juce::String short_name_of(const char* label)
{
    return single_short_name(PREFIX, label);
}
}  // namespace

// The step, tune and velocity arrays call their lambda with an index to make each element, so the
// index ends up in both names. Velocity alone is handed the manager and the notifyer; the switches
// and whole-number parameters are built without them.
ARPData::ARPData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(SINGLE_GROUP_ID)
    , is_on(true, name_of("is_on"), short_name_of("on"))
    , is_seq(false, name_of("is_seq"), short_name_of("is_seq"))
    , step(STEP_COUNT,
           [](int index)
           {
               return std::make_unique<BoolParameter>(false, persistent_name(PREFIX, SINGLE_GROUP_ID, "step", index),
                                                      element_short_name(PREFIX, "step", index));
           })
    , tune(STEP_COUNT,
           [](int index)
           {
               return std::make_unique<IntParameter>(-48, 48, 0,
                                                     persistent_name(PREFIX, SINGLE_GROUP_ID, "tune", index),
                                                     element_short_name(PREFIX, "tune", index));
           })
    , velocity(
          STEP_COUNT,
          [](int index)
          {
              return std::make_unique<Parameter>(0.0f, 1.0f, 0.85f, 1000,
                                                 persistent_name(PREFIX, SINGLE_GROUP_ID, "velocity", index),
                                                 element_short_name(PREFIX, "velocity", index));
          },
          manager, notifyer)
    , shuffle(0, 15, 0, name_of("shuffle"), short_name_of("shuffle"))
    , connect(false, name_of("connect"), short_name_of("connect"))
    , speed_multi(-15, 15, 0, name_of("speed_multi"), short_name_of("speed_multi"))
    , step_offset(0, 15, 0, name_of("step_offset"), short_name_of("step_offset"))
    , fine_offset(-5, 5, 0, name_of("fine_offset"), short_name_of("fine_offset"))
{
    // The list is grouped by kind, not by step: two switches, 16 steps, 16 tunes, 16 velocities
    // and five single parameters, 55 in all. Thus tune[0] is at index 18 and shuffle at 50.
    parameters = {&is_on, &is_seq};
    for (int index = 0; index < STEP_COUNT; ++index)
        parameters.push_back(&step[index]);
    for (int index = 0; index < STEP_COUNT; ++index)
        parameters.push_back(&tune[index]);
    for (int index = 0; index < STEP_COUNT; ++index)
        parameters.push_back(&velocity[index]);
    parameters.insert(parameters.end(), {&shuffle, &connect, &speed_multi, &step_offset, &fine_offset});
}
}  // namespace velkora
