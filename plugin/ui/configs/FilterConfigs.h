/*
 * Declares what the dials of one filter show and control, as overrides of the getters in
 * ModulationSliderConfigBase. The configs hold no values of their own, only pointers into the
 * synth data that the parameter getters hand out. The five filter settings differ in the
 * parameters and texts they pass to a shared base, and cutoff also in how its value is written.
 * The input, mix and LFO speed configs tell whether a given envelope or LFO belongs to them by
 * comparing addresses.
 */
#pragma once

#include "ModulationSliderConfigBase.h"

namespace velkora
{
// Forward declarations are enough here, because the header only stores, compares and passes
// pointers and references to these classes.
class ENVData;
class LFOData;
class VelkoraSynthData;

// The level of one oscillator lane into a filter; the top button lets the
// lane's envelope drive it. Filters 1 and 2 take the previous filter's lane
// for levels from 0 up and the raw oscillator below 0.
class InputSlConfig : public ModulationSliderConfigBase
{
public:
    InputSlConfig(VelkoraSynthData& synth_data, int filter, int input);

    // Compares identity, not content: another envelope with equal settings does not match.
    bool uses_envelope_data(const ENVData* data) const override { return data == envelope; }
    bool is_transparent() const override { return true; }
    Parameter* get_front_parameter() const override { return sustain; }
    float get_range_minimum() const override;
    int get_top_button_mode() const override { return TOP_BUTTON_AMOUNT; }
    Parameter* get_top_button_parameter() const override { return hold; }
    juce::String get_top_button_text() const override { return "ENV"; }
    float get_top_button_amount() const override;
    juce::String get_front_name() const override;
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;

private:
    const int filter;
    const int input;
    Parameter* sustain;
    Parameter* hold;
    const ENVData* envelope;
};

// A filter setting with its modulation amount behind and the switch that lets
// the filter's envelope and LFO mix modulate it on top.
class FilterModulationSlConfig : public ModulationSliderConfigBase
{
public:
    Parameter* get_front_parameter() const override { return front; }
    // Deliberately the same parameter as the front. The front side stands for its value, the back
    // side for its modulation amount.
    Parameter* get_back_parameter() const override { return front; }
    int get_top_button_mode() const override { return TOP_BUTTON_AMOUNT; }
    Parameter* get_top_button_parameter() const override { return modulate; }
    juce::String get_top_button_text() const override { return "MOD-X"; }
    juce::String get_front_name() const override { return name; }
    juce::String get_back_name() const override { return "MOD %"; }
    juce::String get_front_tooltip() const override { return tooltip; }
    juce::String get_top_button_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

protected:
    // Protected, so that only subclasses, which supply the parameters and texts, can be created.
    FilterModulationSlConfig(Parameter& front, Parameter& modulate, const juce::String& name,
                             const juce::String& tooltip);

    // Visible to subclasses because FCutoffSLConfig reads the value and the modulation amount for
    // its own text.
    Parameter* const front;

private:
    Parameter* const modulate;
    const juce::String name;
    const juce::String tooltip;
};

// The distortion dial, which adds nothing to the shared base beyond its parameters and texts.
class GForceSlConfig : public FilterModulationSlConfig
{
public:
    GForceSlConfig(VelkoraSynthData& synth_data, int filter);
};

// Overrides the value text because the cutoff is shown in Hz in front and in percent behind.
class FCutoffSLConfig : public FilterModulationSlConfig
{
public:
    FCutoffSLConfig(VelkoraSynthData& synth_data, int filter);

    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
};

// The resonance dial; how its value is displayed is left to the base classes.
class FResonanceSLConfig : public FilterModulationSlConfig
{
public:
    FResonanceSLConfig(VelkoraSynthData& synth_data, int filter);
};

// The pan dial, again with the base's value display.
class FPanSlConfig : public FilterModulationSlConfig
{
public:
    FPanSlConfig(VelkoraSynthData& synth_data, int filter);
};

// The volume dial. The parameter behind it is the filter's output level.
class FVolumeSlConfig : public FilterModulationSlConfig
{
public:
    FVolumeSlConfig(VelkoraSynthData& synth_data, int filter);
};

// The blend between the filter's envelope and its LFO as modulation source.
class EnvLfoSlConfig : public ModulationSliderConfigBase
{
public:
    EnvLfoSlConfig(VelkoraSynthData& synth_data, int filter);

    // Matches the one LFO that has the same index as the filter.
    bool uses_lfo_data(const LFOData* data) const override { return data == lfo; }
    bool is_transparent() const override { return true; }
    Parameter* get_front_parameter() const override { return mix; }
    juce::String get_front_tooltip() const override;

private:
    Parameter* mix;
    const LFOData* lfo;
};

// The speed of one LFO, shown as a note division where the speed step has one and as a frequency
// otherwise.
class LFOSlConfig : public ModulationSliderConfigBase
{
public:
    LFOSlConfig(VelkoraSynthData& synth_data, int lfo);

    bool uses_lfo_data(const LFOData* data) const override { return data == lfo; }
    bool is_transparent() const override { return true; }
    Parameter* get_front_parameter() const override { return speed; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;

private:
    // Kept next to the two pointers for the tempo, which get_value_text needs whenever it shows a
    // frequency.
    VelkoraSynthData& synth_data;
    Parameter* speed;
    const LFOData* lfo;
};
}  // namespace velkora
