/*
 * Builds the EQ's per-band parameters and its mix, then one envelope for each band. The parameters
 * go into the ordered list; the envelopes are kept apart and carry their own lists. Manager and
 * notifyer are passed on to the velocity array, the smoothed mix and the envelopes.
 */
#include "data/EQData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "EQ";
}  // namespace

EQData::EQData(SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(SINGLE_GROUP_ID)
    , velocity(
          BAND_COUNT,
          [](int band)
          {
              // The persistent name says velocity while the short name says band_power; both
              // belong to this one parameter.
              return std::make_unique<Parameter>(0.0f, 1.0f, 0.5f, 1000,
                                                 persistent_name(PREFIX, SINGLE_GROUP_ID, "velocity", band),
                                                 element_short_name(PREFIX, "band_power", band));
          },
          manager, notifyer)
    , hold(BAND_COUNT,
           [](int band)
           {
               // Made as a local first so that its info can be changed before the array takes it
               // over.
               auto band_hold =
                   std::make_unique<BoolParameter>(true, persistent_name(PREFIX, SINGLE_GROUP_ID, "hold", band),
                                                   element_short_name(PREFIX, "env_ON", band));
               // Controllers get this switch reversed: feedback 0 when on.
               band_hold->get_info().is_inverted = true;
               return band_hold;
           })
    , mix(0.0f, 1.0f, 1.0f, 1000, persistent_name(PREFIX, SINGLE_GROUP_ID, "mix"), single_short_name(PREFIX, "mix"))
    , mix_smoothed(manager, &mix, notifyer)
{
    // Seven velocities, seven holds and the mix make 15 entries: hold[0] is at index 7 and mix at
    // 14.
    for (int band = 0; band < BAND_COUNT; ++band)
        parameters.push_back(&velocity[band]);
    for (int band = 0; band < BAND_COUNT; ++band)
        parameters.push_back(&hold[band]);
    parameters.push_back(&mix);

    // Bands 0 to 6 get the envelope ids 200 to 206.
    for (int band = 0; band < BAND_COUNT; ++band)
        band_envs.push_back(std::make_unique<ENVData>(FIRST_BAND_ENVELOPE_ID + band, manager, notifyer));
}
}  // namespace velkora
