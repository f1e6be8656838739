/*
 * Builds one filter stage: its own parameters, a level and a hold switch for each oscillator
 * input, and the envelopes that belong to it. The filter's id decides the names, the range of the
 * input levels and the ids of the input envelopes. The parameters are listed first, then the
 * envelopes are created in the constructor body, outside that list.
 */
#include "data/FLTData.h"

#include "data/ParameterNames.h"

namespace velkora
{
namespace
{
// Persistent names start from this prefix and short names from the shorter one below, so the two
// cannot be built with the same helper.
constexpr const char* PREFIX = "FLT";
constexpr const char* SHORT_GROUP = "F";
// Filter 0 takes the oscillators in only; the later stages may also subtract them.
constexpr int FIRST_FILTER = 0;

juce::String name_of(int id, const char* name)
{
    return persistent_name(PREFIX, id, name);
}

juce::String short_name_of(int id, const char* label)
{
    return indexed_short_name(SHORT_GROUP, id, label);
}
}  // namespace

// The order of the initialisers follows the declarations: id comes first because the names read
// it, and each smoothed companion comes after the parameter whose address it takes. The array
// lambdas capture the filter id by value and so do not depend on this object.
FLTData::FLTData(int filter_id, SmoothManager* manager, RuntimeNotifyer* notifyer)
    : id(filter_id)
    , filter_type(1, 7, 1, name_of(id, "filter_type"), short_name_of(id, "type"))
    , adsr_lfo_mix(-1.0f, 1.0f, -0.9f, 2000, name_of(id, "adsr_lfo_mix"), short_name_of(id, "mod_mix"))
    , adsr_lfo_mix_smoothed(manager, &adsr_lfo_mix, notifyer)
    , distortion(0.0f, 1.0f, 0.0f, 1000, name_of(id, "distortion"), short_name_of(id, "destroy"), 0.6f)
    , distortion_smoothed(manager, &distortion, notifyer)
    , modulate_distortion(false, name_of(id, "modulate_distortion"), short_name_of(id, "mod_destroy_ON"))
    , cutoff(0.0f, 1.0f, 0.2f, 21965, name_of(id, "cutoff"), short_name_of(id, "cutoff"), 0.7f)
    , cutoff_smoothed(manager, &cutoff, notifyer)
    , modulate_cutoff(false, name_of(id, "modulate_cutoff"), short_name_of(id, "mod_cutoff_ON"))
    , resonance(0.0f, 1.0f, 0.3f, 1000, name_of(id, "resonance"), short_name_of(id, "resonance"), 0.2f)
    , resonance_smoothed(manager, &resonance, notifyer)
    , modulate_resonance(false, name_of(id, "modulate_resonance"), short_name_of(id, "mod_resonance_ON"))
    , pan(-1.0f, 1.0f, 0.0f, 2000, name_of(id, "pan"), short_name_of(id, "pan"), 0.0f)
    , pan_smoothed(manager, &pan, notifyer)
    , modulate_pan(false, name_of(id, "modulate_pan"), short_name_of(id, "mod_pan_ON"))
    , output(0.0f, 1.0f, 0.75f, 1000, name_of(id, "output"), short_name_of(id, "volume"), 0.6f)
    , output_smoothed(manager, &output, notifyer)
    , modulate_output(false, name_of(id, "modulate_output"), short_name_of(id, "mod_volume_ON"))
    , input_sustain(
          INPUT_COUNT,
          [id = filter_id](int input)
          {
              // Filter 0 gets the range 0 to 1 with 1000, the others -1 to 1 with 2000, which is
              // 1000 per unit of range in both cases. The default is 0 either way.
              const bool bipolar = id != FIRST_FILTER;
              return std::make_unique<Parameter>(bipolar ? -1.0f : 0.0f, 1.0f, 0.0f, bipolar ? 2000 : 1000,
                                                 persistent_name(PREFIX, id, "input_sustain", input),
                                                 indexed_element_short_name(SHORT_GROUP, id, "osc_input", input));
          },
          manager, notifyer)
    , input_hold(INPUT_COUNT,
                 [id = filter_id](int input)
                 {
                     auto hold = std::make_unique<BoolParameter>(
                         true, persistent_name(PREFIX, id, "input_hold", input),
                         indexed_element_short_name(SHORT_GROUP, id, "env_ON", input));
                     // Controllers get this switch reversed: feedback 0 when on.
                     hold->get_info().is_inverted = true;
                     return hold;
                 })
{
    // Twelve single parameters, then the three input levels from index 12 and the three hold
    // switches from 15, 18 in all. The smoothed companions are left out.
    parameters = {&filter_type, &adsr_lfo_mix, &distortion, &modulate_distortion, &cutoff, &modulate_cutoff,
                  &resonance, &modulate_resonance, &pan, &modulate_pan, &output, &modulate_output};
    for (int input = 0; input < INPUT_COUNT; ++input)
        parameters.push_back(&input_sustain[input]);
    for (int input = 0; input < INPUT_COUNT; ++input)
        parameters.push_back(&input_hold[input]);

    // The filter's own envelope takes the filter's id unchanged, while the input envelopes are
    // numbered from 100 so that they do not meet it. Input 2 of filter 1 gets 100 + 3 * 1 + 2 =
    // 105.
    env = std::make_unique<ENVData>(id, manager, notifyer);
    for (int input = 0; input < INPUT_COUNT; ++input)
        input_envs.push_back(std::make_unique<ENVData>(input_envelope_id(id, input), manager, notifyer));
}
}  // namespace velkora
