#pragma once

#include "Velkora_Ui_PopupFrame.h"

namespace velkora
{
// While MIDI learn is on: the controller of the parameter just touched, under
// the control that touched it, with a box to choose the number by hand.
class Velkora_Ui_MainwindowPopup : public Velkora_Ui_PopupPanel,
                                   public Velkora_Ui_Refreshable,
                                   public juce::ComboBox::Listener,
                                   public juce::Button::Listener
{
public:
    static constexpr int DESIGN_WIDTH = 190;
    static constexpr int DESIGN_HEIGHT = 74;

    // control may be null: the box is then disabled.
    Velkora_Ui_MainwindowPopup(Velkora_Ui_Refresher& refresher, PopupHost& host, MIDIControl* control,
                               int theme_index);

    MIDIControl* get_midi_control() const { return midi_control; }
    juce::ComboBox& get_controller_box() { return controller_box; }
    juce::TextButton& get_close_button() { return close_button; }

    // The box's item id of a controller number, and back; 0 is none.
    static int item_id_of(int controller_number);
    static int controller_of(int item_id);

    void refresh() override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

private:
    PopupHost& host;
    MIDIControl* const midi_control;
    juce::ComboBox controller_box;
    juce::TextButton close_button{"ESC X"};
};
}  // namespace velkora
