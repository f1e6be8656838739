#pragma once

#include "ModulationSliderConfigBase.h"

namespace velkora
{
class LFOData;
class VelkoraSynthData;

// A morph group's position between its left and right program; the top button
// lets the group's morph oscillator move it.
class MorphSLConfig : public ModulationSliderConfigBase
{
public:
    MorphSLConfig(VelkoraSynthData& synth_data, int group);

    // Any of the four: one popup edits them all.
    bool uses_lfo_data(const LFOData* data) const override;
    bool is_transparent() const override { return true; }
    int get_colour_theme() const override { return SectionThemes::SECTION_MORPH; }
    Parameter* get_front_parameter() const override { return state; }
    int get_top_button_mode() const override { return TOP_BUTTON_AMOUNT; }
    Parameter* get_top_button_parameter() const override { return is_modulated; }
    juce::String get_top_button_text() const override { return "MFO"; }
    // With the animation on the button glows with the oscillator's output.
    float get_top_button_amount() const override;
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    // The share of the nearer side.
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;

private:
    bool is_left() const;

    VelkoraSynthData& synth_data;
    Parameter* state;
    Parameter* is_modulated;
};
}  // namespace velkora
