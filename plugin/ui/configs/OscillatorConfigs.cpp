/*
 * Supplies the texts, units and button amounts for the oscillator and FM dials. Each constructor
 * stores pointers to the parameters it needs, and the getters read them on every call, so the
 * synth data must outlive the configs. Dials with a back side branch on is_back_shown in the value
 * text and again in the unit text, and both must agree. Two kinds of back side occur: a second
 * parameter, as for wave form and FM tune, or the modulation amount of the front parameter, as for
 * phase and tune.
 */
#include "configs/OscillatorConfigs.h"

#include "configs/ConfigTexts.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
constexpr int TUNE_DECIMALS = 2;
// The FM oscillator runs at 2.01 to 8.01 times the frequency of oscillator 0;
// the odd hundredth keeps the ratio off exact harmonics.
constexpr float FM_RATIO_RANGE = 6.0f;
// The ratio at a dial value of 0. At a value of 1 the range is added: 6 + 2.01 = 8.01.
constexpr float FM_RATIO_MINIMUM = 2.01f;
constexpr float FM_SWING_RANGE_HZ = 5.0f;
}  // namespace

WAVESlConfig::WAVESlConfig(VelkoraSynthData& synth_data, int oscillator_index)
    : oscillator(oscillator_index)
    , wave(&synth_data.get_osc(oscillator_index).wave)
    , fm_power(&synth_data.get_osc(oscillator_index).fm_power)
    , sync(&synth_data.get_osc(oscillator_index).sync)
{
}

// Marks the back dial as working on a parameter of its own, here fm_power, rather than on the
// modulation amount of the wave.
int WAVESlConfig::get_back_slider_kind() const
{
    return config_texts::BACK_KIND_SECOND_PARAMETER;
}

juce::String WAVESlConfig::get_top_button_text() const
{
    return oscillator == OSCData::NOTE_FOLLOWING_ID ? "K-SNC" : "SYNC";
}

juce::String WAVESlConfig::get_front_name() const
{
    return "WAV-" + juce::String(oscillator + 1);
}

// The back side has no drawn wave to share the knob with, so it falls back to the ordinary text
// mode.
int WAVESlConfig::get_value_display_mode() const
{
    return is_back_shown() ? DISPLAY_TEXT : DISPLAY_TEXT_ALWAYS;
}

// The front writes the stored wave value as it is, only rounded, while the FM mass is turned into
// percent.
juce::String WAVESlConfig::get_value_text() const
{
    return is_back_shown() ? config_texts::percent(fm_power->get_value()) : display_rounded(wave->get_value());
}

juce::String WAVESlConfig::get_unit_text() const
{
    return is_back_shown() ? "%" : "wav";
}

juce::String WAVESlConfig::get_front_tooltip() const
{
    return "Define the wave form of this oscillator. It blends from sine through square and sawtooth to noise.";
}

juce::String WAVESlConfig::get_top_button_tooltip() const
{
    return "OSC 2 & 3: Turns sync to OSC 1 on or off. OSC 1: restarts the wave with every new note (key sync).";
}

juce::String WAVESlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'WAVE FORM' (front) and 'FM MASS' (back) dial.";
}

juce::String WAVESlConfig::get_back_tooltip() const
{
    return "Define the mass of the FM oscillator which will be added to this oscillator.";
}

// The index decides which parameter the dial controls: the FM data's master_shift for the
// note-following oscillator, its own octave for the others. Both branches are cast to Parameter*
// so that the conditional has one type even if the two parameters are of different classes.
OSCSlConfig::OSCSlConfig(VelkoraSynthData& synth_data, int oscillator_index)
    : oscillator(oscillator_index)
    , front(oscillator_index == OSCData::NOTE_FOLLOWING_ID
                ? static_cast<Parameter*>(&synth_data.get_fm().master_shift)
                : static_cast<Parameter*>(&synth_data.get_osc(oscillator_index).octave))
    , is_lfo_mod(&synth_data.get_osc(oscillator_index).is_lfo_mod)
{
}

