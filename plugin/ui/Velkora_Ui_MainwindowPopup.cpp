/*
 * Lets the user pick a controller number by hand for one control. The number travels both ways:
 * refresh() copies it from the control into the box through item_id_of, and comboBoxChanged turns
 * a selection back with controller_of and hands it to midi_learn_router. refresh() sets the
 * selection without a notification, so showing a number doesn't assign it again. The button ends
 * the learn state and then asks the host to close the panel.
 */
#include "Velkora_Ui_MainwindowPopup.h"

#include "MidiLearnRouter.h"
#include "UiLookAndFeel.h"
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"

#include <algorithm>
#include <array>

namespace velkora
{
namespace
{
// Controller 0 is left out because its item id would be 0, which a ComboBox keeps for no
// selection; the loops below run from 1 to 127.
constexpr int FIRST_CONTROLLER = 1;
constexpr int CONTROLLERS_PER_CHANNEL = 128;
// The pedals are the synthesiser's: they never reach MIDI learn.
constexpr std::array<int, 3> PEDAL_CONTROLLERS{64, 66, 67};

const juce::Rectangle<int> CONTROLLER_BOX{10, 18, 170, 24};
const juce::Rectangle<int> CLOSE_BUTTON{10, 48, 170, 20};

bool is_pedal(int controller)
{
    return std::find(PEDAL_CONTROLLERS.begin(), PEDAL_CONTROLLERS.end(), controller) != PEDAL_CONTROLLERS.end();
}
}  // namespace

Velkora_Ui_MainwindowPopup::Velkora_Ui_MainwindowPopup(Velkora_Ui_Refresher& owner, PopupHost& popup_host,
                                                       MIDIControl* control, int theme)
    : Velkora_Ui_PopupPanel(DESIGN_WIDTH, DESIGN_HEIGHT, theme)
    , Velkora_Ui_Refreshable(owner)
    , host(popup_host)
    , midi_control(control)
{
    controller_box.setTooltip("Select the MIDI controller number manually.");
    controller_box.setTextWhenNoChoicesAvailable("(no choices)");
    controller_box.setTextWhenNothingSelected("NOT LEARNED");
    for (int controller = FIRST_CONTROLLER; controller < CONTROLLERS_PER_CHANNEL; ++controller)
        if (!is_pedal(controller))
            controller_box.addItem("CC " + juce::String(controller), item_id_of(controller));
    // These entries share one id space with the first loop, so SECOND_CHANNEL_OFFSET has to lift
    // them clear of 1 to 127, or two items would carry the same id.
    for (int controller = FIRST_CONTROLLER; controller < CONTROLLERS_PER_CHANNEL; ++controller)
        if (!is_pedal(controller))
            controller_box.addItem("CH 2, CC " + juce::String(controller),
                                   item_id_of(controller + MIDIControl::SECOND_CHANNEL_OFFSET));
    controller_box.addListener(this);
    controller_box.setWantsKeyboardFocus(false);
    addAndMakeVisible(controller_box);
    close_button.setTooltip("End MIDI learn and close this pop up.");
    close_button.addListener(this);
    close_button.setWantsKeyboardFocus(false);
    addAndMakeVisible(close_button);
    apply_theme();
    refresh();
}

int Velkora_Ui_MainwindowPopup::item_id_of(int controller_number)
{
    return controller_number > 0 ? controller_number : 0;
}

int Velkora_Ui_MainwindowPopup::controller_of(int item_id)
{
    return item_id > 0 ? item_id : MIDIControl::UNASSIGNED;
}

void Velkora_Ui_MainwindowPopup::refresh()
{
    controller_box.setEnabled(midi_control != nullptr);
    // While the list is open the selection is left alone, so a refresh can't change it under the
    // user's hand.
    if (midi_control == nullptr || controller_box.isPopupActive())
        return;
    const int id = item_id_of(midi_control->get_controller_number());
    if (controller_box.getSelectedId() != id)
        controller_box.setSelectedId(id, juce::dontSendNotification);
}

void Velkora_Ui_MainwindowPopup::comboBoxChanged(juce::ComboBox*)
{
    const int number = controller_of(controller_box.getSelectedId());
    // A selection without an id comes back from controller_of as UNASSIGNED and assigns nothing.
    if (midi_control != nullptr && number != MIDIControl::UNASSIGNED)
        midi_learn_router.assign_controller(midi_control->get_parameter(), number);
}

void Velkora_Ui_MainwindowPopup::buttonClicked(juce::Button*)
{
    midi_learn_router.clear_learn();
    host.close_popup(*this);
}

void Velkora_Ui_MainwindowPopup::resized()
{
    place(controller_box, CONTROLLER_BOX);
    place(close_button, CLOSE_BUTTON);
}
}  // namespace velkora
