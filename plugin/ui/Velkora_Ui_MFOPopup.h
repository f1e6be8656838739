#pragma once

#include "Velkora_Ui_PopupFrame.h"

#include "common/RuntimeInfo.h"
#include "data/LFOData.h"
#include "parameters/RuntimeNotifyer.h"

#include <array>
#include <vector>

namespace velkora
{
// Edits one LFO or morph oscillator: wave, speed and phase, and shows one
// cycle of its wave as the engine makes it, from a copy of the values.
class Velkora_Ui_MFOPopup : public Velkora_Ui_PopupFrame
{
public:
    static constexpr int DESIGN_WIDTH = 500;
    static constexpr int DESIGN_HEIGHT = 190;

    enum Control
    {
        WAVE = 0,
        SPEED,
        PHASE,
        CONTROL_COUNT
    };

    Velkora_Ui_MFOPopup(Velkora_Ui_Refresher& refresher, PopupHost& host, LFOData& modulator,
                        juce::Component& related_control, int theme_index);
    ~Velkora_Ui_MFOPopup() override;

    LFOData& get_modulator() const { return modulator; }

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider& get_slider(int control) { return sliders[static_cast<std::size_t>(control)]; }
    juce::TextButton& get_slower_button() { return slower_button; }
    juce::TextButton& get_faster_button() { return faster_button; }
    juce::Rectangle<int> get_wave_area() const;
    // One cycle, one value per column of the wave view as last painted.
    const std::vector<float>& get_wave() const { return wave; }

    // The speed knob's text: the note length with "th", else the frequency in "Hz".
    static juce::String speed_text(int speed, double bpm);

private:
    void copy_to_clipboard() override;
    void paste_from_clipboard() override;
    void other_button_clicked(juce::Button& button) override;
    Parameter& parameter_of(int control) const;
    Parameter& remote_of(int control) const;
    void update_wave(int columns);

    LFOData& modulator;
    std::array<juce::Slider, CONTROL_COUNT> sliders;
    std::array<juce::Label, CONTROL_COUNT> captions;
    juce::TextButton slower_button{"-"};
    juce::TextButton faster_button{"+"};

    // The wave view's private modulator: its own rate, clock and values.
    RuntimeNotifyer preview_runtime;
    RuntimeInfo preview_clock;
    LFOData preview_data;
    std::array<float, CONTROL_COUNT> wave_values{};
    int wave_columns = 0;
    std::vector<float> wave;
};
}  // namespace velkora
