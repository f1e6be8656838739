#pragma once

#include "ModulationSliderConfigBase.h"

namespace velkora
{
class ENVData;
class VelkoraSynthData;

// One band level of the EQ; the top button lets the band's envelope drive it.
class EQSlConfig : public ModulationSliderConfigBase
{
public:
    EQSlConfig(VelkoraSynthData& synth_data, int band);

    bool uses_envelope_data(const ENVData* data) const override { return data == envelope; }
    bool is_transparent() const override { return true; }
    int get_colour_theme() const override { return SectionThemes::SECTION_FX_EQ_AMP; }
    Parameter* get_front_parameter() const override { return level; }
    int get_top_button_mode() const override { return TOP_BUTTON_AMOUNT; }
    Parameter* get_top_button_parameter() const override { return hold; }
    juce::String get_top_button_text() const override { return "ENV"; }
    float get_top_button_amount() const override;
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override { return "%"; }
    juce::String get_front_tooltip() const override;
    juce::String get_top_button_tooltip() const override;

private:
    Parameter* level;
    Parameter* hold;
    const ENVData* envelope;
};

// A setting of the effects or output stage, optionally with a second one behind.
class EffectSlConfig : public ModulationSliderConfigBase
{
public:
    int get_colour_theme() const override { return theme; }
    Parameter* get_front_parameter() const override { return front; }
    int get_back_slider_kind() const override;
    Parameter* get_back_parameter() const override { return back; }
    juce::String get_front_name() const override { return front_name; }
    juce::String get_back_name() const override { return back_name; }
    juce::String get_front_tooltip() const override { return front_tooltip; }
    juce::String get_bottom_button_tooltip() const override;
    juce::String get_back_tooltip() const override { return back_tooltip; }

protected:
    // No member initialisers: a default argument below builds one before the
    // enclosing class is complete.
    struct Side
    {
        Parameter* parameter;
        juce::String name;
        juce::String tooltip;
    };

    EffectSlConfig(const Side& front, const Side& back = {}, int theme = SectionThemes::SECTION_FX_EQ_AMP);

    Parameter* const front;
    Parameter* const back;

private:
    const juce::String front_name;
    const juce::String back_name;
    const juce::String front_tooltip;
    const juce::String back_tooltip;
    const int theme;
};

// An amount in percent in front, a pan behind shown as its side.
class PanBackSlConfig : public EffectSlConfig
{
public:
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;

protected:
    using EffectSlConfig::EffectSlConfig;
};

// The EQ's blend with its input in front, its resonance behind.
class FColourSlConfig : public EffectSlConfig
{
public:
    explicit FColourSlConfig(VelkoraSynthData& synth_data);
};

class FXDistortionSlConfig : public EffectSlConfig
{
public:
    explicit FXDistortionSlConfig(VelkoraSynthData& synth_data);
};

class CModSlConfig : public PanBackSlConfig
{
public:
    explicit CModSlConfig(VelkoraSynthData& synth_data);

    bool is_transparent() const override { return true; }
};

class DelaySlConfig : public PanBackSlConfig
{
public:
    explicit DelaySlConfig(VelkoraSynthData& synth_data);

    bool is_transparent() const override { return true; }
};

// The echo time as a note length of the tempo, shown in ms.
class DelayReflexSlConfig : public EffectSlConfig
{
public:
    explicit DelayReflexSlConfig(VelkoraSynthData& synth_data);

    bool is_transparent() const override { return true; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override { return "ms"; }

private:
    VelkoraSynthData& synth_data;
};

// The looper: how much of the loop each recording pass keeps in front, its
// length behind; the top button records into it (held down, it clears the loop).
class DelayRecordSlConfig : public EffectSlConfig
{
public:
    explicit DelayRecordSlConfig(VelkoraSynthData& synth_data);

    int get_top_button_mode() const override { return TOP_BUTTON_OPTIONS; }
    Parameter* get_top_button_parameter() const override { return record; }
    juce::String get_top_button_text() const override { return "FILL"; }
    int get_value_display_mode() const override { return DISPLAY_TEXT; }
    juce::String get_value_text() const override;
    juce::String get_unit_text() const override;
    juce::String get_top_button_tooltip() const override;

private:
    int loop_bars() const;

    Parameter* record;
};

class RRoomSlConfig : public EffectSlConfig
{
public:
    explicit RRoomSlConfig(VelkoraSynthData& synth_data);
};

class RDrySlConfig : public PanBackSlConfig
{
public:
    explicit RDrySlConfig(VelkoraSynthData& synth_data);
};

class BypassConfig : public EffectSlConfig
{
public:
    explicit BypassConfig(VelkoraSynthData& synth_data);
};

class VolumeConfig : public EffectSlConfig
{
public:
    explicit VolumeConfig(VelkoraSynthData& synth_data);
};
}  // namespace velkora
