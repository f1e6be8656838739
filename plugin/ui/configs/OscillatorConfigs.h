/*
 * Declares what the oscillator and FM dials show and control, as overrides of the getters in
 * ModulationSliderConfigBase. A config is bound to its parameters when it is created and holds
 * pointers into the synth data, never copies of values. The parameter getters hand these pointers
 * out, while the text getters follow whichever side of the dial is shown. The oscillator index,
 * counted from 0, also picks texts, since oscillator 0 plays a different role from the other two.
 */
#pragma once

#include "ModulationSliderConfigBase.h"

namespace velkora
{
// A forward declaration is enough, as the class is only taken by reference here.
class VelkoraSynthData;

// Wave form in front, FM mass behind; the top button is the oscillator's sync
// (the key sync for the note-following oscillator 0).
class WAVESlConfig : public ModulationSliderConfigBase
{
public:
    WAVESlConfig(VelkoraSynthData& synth_data, int oscillator);

    int get_colour_theme() const override { return SectionThemes::SECTION_OSCILLATORS; }
    Parameter* get_front_parameter() const override { return wave; }
    int get_back_slider_kind() const override;
    // A second parameter with its own value, which is why get_back_slider_kind is overridden as
    // well.
    Parameter* get_back_parameter() const override { return fm_power; }
    Parameter* get_top_button_parameter() const override { return sync; }
    juce::String get_top_button_text() const override;
    juce::String get_front_name() const override;
    juce::String get_back_name() const override { return "FM"; }
    // The front knob draws the wave itself, so its text is always shown.
    int get_value_display_mode() const override;
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    const int oscillator;
    Parameter* wave;
    Parameter* fm_power;
    Parameter* sync;
};

// The phase shift of oscillator 0, or the tune of oscillators 1 and 2, with
// its modulation amount behind; the top button switches the LFO modulation.
class OSCSlConfig : public ModulationSliderConfigBase
{
public:
    // The index settles for the life of the object whether this is a phase or a tune dial.
    OSCSlConfig(VelkoraSynthData& synth_data, int oscillator);

    int get_colour_theme() const override { return SectionThemes::SECTION_OSCILLATORS; }
    Parameter* get_front_parameter() const override { return front; }
    // The same parameter as in front, because the back side is about its modulation amount and not
    // about a second value.
    Parameter* get_back_parameter() const override { return front; }
    int get_top_button_mode() const override { return TOP_BUTTON_AMOUNT; }
    Parameter* get_top_button_parameter() const override { return is_lfo_mod; }
    juce::String get_top_button_text() const override { return "MOD-L"; }
    // The modulation depth the engine applied last: the button glows with it.
    float get_top_button_amount() const override;
    juce::String get_front_name() const override;
    juce::String get_back_name() const override { return "MOD %"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    bool is_phase() const;

    // Constant because front was chosen by it; a later change would leave the texts and the
    // parameter out of step.
    const int oscillator;
    // Points to master_shift in the FM data for oscillator 0 and to the oscillator's own octave
    // otherwise.
    Parameter* front;
    // Taken from the oscillator in both cases, even for oscillator 0, whose front parameter lives
    // in the FM data.
    Parameter* is_lfo_mod;
};

// The FM oscillator's frequency ratio in front, its wave shape behind.
class FMFreqSlConfig : public ModulationSliderConfigBase
{
public:
    explicit FMFreqSlConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_FM; }
    Parameter* get_front_parameter() const override { return fm_multi; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return fm_phase; }
    // Uses the options mode, and accordingly no live amount is supplied for this button, unlike in
    // OSCSlConfig.
    int get_top_button_mode() const override { return TOP_BUTTON_OPTIONS; }
    Parameter* get_top_button_parameter() const override { return sync; }
    juce::String get_top_button_text() const override { return "SYNC"; }
    juce::String get_front_name() const override { return "TUNE"; }
    juce::String get_back_name() const override { return "SHAPE"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    // Holds the dial value, not the ratio itself; get_value_text maps it to the ratio.
    Parameter* fm_multi;
    Parameter* fm_phase;
    Parameter* sync;
};

// The rate at which the FM frequency swings. This dial sets up neither a back parameter nor a top
// button, so its texts need no check of the shown side.
class FMAmountSlConfig : public ModulationSliderConfigBase
{
public:
    explicit FMAmountSlConfig(VelkoraSynthData& synth_data);

    int get_colour_theme() const override { return SectionThemes::SECTION_FM; }
    Parameter* get_front_parameter() const override { return fm_swing; }
    juce::String get_front_name() const override { return "SWING"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    // Fixed, because the value text has a single form.
    juce::String get_unit_text() const override { return "hz"; }
    juce::String get_front_tooltip() const override;

private:
    // Holds the dial value; the shown rate is this multiplied by FM_SWING_RANGE_HZ.
    Parameter* fm_swing;
};
}  // namespace velkora