// Has to stay the same test as the one that chose front in the constructor, or the dial would be
// labelled PHASE while it changes the tune.
bool OSCSlConfig::is_phase() const
{
    return oscillator == OSCData::NOTE_FOLLOWING_ID;
}

float OSCSlConfig::get_top_button_amount() const
{
    return front->get_runtime_info().last_modulation_output;
}

juce::String OSCSlConfig::get_front_name() const
{
    return is_phase() ? "PHASE" : "TUNE";
}

// The front value keeps two fixed decimals instead of going through display_rounded, so 7 reads
// "7.00" and hundredths of a semitone stay visible.
juce::String OSCSlConfig::get_value_text() const
{
    if (is_back_shown())
        return config_texts::percent(front->get_modulation_amount());
    return juce::String(front->get_value(), TUNE_DECIMALS);
}

juce::String OSCSlConfig::get_unit_text() const
{
    return is_back_shown() ? "%" : "#";
}

juce::String OSCSlConfig::get_front_tooltip() const
{
    if (is_phase())
        return "Moves the phase of OSC 1. Together with the sync of OSC 2 & 3 this shifts their waves against it.";
    return "Detune this oscillator in semitones to OSC 1. Up to three octaves down or up.";
}

// Oscillator and LFO share an index, and both are shown from 1: oscillator 1 names LFO 2.
juce::String OSCSlConfig::get_top_button_tooltip() const
{
    return "Turns modulation by LFO " + juce::String(oscillator + 1) + " on or off.";
}

juce::String OSCSlConfig::get_bottom_button_tooltip() const
{
    return is_phase() ? "Switch between 'PHASE' (front) and 'MODULATION' (back) dial."
                      : "Switch between 'TUNE' (front) and 'MODULATION' (back) dial.";
}

juce::String OSCSlConfig::get_back_tooltip() const
{
    return "Define how far the LFO moves this value, in percent of its range.";
}

FMFreqSlConfig::FMFreqSlConfig(VelkoraSynthData& synth_data)
    : fm_multi(&synth_data.get_fm().fm_multi)
    , fm_phase(&synth_data.get_fm().fm_phase)
    , sync(&synth_data.get_fm().sync)
{
}

// The back dial changes fm_phase, a separate parameter, not the modulation amount of fm_multi.
int FMFreqSlConfig::get_back_slider_kind() const
{
    return config_texts::BACK_KIND_SECOND_PARAMETER;
}

// A dial value of 0.5 gives 0.5 * 6 + 2.01 = 5.01. The ratio is computed here for display only, so
// the two constants must match the range the FM oscillator really runs in.
juce::String FMFreqSlConfig::get_value_text() const
{
    if (is_back_shown())
        return config_texts::percent(fm_phase->get_value());
    return display_rounded(fm_multi->get_value() * FM_RATIO_RANGE + FM_RATIO_MINIMUM);
}

juce::String FMFreqSlConfig::get_unit_text() const
{
    return is_back_shown() ? "%" : "x";
}

juce::String FMFreqSlConfig::get_front_tooltip() const
{
    return "Detune the FM oscillator relative, upwards to the tune of OSC 1. The value is the frequency ratio.";
}

juce::String FMFreqSlConfig::get_top_button_tooltip() const
{
    return "Turns sync of the FM oscillator to OSC 1 on or off.";
}

juce::String FMFreqSlConfig::get_bottom_button_tooltip() const
{
    return "Switch between 'FM TUNE' (front) and 'FM SHAPE' (back) dial.";
}

juce::String FMFreqSlConfig::get_back_tooltip() const
{
    return "Define the wave shape of the FM oscillator.";
}

FMAmountSlConfig::FMAmountSlConfig(VelkoraSynthData& synth_data)
    : fm_swing(&synth_data.get_fm().fm_swing)
{
}

// Scales linearly to the shown rate: a value of 0.5 gives 2.5 and a value of 1 gives 5.
juce::String FMAmountSlConfig::get_value_text() const
{
    return display_rounded(fm_swing->get_value() * FM_SWING_RANGE_HZ);
}

juce::String FMAmountSlConfig::get_front_tooltip() const
{
    return "Define the FM SWING amount. The FM frequency then swings up and down at this rate.";
}
}  // namespace velkora
