#pragma once

#include "data/SectionTheme.h"
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velkora
{
class ENVData;
class LFOData;

// What one dual slider shows and edits. The control itself knows nothing of
// the synthesizer: every caption, range, text and parameter comes from here,
// one subclass per kind of setting. Each operation has a default, so a
// subclass overrides only what differs.
class ModulationSliderConfigBase
{
public:
    // get_range_minimum: take the parameter's own minimum.
    static constexpr float OWN_MINIMUM = -99999.0f;
    // Back slider kind whose knob edits the front parameter's modulation amount.
    static constexpr int BACK_KIND_MODULATION = 3;

    // Top button modes: how the refresh draws the top button.
    static constexpr int TOP_BUTTON_AMOUNT = 0;  // from get_top_button_amount
    static constexpr int TOP_BUTTON_OPTIONS = 1;  // its switch and the two options
    static constexpr int TOP_BUTTON_FIXED = 2;  // left alone

    // Special top button amounts in mode 0 (above -2: a colour code from the amount).
    static constexpr float AMOUNT_ON = -2.0f;
    static constexpr float AMOUNT_FOLLOW_SWITCH = -3.0f;
    static constexpr float AMOUNT_ON_STILL = -4.0f;
    static constexpr float AMOUNT_OFF = -5.0f;

    // Value display modes: 0 the value in percent, 1 get_value_text with its
    // unit, 2 the same and always shown.
    static constexpr int DISPLAY_PERCENT = 0;
    static constexpr int DISPLAY_TEXT = 1;
    static constexpr int DISPLAY_TEXT_ALWAYS = 2;

    virtual ~ModulationSliderConfigBase() = default;

    // Vertical faders with a value label above instead of knobs.
    virtual bool is_linear() const { return false; }
    // The MFO popup asks whether this control edits the given modulator.
    virtual bool uses_lfo_data(const LFOData*) const { return false; }
    // The envelope popup asks whether this control edits the given envelope.
    virtual bool uses_envelope_data(const ENVData*) const { return false; }
    virtual bool is_transparent() const { return false; }
    virtual int get_colour_theme() const { return SectionThemes::SECTION_FILTERS; }

    // Two switches offered in the top button's option popup, or null.
    virtual Parameter* get_option_a_parameter() const { return nullptr; }
    virtual Parameter* get_option_b_parameter() const { return nullptr; }
    virtual juce::String get_option_a_text() const { return {}; }
    virtual juce::String get_option_b_text() const { return {}; }
    virtual juce::String get_option_a_tooltip() const { return {}; }
    virtual juce::String get_option_b_tooltip() const { return {}; }

    virtual int get_front_slider_kind() const { return 0; }
    virtual Parameter* get_front_parameter() const { return nullptr; }
    virtual float get_range_minimum() const { return OWN_MINIMUM; }

    virtual int get_back_slider_kind() const { return BACK_KIND_MODULATION; }
    // The front parameter itself: the back knob edits its modulation amount.
    virtual Parameter* get_back_parameter() const { return nullptr; }

    virtual int get_top_button_mode() const { return TOP_BUTTON_FIXED; }
    // Null: no top button.
    virtual Parameter* get_top_button_parameter() const { return nullptr; }
    virtual juce::String get_top_button_text() const { return {}; }
    virtual float get_top_button_amount() const { return AMOUNT_FOLLOW_SWITCH; }
    virtual bool has_top_button_action() const { return false; }
    virtual void on_top_button_action() {}

    // Caption of the bottom button, or of the bottom label without a back knob.
    virtual juce::String get_front_name() const { return {}; }
    // Caption of the bottom button while the back knob is in front.
    virtual juce::String get_back_name() const { return {}; }
    virtual bool is_name_dynamic() const { return false; }

    virtual int get_value_display_mode() const { return DISPLAY_PERCENT; }
    virtual juce::String get_value_text() const { return {}; }
    virtual juce::String get_unit_text() const { return {}; }
    // The front parameter value for a number typed into the value label.
    virtual float value_from_text(float typed) const { return typed; }

    virtual juce::String get_front_tooltip() const { return {}; }
    virtual juce::String get_top_button_tooltip() const { return {}; }
    virtual juce::String get_bottom_button_tooltip() const { return {}; }
    virtual juce::String get_back_tooltip() const { return {}; }

    // Below 10 two decimals, below 100 one, else whole; no trailing zeros.
    static juce::String display_rounded(float x)
    {
        const float magnitude = std::abs(x);
        const int decimals = magnitude < 10.0f ? 2 : magnitude < 100.0f ? 1 : 0;
        // juce::String takes 0 decimals as "full precision".
        if (decimals == 0)
            return juce::String(static_cast<juce::int64>(std::llround(x)));
        juce::String text(static_cast<double>(x), decimals);
        if (text.containsChar('.'))
            text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
        if (text == "-0")
            text = "0";
        return text;
    }

protected:
    // Whether the back knob is in front: texts that differ by side ask this.
    bool is_back_shown() const
    {
        const Parameter* front = get_front_parameter();
        return front != nullptr && front->get_midi_control().is_back_in_front();
    }
};
}  // namespace velkora
