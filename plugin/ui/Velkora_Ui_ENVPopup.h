#pragma once

#include "Velkora_Ui_PopupFrame.h"

#include "data/ENVData.h"
#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <vector>

namespace velkora
{
// Edits one envelope with faders and draws its curve, computed by an envelope
// generator of its own on a copy of the values, never the voice's.
class Velkora_Ui_ENVPopup : public Velkora_Ui_PopupFrame, public juce::Label::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 660;
    static constexpr int DESIGN_HEIGHT = 190;
    static constexpr int CURVE_CAPACITY = 75008;

    enum Control
    {
        ATTACK = 0,
        DECAY,
        SUSTAIN,
        SUSTAIN_TIME,
        RELEASE,
        SHAPE,
        CONTROL_COUNT
    };

    Velkora_Ui_ENVPopup(Velkora_Ui_Refresher& refresher, PopupHost& host, ENVData& envelope,
                        juce::Component& related_control, int theme_index);
    ~Velkora_Ui_ENVPopup() override;

    ENVData& get_envelope() const { return envelope; }

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void labelTextChanged(juce::Label* label) override;

    juce::Slider& get_slider(int control) { return sliders[static_cast<std::size_t>(control)]; }
    juce::Label& get_value_label(int control) { return value_labels[static_cast<std::size_t>(control)]; }
    // The simulated curve, one value per simulated sample.
    const std::vector<float>& get_curve() const { return curve; }
    juce::Rectangle<int> get_curve_area() const;

    // Shown under each control.
    static juce::String value_text(int control, float value);
    // A typed value label's text as the control's value.
    static float value_from_text(int control, const juce::String& text);

private:
    void copy_to_clipboard() override;
    void paste_from_clipboard() override;
    Parameter& parameter_of(int control) const;
    Parameter& remote_of(int control) const;
    void update_curve();

    ENVData& envelope;
    std::array<juce::Slider, CONTROL_COUNT> sliders;
    std::array<juce::Label, CONTROL_COUNT> captions;
    std::array<juce::Label, CONTROL_COUNT> value_labels;

    // The curve's private simulation: its own rate, values and generator.
    RuntimeNotifyer preview_runtime;
    ENVData preview_data;
    std::array<float, CONTROL_COUNT> curve_values{};
    bool curve_valid = false;
    std::vector<float> curve;
};
}  // namespace velkora
