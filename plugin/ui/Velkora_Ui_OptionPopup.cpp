/*
 * Shows two mutually exclusive options as buttons and keeps track of whether the pointer is over
 * them. The on/off state lives in the two parameters: a click writes them and refresh() reads them
 * back into the buttons. Enter and exit events set the flags behind wants_close(), so the popup
 * only asks to go and leaves the deleting to its owner.
 */
#include "Velkora_Ui_OptionPopup.h"

#include "ButtonStates.h"
#include "ModulationSliderConfigBase.h"
#include "Velkora_Ui_DualSlider.h"

namespace velkora
{
namespace
{
constexpr float CODE_OFF = 0.0f;
constexpr float CODE_ON = 1.0f;
const juce::Rectangle<int> BUTTON_A{6, 5, 118, 21};
const juce::Rectangle<int> BUTTON_B{6, 30, 118, 21};
}  // namespace

// Both option parameters are dereferenced here, so the configuration must supply the two of them.
// The popup keeps references to them and to the slider, which must outlive it.
Velkora_Ui_OptionPopup::Velkora_Ui_OptionPopup(Velkora_Ui_Refresher& owner, Velkora_Ui_DualSlider& slider, int theme)
    : Velkora_Ui_PopupPanel(DESIGN_WIDTH, DESIGN_HEIGHT, theme, false)
    , Velkora_Ui_Refreshable(owner)
    , control(slider)
    , option_a(*slider.get_config().get_option_a_parameter())
    , option_b(*slider.get_config().get_option_b_parameter())
{
    const ModulationSliderConfigBase& config = slider.get_config();
    button_a.setButtonText(config.get_option_a_text());
    button_a.setTooltip(config.get_option_a_tooltip());
    button_b.setButtonText(config.get_option_b_text());
    button_b.setTooltip(config.get_option_b_tooltip());
    for (juce::TextButton* button : {&button_a, &button_b})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    // The buttons' enter and exit tell whether the pointer is still on the popup.
    addMouseListener(this, true);
    apply_theme();
    refresh();
}

Velkora_Ui_OptionPopup::~Velkora_Ui_OptionPopup()
{
    removeMouseListener(this);
}

void Velkora_Ui_OptionPopup::refresh()
{
    const bool a = option_a.get_value_as_bool();
    const bool b = option_b.get_value_as_bool();
    show_state(button_a, a ? CODE_ON : CODE_OFF, a);
    show_state(button_b, b ? CODE_ON : CODE_OFF, b);
}

void Velkora_Ui_OptionPopup::buttonClicked(juce::Button* button)
{
    Parameter& chosen = button == &button_a ? option_a : option_b;
    Parameter& other = button == &button_a ? option_b : option_a;
    // With A on, clicking B gives A off and B on; clicking B again leaves both off.
    chosen.toggle();
    other.set_value(0.0f);
    refresh();
}

void Velkora_Ui_OptionPopup::mouseEnter(const juce::MouseEvent&)
{
    // Arriving here withdraws a close requested when the pointer left the top button, provided the
    // window has not acted on it yet.
    pointer_inside = true;
    close_requested = false;
}

// Exits from the buttons arrive in the button's coordinates, so the position is converted to the
// popup's before the test.
void Velkora_Ui_OptionPopup::mouseExit(const juce::MouseEvent& event)
{
    // Leaving a button for the panel around it is still on the popup.
    if (getLocalBounds().contains(event.getEventRelativeTo(this).getPosition()))
        return;
    pointer_inside = false;
    close_requested = true;
}

void Velkora_Ui_OptionPopup::resized()
{
    place(button_a, BUTTON_A);
    place(button_b, BUTTON_B);
}
}  // namespace velkora
