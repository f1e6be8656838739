#pragma once

#include "ModulationSliderConfigBase.h"

#include "data/ENVData.h"

namespace velkora
{
class VelkoraSynthData;

// One setting of a filter's envelope or of the amp envelope, drawn in the
// colours of the section it sits in.
class EnvelopeSlConfig : public ModulationSliderConfigBase
{
public:
    int get_colour_theme() const override;

protected:
    // Filter f's envelope, or with no filter the amp envelope.
    explicit EnvelopeSlConfig(VelkoraSynthData& synth_data, int filter = AMP);

    bool is_amp() const { return amp; }
    // "amp" or "filter", as the tooltips name the envelope.
    juce::String envelope_word() const;

    static constexpr int AMP = -1;
    ENVData& envelope;

private:
    const bool amp;
};

// An envelope time on the exponential 1 to 5000 ms scale, shown and typed in ms.
class EnvelopeTimeSlConfig : public EnvelopeSlConfig
{
public:
    bool is_linear() const override { return true; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    float value_from_text(float milliseconds) const override;

protected:
    EnvelopeTimeSlConfig(VelkoraSynthData& synth_data, int filter, Parameter ENVData::*member);

    // Where the time means "no segment" its text says so.
    virtual bool is_off() const { return false; }
    Parameter* const time;
};

class FAttackSlConfig : public EnvelopeTimeSlConfig
{
public:
    FAttackSlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FAttackSlConfig(VelkoraSynthData& synth_data);

    Parameter* get_front_parameter() const override { return time; }
    juce::String get_front_name() const override { return "ATT"; }
    juce::String get_front_tooltip() const override;
};

class FDecaySlConfig : public EnvelopeTimeSlConfig
{
public:
    FDecaySlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FDecaySlConfig(VelkoraSynthData& synth_data);

    Parameter* get_front_parameter() const override { return time; }
    juce::String get_front_name() const override { return "DEC"; }
    juce::String get_front_tooltip() const override;

protected:
    bool is_off() const override;
};

class FSustainSlConfig : public EnvelopeSlConfig
{
public:
    FSustainSlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FSustainSlConfig(VelkoraSynthData& synth_data);

    bool is_linear() const override { return true; }
    Parameter* get_front_parameter() const override { return level; }
    float get_range_minimum() const override { return 0.0f; }
    juce::String get_front_name() const override { return "SUS"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override { return "%"; }
    float value_from_text(float percent) const override;
    juce::String get_front_tooltip() const override;

private:
    Parameter* level;
};

class FSustainTimeSlConfig : public EnvelopeTimeSlConfig
{
public:
    FSustainTimeSlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FSustainTimeSlConfig(VelkoraSynthData& synth_data);

    Parameter* get_front_parameter() const override { return time; }
    juce::String get_front_name() const override { return "RETRIG"; }
    juce::String get_front_tooltip() const override;

protected:
    // At its maximum the sustain holds until the key is released.
    bool is_off() const override;
};

class FReleaseSlConfig : public EnvelopeTimeSlConfig
{
public:
    FReleaseSlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FReleaseSlConfig(VelkoraSynthData& synth_data);

    Parameter* get_front_parameter() const override { return time; }
    juce::String get_front_name() const override { return "REL"; }
    juce::String get_front_tooltip() const override;
};

// The segments' curve in front, the velocity sensitivity behind.
class FShapeSlConfig : public EnvelopeSlConfig
{
public:
    FShapeSlConfig(VelkoraSynthData& synth_data, int filter);
    explicit FShapeSlConfig(VelkoraSynthData& synth_data);

    Parameter* get_front_parameter() const override { return slope; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return velosivity; }
    juce::String get_front_name() const override { return "SLOPE"; }
    juce::String get_back_name() const override { return "SIVITY"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_front_tooltip() const override;
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override;

private:
    Parameter* slope;
    Parameter* velosivity;
};
}  // namespace velkora
