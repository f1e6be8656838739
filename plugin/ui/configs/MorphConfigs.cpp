/*
 * Turns the position of a morph group into a share, a side letter and a button amount, with
 * is_left deciding the side for both the number and the letter.
 */
#include "configs/MorphConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
constexpr float MIDDLE = 0.5f;
}  // namespace

MorphSLConfig::MorphSLConfig(VelkoraSynthData& synth, int group)
    : synth_data(synth)
    , state(&synth.morph_state[group])
    , is_modulated(&synth.is_morph_modulated[group])
{
}

// Compares addresses, so a null pointer matches none of the oscillators.
bool MorphSLConfig::uses_lfo_data(const LFOData* data) const
{
    for (int index = 0; index < VelkoraSynthData::MFO_COUNT; ++index)
        if (data == &synth_data.get_mfo(index))
            return true;
    return false;
}

float MorphSLConfig::get_top_button_amount() const
{
    // Checked first, so a switched-off modulation reports off whatever the animation setting says.
    if (!is_modulated->get_value_as_bool())
        return AMOUNT_OFF;
    if (!synth_data.animate_envs.get_value_as_bool())
        return AMOUNT_ON_STILL;
    return state->get_runtime_info().last_modulation_output;
}

bool MorphSLConfig::is_left() const
{
    return state->get_value() < MIDDLE;
}

// A position of 0.25 becomes 0.75 with "L", and 0.8 stays 0.8 with "R". Exactly 0.5 counts as
// right.
juce::String MorphSLConfig::get_value_text() const
{
    const float position = state->get_value();
    return config_texts::percent(is_left() ? 1.0f - position : position);
}

juce::String MorphSLConfig::get_unit_text() const
{
    return is_left() ? "L" : "R";
}

juce::String MorphSLConfig::get_front_tooltip() const
{
    return "Morph between two programs, one the LEFT side and one on the RIGHT side. The sound "
           "blends from the left program to the right one.";
}

juce::String MorphSLConfig::get_top_button_tooltip() const
{
    return "Turns modulation by MFO (morph oscillator) on or off. The MFO then moves this morph position.";
}
}  // namespace velkora
