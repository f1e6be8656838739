/*
 * Supplies the texts, units, ranges and live button amounts for the dials of one filter: its
 * oscillator inputs, its settings, the envelope and LFO mix and the LFO speed. The constructors of
 * the concrete configs look up parameters in the synth data by index and keep pointers to them, so
 * getters read current values and the synth data must outlive the configs. The filter settings
 * share one base and hand it their parameters and texts. Where a value text depends on a state,
 * the unit getter tests the same state, so the two have to be changed together.
 */
#include "configs/FilterConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
constexpr int FIRST_FILTER = 0;
}  // namespace

InputSlConfig::InputSlConfig(VelkoraSynthData& synth_data, int filter_index, int input_index)
    : filter(filter_index)
    , input(input_index)
    , sustain(&synth_data.get_flt(filter_index).input_sustain[input_index])
    , hold(&synth_data.get_flt(filter_index).input_hold[input_index])
    , envelope(&synth_data.get_flt(filter_index).get_input_env(input_index))
{
}

// The first filter stops at 0: negative levels exist to pick the raw oscillator over the previous
// filter, and it has no previous filter to choose against.
float InputSlConfig::get_range_minimum() const
{
    return filter == FIRST_FILTER ? 0.0f : OWN_MINIMUM;
}

// Reads what was last stored in the level's runtime info, so the button can follow the running
// modulation. The hold switch is not consulted here.
float InputSlConfig::get_top_button_amount() const
{
    return sustain->get_runtime_info().last_modulation_output;
}

// Inputs count from 0 but are shown from 1, so input 0 reads "OSC 1".
juce::String InputSlConfig::get_front_name() const
{
    return "OSC " + juce::String(input + 1);
}

juce::String InputSlConfig::get_value_text() const
{
    return config_texts::percent(sustain->get_value());
}

// This filter's zero-based index equals the one-based number of the filter before it, so F needs
// no + 1 while O does. For filter 2 and input 0, a level of 0.3 gives "F2" and -0.3 gives "O1";
// exactly 0 still gives "F2".
juce::String InputSlConfig::get_unit_text() const
{
    // From 0 up the later filters read the previous filter's output.
    if (filter != FIRST_FILTER && sustain->get_value() >= 0.0f)
        return "F" + juce::String(filter);
    return "O" + juce::String(input + 1);
}

juce::String InputSlConfig::get_front_tooltip() const
{
    if (filter == FIRST_FILTER)
        return "Define the OSC input gain into this filter.";
    return "Define the OSC input gain into this filter. From 0 up it takes this oscillator's lane of filter "
           + juce::String(filter) + ", below 0 the oscillator itself.";
}

juce::String InputSlConfig::get_top_button_tooltip() const
{
    return "Turns modulation by an envelope for this input on or off. Click the popup button to edit the envelope.";
}

FilterModulationSlConfig::FilterModulationSlConfig(Parameter& front_parameter, Parameter& modulate_switch,
                                                   const juce::String& front_name, const juce::String& front_tooltip)
    : front(&front_parameter)
    , modulate(&modulate_switch)
    , name(front_name)
    , tooltip(front_tooltip)
{
}

juce::String FilterModulationSlConfig::get_top_button_tooltip() const
{
    return "Turns modulation of this value by the filter's envelope and LFO mix on or off.";
}

juce::String FilterModulationSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between '" + name + "' (front) and 'MODULATION' (back) dial.";
}

juce::String FilterModulationSlConfig::get_back_tooltip() const
{
    return "Define how far the envelope and LFO mix moves this value, in percent.";
}

GForceSlConfig::GForceSlConfig(VelkoraSynthData& synth_data, int filter)
    : FilterModulationSlConfig(synth_data.get_flt(filter).distortion, synth_data.get_flt(filter).modulate_distortion,
                               "DIST", "Define the filter distortion power.")
{
}

FCutoffSLConfig::FCutoffSLConfig(VelkoraSynthData& synth_data, int filter)
    : FilterModulationSlConfig(synth_data.get_flt(filter).cutoff, synth_data.get_flt(filter).modulate_cutoff, "CUTOFF",
                               "Define the filter cutoff frequency.")
{
}

// The back dial stands for the modulation amount of the same parameter, so that is read from front
// too. The front value has to pass through cutoff_hz before it is rounded, since the unit next to
// it is Hz.
juce::String FCutoffSLConfig::get_value_text() const
{
    if (is_back_shown())
        return config_texts::percent(front->get_modulation_amount());
    return display_rounded(config_texts::cutoff_hz(front->get_value()));
}

juce::String FCutoffSLConfig::get_unit_text() const
{
    return is_back_shown() ? "%" : "Hz";
}

FResonanceSLConfig::FResonanceSLConfig(VelkoraSynthData& synth_data, int filter)
    : FilterModulationSlConfig(synth_data.get_flt(filter).resonance, synth_data.get_flt(filter).modulate_resonance,
                               "RESO",
                               "Define the filter resonance (boost frequencys at the edge of the cutoff frequency).")
{
}

FPanSlConfig::FPanSlConfig(VelkoraSynthData& synth_data, int filter)
    : FilterModulationSlConfig(synth_data.get_flt(filter).pan, synth_data.get_flt(filter).modulate_pan, "PAN",
                               "Define the filter panorama (left and right).")
{
}

FVolumeSlConfig::FVolumeSlConfig(VelkoraSynthData& synth_data, int filter)
    : FilterModulationSlConfig(synth_data.get_flt(filter).output, synth_data.get_flt(filter).modulate_output, "VOL",
                               "Define the filter output volume.")
{
}

// One index picks both the filter and the LFO, so a filter is always paired with the LFO of the
// same number.
EnvLfoSlConfig::EnvLfoSlConfig(VelkoraSynthData& synth_data, int filter)
    : mix(&synth_data.get_flt(filter).adsr_lfo_mix)
    , lfo(&synth_data.get_lfo(filter))
{
}

juce::String EnvLfoSlConfig::get_front_tooltip() const
{
    return "Define the mix of filter envelope & LFO which will be used as modulation source for this filter "
           "(left: envelope, right: LFO).";
}

LFOSlConfig::LFOSlConfig(VelkoraSynthData& synth, int lfo_index)
    : synth_data(synth)
    , speed(&synth.get_lfo(lfo_index).speed)
    , lfo(&synth.get_lfo(lfo_index))
{
}

// The speed is used as a whole-number step. Steps that have a note division show it; the others
// show a frequency, which depends on the tempo and is therefore worked out again on each call.
juce::String LFOSlConfig::get_value_text() const
{
    const int index = speed->get_value_as_int();
    if (config_texts::has_lfo_speed_division(index))
        return config_texts::lfo_speed_division(index);
    return config_texts::lfo_speed_frequency(index, config_texts::current_tempo(synth_data));
}

// Has to ask the same question as get_value_text, or a note division would be followed by "hz".
juce::String LFOSlConfig::get_unit_text() const
{
    return config_texts::has_lfo_speed_division(speed->get_value_as_int()) ? "th" : "hz";
}

juce::String LFOSlConfig::get_front_tooltip() const
{
    return "Define the LFO speed. One cycle lasts the shown note length, in time with the tempo.";
}
}  // namespace velkora
