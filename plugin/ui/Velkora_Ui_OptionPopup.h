#pragma once

#include "Velkora_Ui_PopupFrame.h"

namespace velkora
{
class Velkora_Ui_DualSlider;

// The two options of a control's top button, beside it while the pointer is
// on the button or on this popup. At most one option is on.
class Velkora_Ui_OptionPopup : public Velkora_Ui_PopupPanel,
                               public Velkora_Ui_Refreshable,
                               public juce::Button::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 130;
    static constexpr int DESIGN_HEIGHT = 56;

    // The slider's configuration has both option parameters.
    Velkora_Ui_OptionPopup(Velkora_Ui_Refresher& refresher, Velkora_Ui_DualSlider& control, int theme_index);
    ~Velkora_Ui_OptionPopup() override;

    Velkora_Ui_DualSlider& get_control() const { return control; }
    juce::TextButton& get_button_a() { return button_a; }
    juce::TextButton& get_button_b() { return button_b; }

    // The pointer left the top button: the popup goes unless the pointer came here.
    void request_close() { close_requested = !pointer_inside; }
    void cancel_close() { close_requested = false; }
    // Asked by the window on its tick, which deletes the popup.
    bool wants_close() const { return close_requested; }

    void refresh() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    Velkora_Ui_DualSlider& control;
    Parameter& option_a;
    Parameter& option_b;
    juce::TextButton button_a;
    juce::TextButton button_b;
    bool pointer_inside = false;
    bool close_requested = false;
};
}  // namespace velkora
