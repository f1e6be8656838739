/*
 * Builds a control from a configuration object, with a front knob and, as needed, a back knob,
 * buttons and labels, and keeps it in step with its parameters. The back knob edits either a
 * parameter of its own or, when the configuration names the same parameter for both, that
 * parameter's modulation amount. set_up destroys the parts the configuration does not need, so
 * later code tests them for null, apart from the front knob. User edits go from the listener
 * callbacks to the parameters, or to the MIDI learn router while it is learning. refresh carries
 * values back to the parts without notifications, so the two directions do not feed each other.
 * Which knob is in front is stored with the front parameter's MIDI control, not here.
 */
#include "Velkora_Ui_DualSlider.h"

#include "MidiLearnRouter.h"
#include "UiLookAndFeel.h"
#include "VelkoraAudioProcessor.h"
#include "Velkora_Ui_Refresher.h"

#include "data/VelkoraSynthData.h"
#include "parameters/NumberText.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
const juce::Identifier Velkora_Ui_DualSlider::FACTORY_RETURN_VALUE("FRV");
const juce::Identifier Velkora_Ui_DualSlider::PROGRAM_RETURN_VALUE("PRV");
const juce::Identifier Velkora_Ui_DualSlider::USER_RETURN_VALUE("URV");

namespace
{
using Config = ModulationSliderConfigBase;

// Part rectangles in the 60 x 130 design space.
const juce::Rectangle<int> KNOB_BOUNDS{3, 38, 56, 56};
const juce::Rectangle<int> TOP_BOUNDS{0, 0, 60, 30};
// The button and the label can share this place because set_up shows the button only with a back
// parameter and the label only without one.
const juce::Rectangle<int> BOTTOM_BOUNDS{0, 100, 60, 30};

// Only where the look and feel defers to the JUCE colours.
const juce::Colour PART_BUTTON_COLOUR(0xff000000);
const juce::Colour PART_TEXT_ON(0xffff3b00);
const juce::Colour PART_TEXT_OFF(0xffffff00);
const juce::Colour KNOB_BACKGROUND(0xff101010);
const juce::Colour KNOB_TEXT_BOX(0xff161616);
const juce::Colour LABEL_TEXT(0xffffff00);

// Placeholder ranges; set_up replaces them when it connects a knob to its parameter.
constexpr double KNOB_INITIAL_MAXIMUM = 1000.0;
constexpr double KNOB_INITIAL_INTERVAL = 0.01;
constexpr double BACK_INITIAL_MAXIMUM = 100.0;
constexpr double MODULATION_INTERVAL = 0.001;
constexpr float PERCENT = 100.0f;

// Colour codes of the bottom button and the top button looks.
constexpr float CODE_OFF = 0.0f;
constexpr float CODE_ON = 1.0f;
constexpr float CODE_OPTION_B = 2.0f;
constexpr float CODE_OPTION_A = 3.0f;
constexpr float CODE_BACK_TRACK = 9.0f;
constexpr float CODE_MODULATION_TRACK = 10.0f;

// A knob cannot show a change smaller than this share of its range; animated
// values that move less are not set, so a resting sound repaints nothing.
constexpr double VISIBLE_CHANGE = 0.002;
// Colour codes that follow a modulation are drawn in this many steps.
constexpr float CODE_STEPS = 64.0f;

constexpr int KNOB_TEXT_HIDDEN = 0;
constexpr int KNOB_TEXT_SHOWN = 1;
constexpr int KNOB_TEXT_BEHIND = 2;
constexpr const char* KNOB_TEXT_SEPARATOR = "@";

// Returns true when the caller has to repaint. A key that is not there yet counts as a change.
bool set_property(juce::Component& component, const juce::Identifier& key, const juce::var& value)
{
    juce::NamedValueSet& properties = component.getProperties();
    if (const juce::var* current = properties.getVarPointer(key); current != nullptr && *current == value)
        return false;
    properties.set(key, value);
    return true;
}

// Sets a knob's value when the change would show (or it reaches an end exactly).
void show_value_on(juce::Slider& knob, double value)
{
    // On a range of 0 to 1 in 10 steps, the share of 0.002 is smaller than the step of 0.1 and
    // decides; with 1000 steps the interval of 0.001 does.
    const double current = knob.getValue();
    if (current == value)
        return;
    // A whole step of a stepped knob always shows, however small a share it is.
    const double visible = std::min((knob.getMaximum() - knob.getMinimum()) * VISIBLE_CHANGE, knob.getInterval());
    // Without this, a value creeping towards an end in tiny moves could leave the knob resting
    // just short of it.
    const bool at_end = value <= knob.getMinimum() || value >= knob.getMaximum();
    if (at_end || std::abs(value - current) >= visible)
        knob.setValue(value, juce::dontSendNotification);
}

// The number of steps stays fixed when the configuration moves the minimum: 100 steps up to 1 give
// 0.01 from 0 and 0.02 from -1. A step count of zero is treated as one, which avoids dividing by
// zero.
double interval_of(const Parameter& parameter, float minimum)
{
    const ParameterInfo& info = parameter.get_info();
    const int steps = std::max(info.num_steps, 1);
    return (static_cast<double>(info.max_value) - static_cast<double>(minimum)) / steps;
}
}  // namespace

SnapSlider::SnapSlider(Velkora_Ui_DualSlider& slider_owner)
    : DualSliderPart(slider_owner)
{
    setName("0");
}

Left2MiddleSlider::Left2MiddleSlider(Velkora_Ui_DualSlider& slider_owner)
    : DualSliderPart(slider_owner)
{
    setName("1");
}

void EventButton::mouseEnter(const juce::MouseEvent& event)
{
    pointer_over = true;
    DualSliderPart::mouseEnter(event);
}

void EventButton::mouseExit(const juce::MouseEvent& event)
{
    pointer_over = false;
    DualSliderPart::mouseExit(event);
}

// With a hold handler the press goes to it alone and the base class does not see it, so the
// release cannot produce a click by itself.
void EventButton::mouseDown(const juce::MouseEvent& event)
{
    if (hold_handler == nullptr)
    {
        juce::TextButton::mouseDown(event);
        return;
    }
    hold_handler->hold_started(*this);
}

void EventButton::mouseDrag(const juce::MouseEvent& event)
{
    // JUCE sends no enter or exit events while the mouse button is held, so the flag has to be
    // worked out from the position during a drag.
    pointer_over = contains(event.getPosition());
    juce::TextButton::mouseDrag(event);
}

void EventButton::mouseUp(const juce::MouseEvent& event)
{
    // Mirrors mouseDown: the base class gets the release only if it got the press. With a handler,
    // the click comes from triggerClick, which JUCE delivers later as a message and not inside
    // this call.
    if (hold_handler == nullptr)
    {
        juce::TextButton::mouseUp(event);
        return;
    }
    // A short press is an ordinary click; a completed countdown leaves the switch alone.
    if (hold_handler->hold_released(*this))
        triggerClick();
}

// The configuration is used already in the initialisers, so it must not be null. All six parts are
// created and styled first, since the loops below dereference each of them; set_up then removes
// the unneeded ones.
Velkora_Ui_DualSlider::Velkora_Ui_DualSlider(Velkora_Ui_Refresher& owner, ModulationSliderConfigBase* configuration)
    : Velkora_Ui_Refreshable(owner)
    , config(configuration)
    , theme(look_and_feel.get_themes()[config->get_colour_theme()])
{
    front_slider = std::make_unique<SnapSlider>(*this);
    front_slider->setRange(0.0, KNOB_INITIAL_MAXIMUM, KNOB_INITIAL_INTERVAL);
    back_slider = std::make_unique<Left2MiddleSlider>(*this);
    back_slider->setRange(0.0, BACK_INITIAL_MAXIMUM, 1.0);
    top_button = std::make_unique<EventButton>(*this);
    value_label = std::make_unique<Labels>(*this);
    // Opens for editing on a single or a double click; the last false means that text is kept, not
    // discarded, when the label loses focus.
    value_label->setEditable(true, true, false);
    value_label->setJustificationType(juce::Justification::centred);
    bottom_button = std::make_unique<BottomButton>(*this);
    bottom_label = std::make_unique<Labels>(*this);
    bottom_label->setEditable(false, false, false);
    bottom_label->setJustificationType(juce::Justification::centred);

    const juce::Colour area(theme.colours[SectionTheme::AREA_COLOUR]);
    for (juce::TextButton* button :
         {static_cast<juce::TextButton*>(top_button.get()), static_cast<juce::TextButton*>(bottom_button.get())})
    {
        button->setColour(juce::TextButton::buttonColourId, PART_BUTTON_COLOUR);
        button->setColour(juce::TextButton::textColourOnId, PART_TEXT_ON);
        button->setColour(juce::TextButton::textColourOffId, PART_TEXT_OFF);
        button->addListener(this);
    }
    for (juce::Slider* knob :
         {static_cast<juce::Slider*>(front_slider.get()), static_cast<juce::Slider*>(back_slider.get())})
    {
        knob->setColour(juce::Slider::textBoxBackgroundColourId, KNOB_TEXT_BOX);
        knob->setColour(juce::Slider::rotarySliderFillColourId, KNOB_BACKGROUND);
        knob->setColour(juce::Slider::backgroundColourId, area);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        knob->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setPopupMenuEnabled(false);
        knob->addListener(this);
    }
    for (juce::Label* label :
         {static_cast<juce::Label*>(value_label.get()), static_cast<juce::Label*>(bottom_label.get())})
    {
        label->setColour(juce::Label::textColourId, LABEL_TEXT);
        label->setColour(juce::Label::backgroundColourId, area);
    }
    value_label->addListener(this);

    // Must follow the styling loops, because it can delete parts, and come before resized, which
    // places those that remain.
    set_up();
    resized();
    // An opaque component has to fill its whole area, and paint does so only when the
    // configuration is not transparent.
    setOpaque(!config->is_transparent());
}

Velkora_Ui_DualSlider::~Velkora_Ui_DualSlider() = default;

// Every part starts hidden and disabled, and the configuration decides which are turned on.
// Visibility doubles as the record of what is needed: a part still hidden near the end is deleted,
// so a new part must be made visible here to survive. The parameter members for the knobs are
// stored after the knobs have their ranges and values; until then sliderValueChanged returns
// without writing anything.
void Velkora_Ui_DualSlider::set_up()
{
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{front_slider.get(), back_slider.get(), top_button.get(),
                                                 value_label.get(), bottom_button.get(), bottom_label.get()})
    {
        part->setOpaque(true);
        addChildComponent(*part);
        part->setEnabled(false);
    }
    front_slider->setVisible(true);
    front_slider->setEnabled(true);
    const bool linear = config->is_linear();
    Parameter* const front = config->get_front_parameter();
    Parameter* const back = config->get_back_parameter();
    value_label->setVisible(linear);
    bottom_label->setVisible(back == nullptr && config->get_front_name().isNotEmpty());
    if (linear)
    {
        front_slider->setSliderStyle(juce::Slider::LinearVertical);
        back_slider->setSliderStyle(juce::Slider::LinearVertical);
    }

    if (front != nullptr)
    {
        front_slider->setVisible(true);
        front_slider->getProperties().set(UiLookAndFeel::SLIDER_KIND, config->get_front_slider_kind());
        set_up_knob(*front_slider, *front);
        front_slider->setTooltip(config->get_front_tooltip());
        value_label->setEnabled(true);
    }
    if (back != nullptr)
    {
        front_slider->setOpaque(false);
        back_slider->setVisible(true);
        back_slider->toBack();
        bottom_button->setVisible(true);
        bottom_button->setEnabled(true);
        const int back_kind = config->get_back_slider_kind();
        back_slider->getProperties().set(UiLookAndFeel::SLIDER_KIND, back_kind);
        // A back knob on the front parameter itself edits its modulation amount.
        if (back == front)
        {
            // A modulation amount has a sign, so zero lies in the middle of the range and is where
            // a double click returns to.
            back_slider->setRange(-1.0, 1.0, MODULATION_INTERVAL);
            back_slider->setDoubleClickReturnValue(true, 0.0);
            back_slider->setValue(front != nullptr ? front->get_modulation_amount() : 0.0f, juce::dontSendNotification);
        }
        else
        {
            set_up_knob(*back_slider, *back);
        }
        bottom_button->setButtonText(config->get_front_name());
        bottom_button->setTooltip(config->get_bottom_button_tooltip());
        back_slider->setTooltip(config->get_back_tooltip());
    }
    if (Parameter* const top = config->get_top_button_parameter())
    {
        top_button->setVisible(true);
        top_button->setEnabled(true);
        top_button->setButtonText(config->get_top_button_text());
        top_button->setTooltip(config->get_top_button_tooltip());
        // Stored only when the top button is kept. refresh_top_button relies on this and uses the
        // parameter without a test of its own.
        top_button_parameter = top;
        option_a_parameter = config->get_option_a_parameter();
        option_b_parameter = config->get_option_b_parameter();
    }
    if (bottom_label->isVisible())
    {
        bottom_label->setText(config->get_front_name(), juce::dontSendNotification);
        bottom_label->setEnabled(true);
    }

    // Parts still hidden are not needed.
    if (!back_slider->isVisible())
        back_slider.reset();
    // From here on, null means that this control has no such part. Deleting a JUCE component also
    // takes it out of its parent, so no child entry is left behind. The front knob is not in this
    // list, as it is always kept.
    if (!top_button->isVisible())
        top_button.reset();
    if (!value_label->isVisible())
        value_label.reset();
    if (!bottom_button->isVisible())
        bottom_button.reset();
    if (!bottom_label->isVisible())
        bottom_label.reset();

    // At most one of modulation_parameter and back_parameter is set. The other methods tell the
    // two kinds of back knob apart by this.
    front_parameter = front;
    if (back != nullptr && back == front)
        modulation_parameter = front;
    else
        back_parameter = back;
    top_button_mode = config->get_top_button_mode();

    const int theme_index = config->get_colour_theme();
    getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    // Runs after the deletions, so it reaches just the parts that remain.
    for (juce::Component* part : getChildren())
        part->getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);

    // Last, because it needs the final set of parts and the stored parameters; it ends with a
    // refresh that fills in the values.
    arrange_front_and_back();
}

// Used for the front knob and for a back knob with a parameter of its own. The configuration's
// minimum applies to both, unless it is OWN_MINIMUM, which stands for the parameter's own.
void Velkora_Ui_DualSlider::set_up_knob(juce::Slider& knob, Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    const float requested = config->get_range_minimum();
    const float minimum = requested == Config::OWN_MINIMUM ? info.min_value : requested;
    knob.setDoubleClickReturnValue(true, info.init_value);
    // The range has to be set before the value, since a slider limits its value to the range it
    // has at that moment.
    knob.setRange(minimum, info.max_value, interval_of(parameter, minimum));
    knob.setValue(parameter.get_value(), juce::dontSendNotification);
}

// Brings stacking, opacity, enabled state and the bottom caption in line with
// is_back_slider_shown. It has to be called after each change of that state, because
// show_back_slider only stores it.
void Velkora_Ui_DualSlider::arrange_front_and_back()
{
    const bool back_shown = is_back_slider_shown();
    if (back_slider != nullptr)
    {
        // The knob underneath is opaque and disabled; the one on top is see-through, so the lower
        // one shows around it, and takes the mouse. The front knob below gets the opposite
        // settings, except that without a back knob it is both opaque and enabled.
        back_slider->setOpaque(!back_shown);
        back_slider->setEnabled(back_shown);
        // The knob in use is drawn last, over the other.
        if (back_shown)
            front_slider->toBack();
        else
            back_slider->toBack();
    }
    front_slider->setOpaque(back_shown || back_slider == nullptr);
    front_slider->setEnabled(!back_shown || back_slider == nullptr);

    if (bottom_button != nullptr)
    {
        bottom_button->setButtonText(back_shown ? config->get_back_name() : config->get_front_name());
        bottom_button->setToggleState(back_shown, juce::dontSendNotification);
        // The code tells three cases apart: front knob in use, back knob on a modulation amount,
        // and back knob on a parameter of its own.
        const float code = !back_shown                       ? CODE_OFF
                           : modulation_parameter != nullptr ? CODE_MODULATION_TRACK
                                                             : CODE_BACK_TRACK;
        if (set_property(*bottom_button, UiLookAndFeel::COLOUR_CODE, code))
            bottom_button->repaint();
    }
    if (show_value || config->get_value_display_mode() == Config::DISPLAY_TEXT_ALWAYS)
        show_value = true;
    refresh();
}

// Writes the state to both parameters' MIDI controls, though is_back_slider_shown reads it from
// the front one. Without a front parameter the front knob therefore stays in use.
void Velkora_Ui_DualSlider::show_back_slider(bool state)
{
    if (front_parameter != nullptr)
        front_parameter->get_midi_control().set_back_in_front(state);
    if (back_parameter != nullptr)
        back_parameter->get_midi_control().set_back_in_front(state);
}

bool Velkora_Ui_DualSlider::is_back_slider_shown() const
{
    // Asked during set-up too, before the parameters are stored.
    const Parameter* const front = config->get_front_parameter();
    return front != nullptr && front->get_midi_control().is_back_in_front();
}

// Checks for the knob as well as the state: the state belongs to the parameter and may be set
// although this control has no back knob. The result is never null.
juce::Slider* Velkora_Ui_DualSlider::knob_in_front() const
{
    if (back_slider != nullptr && is_back_slider_shown())
        return back_slider.get();
    return front_slider.get();
}

// Null when the control has a single knob, so callers must test it.
juce::Slider* Velkora_Ui_DualSlider::knob_behind() const
{
    if (back_slider == nullptr)
        return nullptr;
    return is_back_slider_shown() ? static_cast<juce::Slider*>(front_slider.get()) : back_slider.get();
}

// Runs in full while there is no parent yet, as during construction, so a new control starts with
// the right values and texts.
void Velkora_Ui_DualSlider::refresh()
{
    // A control out of sight (the EQ behind the effects, a closed window) catches up when shown.
    if (getParentComponent() != nullptr && !isVisible())
        return;
    if (top_button != nullptr)
    {
        const juce::String caption = config->get_top_button_text();
        if (caption != top_button->getButtonText())
            top_button->setButtonText(caption);
        refresh_top_button();
    }
    // The button shows the back name while the back knob is in use, so a changed front name is
    // written to it only when the front knob is.
    if (config->is_name_dynamic())
    {
        if (bottom_label != nullptr)
            bottom_label->setText(config->get_front_name(), juce::dontSendNotification);
        else if (bottom_button != nullptr && !is_back_slider_shown())
            bottom_button->setButtonText(config->get_front_name());
    }
    // Values before texts, because the percent text is read from the knob itself.
    refresh_values();
    refresh_value_texts();
}

// Works out the toggle state and colour code, then applies them only if they differ from what the
// button has. Needs the top button and its parameter to exist, which refresh checks by testing the
// button.
void Velkora_Ui_DualSlider::refresh_top_button()
{
    bool on = top_button->getToggleState();
    float code = static_cast<float>(top_button->getProperties().getWithDefault(UiLookAndFeel::COLOUR_CODE, 0.0f));
    const float value = top_button_parameter->get_value();
    switch (top_button_mode)
    {
    // Option B wins over option A, and both win over the button's own value. This is why
    // buttonClicked clears the options before it changes that value.
    case Config::TOP_BUTTON_OPTIONS:
        if (option_b_parameter != nullptr && option_b_parameter->get_value_as_bool())
        {
            on = false;
            code = CODE_OPTION_B;
        }
        else if (option_a_parameter != nullptr && option_a_parameter->get_value_as_bool())
        {
            on = true;
            code = CODE_OPTION_A;
        }
        else
        {
            on = value == 1.0f;
            code = on ? CODE_ON : CODE_OFF;
        }
        break;
    case Config::TOP_BUTTON_AMOUNT:
    {
        // The amount is either a real modulation, above AMOUNT_ON, or one of the special values
        // tested one by one below. Anything else falls through to the parameter's own value.
        const float amount = config->get_top_button_amount();
        if (amount > Config::AMOUNT_ON)
        {
            on = true;
            // Maps the size of the amount to 0.5 to 1 and rounds it to 64ths, so small movements
            // do not cause a repaint. An amount of 0.3 gives 0.65, times 64 is 41.6, rounded to
            // 42, which makes 0.65625.
            code = std::round((std::min(std::abs(amount), 1.0f) + 1.0f) * 0.5f * CODE_STEPS) / CODE_STEPS;
        }
        else if (amount == Config::AMOUNT_ON || amount == Config::AMOUNT_ON_STILL)
        {
            on = true;
            code = CODE_ON;
        }
        else if (amount == Config::AMOUNT_OFF)
        {
            on = false;
            code = CODE_OFF;
        }
        else if (value != 0.0f)
        {
            on = true;
            // Here the sign counts: outputs from -1 to 1 map to 0 to 1, with 0.5 for no
            // modulation. front_parameter needs no test, since modulation_parameter, when set, is
            // the same parameter.
            code = modulation_parameter != nullptr && synth_data.animate_envs.get_value_as_bool()
                       ? std::round((front_parameter->get_runtime_info().last_modulation_output.load() + 1.0f) * 0.5f
                                    * CODE_STEPS)
                             / CODE_STEPS
                       : CODE_ON;
        }
        else
        {
            on = false;
            code = CODE_OFF;
        }
        break;
    }
    // In other modes the button keeps the look it has.
    default:
        return;
    }
    bool changed = set_property(*top_button, UiLookAndFeel::COLOUR_CODE, code);
    if (top_button->getToggleState() != on)
    {
        top_button->setToggleState(on, juce::dontSendNotification);
        changed = true;
    }
    if (changed)
        top_button->repaint();
}

// Counts the parts as well as the gaps between them. refresh_values uses it to stop the animation,
// so that a user reaching for a knob sees the stored value and not the moving one.
bool Velkora_Ui_DualSlider::is_user_on_control() const
{
    juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && (under == this || isParentOf(under));
}

void Velkora_Ui_DualSlider::refresh_values()
{
    if (front_parameter == nullptr)
        return;
    const bool animate = synth_data.animate_sliders.get_value_as_bool() && !is_user_on_control();
    const ParameterRuntimeInfo& runtime = front_parameter->get_runtime_info();

    // Starts with the stored value and replaces it by the running one only when animating.
    // NO_MODULATION marks that there is no running value to show.
    float front_value = front_parameter->get_value();
    if (animate && runtime.last_smoothed_value.load() != NO_MODULATION)
        front_value = runtime.last_smoothed_value.load();
    // A knob the user is holding is not moved, or it would jump away under the pointer.
    if (!front_slider->isMouseButtonDown())
        show_value_on(*front_slider, front_value);

    if (back_slider == nullptr || back_slider->isMouseButtonDown())
        return;
    float back_value = 0.0f;
    // The back knob follows the front parameter's modulation amount or its own parameter's value,
    // whichever kind it is.
    if (modulation_parameter != nullptr)
    {
        back_value = modulation_parameter->get_modulation_amount();
        if (animate && runtime.last_modulation_amount.load() != NO_MODULATION)
            back_value = runtime.last_modulation_amount.load();
    }
    else if (back_parameter != nullptr)
    {
        back_value = back_parameter->get_value();
        const float smoothed = back_parameter->get_runtime_info().last_smoothed_value.load();
        if (animate && smoothed != NO_MODULATION)
            back_value = smoothed;
    }
    show_value_on(*back_slider, back_value);
}

// A linear control writes its value into the label. A rotary one has no label, so the text is
// passed to the look and feel as a property of the knob in front, and the knob behind is marked as
// covered.
void Velkora_Ui_DualSlider::refresh_value_texts()
{
    const bool show = show_value || look_and_feel.get_settings().show_values_always.get_value_as_bool();
    if (value_label != nullptr)
    {
        value_label->setVisible(true);
        value_label->setEnabled(front_slider->isEnabled());
        const juce::String text = config->get_value_text() + config->get_unit_text();
        // Text being typed is left alone; replacing it would wipe out the user's input.
        if (!value_label->isBeingEdited() && value_label->getText() != text)
            value_label->setText(text, juce::dontSendNotification);
    }
    else
    {
        juce::Slider* const in_front = knob_in_front();
        juce::Slider* const behind = knob_behind();
        if (!show)
        {
            for (juce::Slider* knob : {in_front, behind})
                if (knob != nullptr && set_property(*knob, UiLookAndFeel::KNOB_TEXT_MODE, KNOB_TEXT_HIDDEN))
                    knob->repaint();
        }
        else
        {
            juce::String text;
            if (config->get_value_display_mode() != Config::DISPLAY_PERCENT)
                text = config->get_value_text() + KNOB_TEXT_SEPARATOR + config->get_unit_text();
            else
            {
                // A knob value of 0.5 becomes 50 before rounding. The percent sign is added for
                // the back knob only, behind the separator that keeps value and unit apart in one
                // string.
                text = Config::display_rounded(static_cast<float>(in_front->getValue()) * PERCENT);
                if (in_front == back_slider.get())
                    text << KNOB_TEXT_SEPARATOR << "%";
            }
            bool changed = set_property(*in_front, UiLookAndFeel::KNOB_TEXT, text);
            // The call stands before the ||, so the mode is written even when the text has already
            // changed.
            changed = set_property(*in_front, UiLookAndFeel::KNOB_TEXT_MODE, KNOB_TEXT_SHOWN) || changed;
            if (changed)
                in_front->repaint();
            if (behind != nullptr && set_property(*behind, UiLookAndFeel::KNOB_TEXT_MODE, KNOB_TEXT_BEHIND))
                behind->repaint();
        }
    }
    // Laying out the knobs again is limited to the moment the values appear or disappear, or to a
    // request through needs_relayout.
    if (show != shown_last_refresh || needs_relayout)
    {
        shown_last_refresh = show;
        needs_relayout = false;
        for (juce::Slider* knob : {static_cast<juce::Slider*>(front_slider.get()), knob_behind()})
            if (knob != nullptr)
            {
                // Called directly, since the bounds have not changed and JUCE would not call it by
                // itself; the slider then asks the look and feel for its layout again.
                knob->resized();
                knob->repaint();
            }
    }
}

void Velkora_Ui_DualSlider::paint(juce::Graphics& g)
{
    if (!config->is_transparent())
        g.fillAll(juce::Colour(theme.colours[SectionTheme::AREA_COLOUR]));
}

void Velkora_Ui_DualSlider::resized()
{
    const float sx = static_cast<float>(getWidth()) / DESIGN_WIDTH;
    const float sy = static_cast<float>(getHeight()) / DESIGN_HEIGHT;
    // Skips parts that do not exist. The axes scale separately and the result is rounded outwards
    // to whole pixels: at 120 x 130 the knob's 3, 38, 56, 56 becomes 6, 38, 112, 56.
    const auto place = [sx, sy](juce::Component* part, juce::Rectangle<int> design)
    {
        if (part != nullptr)
            part->setBounds(
                design.toFloat().transformedBy(juce::AffineTransform::scale(sx, sy)).getSmallestIntegerContainer());
    };
    place(front_slider.get(), KNOB_BOUNDS);
    place(back_slider.get(), KNOB_BOUNDS);
    place(top_button.get(), TOP_BOUNDS);
    place(value_label.get(), TOP_BOUNDS);
    place(bottom_button.get(), BOTTOM_BOUNDS);
    place(bottom_label.get(), BOTTOM_BOUNDS);
}

// Serves the parts and, through mouseEnter, the control's own surface. The value text appears on
// the first entry and stays while the pointer moves among the parts.
void Velkora_Ui_DualSlider::part_entered(juce::Component& part)
{
    if (!show_value)
    {
        show_value = true;
        refresh_value_texts();
    }
    // The popup is offered only when both options exist; part_exited tests the same conditions, so
    // opening and closing match.
    if (&part == top_button.get() && host != nullptr && option_a_parameter != nullptr && option_b_parameter != nullptr)
        host->show_option_popup(*this);
}

void Velkora_Ui_DualSlider::part_exited(juce::Component& part)
{
    if (&part == top_button.get() && host != nullptr && option_a_parameter != nullptr && option_b_parameter != nullptr)
        host->close_option_popup(*this);
    // isMouseOver(true) includes the children, so going from the knob to a button does not hide
    // the value. Controls that always display their text never clear the flag.
    if (show_value && config->get_value_display_mode() != Config::DISPLAY_TEXT_ALWAYS && !isMouseOver(true))
    {
        show_value = false;
        refresh_value_texts();
    }
}

void Velkora_Ui_DualSlider::mouseEnter(const juce::MouseEvent&)
{
    part_entered(*this);
}

void Velkora_Ui_DualSlider::mouseExit(const juce::MouseEvent&)
{
    part_exited(*this);
}

void Velkora_Ui_DualSlider::sliderValueChanged(juce::Slider* slider)
{
    // Without a front parameter nothing is edited, not even through a back knob. This also covers
    // the time during set_up, before the parameters are stored.
    if (front_parameter == nullptr)
        return;
    if (midi_learn_router.is_learning())
    {
        // With a back parameter the router gets both candidates and the knob that was moved. A
        // back knob for a modulation amount has no parameter of its own, so the front parameter is
        // passed alone.
        if (back_parameter != nullptr)
            midi_learn_router.choose_targets(*front_parameter, *back_parameter, slider);
        else
            midi_learn_router.choose_target(*front_parameter, slider);
        // Learning picks the target; the value stays as it was.
        refresh_values();
    }
    else if (slider == front_slider.get())
        front_parameter->set_value(static_cast<float>(slider->getValue()));
    else if (modulation_parameter != nullptr)
        modulation_parameter->set_modulation_amount(static_cast<float>(slider->getValue()));
    else if (back_parameter != nullptr)
        back_parameter->set_value(static_cast<float>(slider->getValue()));
    after_edit(slider);
}

// Offers the MIDI learn popup for the parameter that was moved. A changed modulation amount counts
// as the front parameter, as there is no back parameter then.
void Velkora_Ui_DualSlider::after_edit(juce::Slider* moved)
{
    if (host == nullptr)
        return;
    Parameter* const edited = moved == back_slider.get() && back_parameter != nullptr ? back_parameter
                                                                                      : front_parameter;
    if (edited != nullptr)
        host->show_midi_learn_popup(edited->get_midi_control(), *this);
}

// Tells the host when a drag begins and ends. Nothing is sent while learning, since a movement
// then picks a target and edits no value.
void Velkora_Ui_DualSlider::send_gesture(juce::Slider& slider, bool begin)
{
    if (front_parameter == nullptr || midi_learn_router.is_learning())
        return;
    int index = front_parameter->get_info().host_index;
    // The modulation amount is addressed by the index right after its parameter's: with the front
    // parameter at 12, its amount is 13. The host's numbering must keep the two next to each
    // other.
    if (&slider == back_slider.get())
        index = back_parameter != nullptr ? back_parameter->get_info().host_index
                                          : front_parameter->get_info().host_index + 1;
    refresher.processor.send_gesture(index, begin);
}

void Velkora_Ui_DualSlider::sliderDragStarted(juce::Slider* slider)
{
    send_gesture(*slider, true);
}

void Velkora_Ui_DualSlider::sliderDragEnded(juce::Slider* slider)
{
    send_gesture(*slider, false);
}

// Reached when the user has typed a value; the refreshes set the label without a notification and
// do not lead here. The number goes through the configuration to become a parameter value, and the
// refresh then writes the text again with its unit.
void Velkora_Ui_DualSlider::labelTextChanged(juce::Label* label)
{
    if (label != value_label.get() || !label->isEnabled() || front_parameter == nullptr)
        return;
    front_parameter->set_value(config->value_from_text(static_cast<float>(number_from_text(label->getText()))));
    refresh();
}

// The bottom button swaps the knobs and changes no value. The top button does one of three things,
// tested in this order: it picks a learn target, runs the configuration's own action, or toggles
// its parameter, where any value other than 0 becomes 0.
void Velkora_Ui_DualSlider::buttonClicked(juce::Button* button)
{
    if (button == bottom_button.get())
    {
        show_back_slider(!is_back_slider_shown());
        arrange_front_and_back();
        return;
    }
    if (button != top_button.get() || top_button_parameter == nullptr)
        return;
    if (option_a_parameter != nullptr)
        option_a_parameter->set_value(0.0f);
    if (option_b_parameter != nullptr)
        option_b_parameter->set_value(0.0f);
    if (midi_learn_router.is_learning())
        midi_learn_router.choose_target(*top_button_parameter, top_button.get());
    else if (config->has_top_button_action())
        config->on_top_button_action();
    else
        top_button_parameter->set_value(top_button_parameter->get_value() == 0.0f ? 1.0f : 0.0f);
    refresh();
    if (host != nullptr)
        host->show_midi_learn_popup(top_button_parameter->get_midi_control(), *top_button);
}

// Stores the factory, program and user return values as properties of each knob. A back knob gets
// either the front parameter's modulation amounts or the values of its own parameter.
void Velkora_Ui_DualSlider::update_return_values()
{
    const auto write = [](juce::Slider* knob, float factory, float program)
    {
        if (knob == nullptr)
            return;
        juce::NamedValueSet& properties = knob->getProperties();
        properties.set(FACTORY_RETURN_VALUE, factory);
        properties.set(PROGRAM_RETURN_VALUE, program);
        // The user value starts as the factory value the first time and is kept from then on, so
        // calling this again with new factory or program values does not overwrite it.
        const float user = static_cast<float>(properties.getWithDefault(USER_RETURN_VALUE, USER_RETURN_UNSET));
        properties.set(USER_RETURN_VALUE, user == USER_RETURN_UNSET ? factory : user);
    };
    if (front_parameter != nullptr)
    {
        const ParameterInfo& info = front_parameter->get_info();
        write(front_slider.get(), info.factory_value, info.program_value);
        if (modulation_parameter != nullptr)
            write(back_slider.get(), info.factory_modulation_amount, info.program_modulation_amount);
    }
    if (back_parameter != nullptr)
        write(back_slider.get(), back_parameter->get_info().factory_value, back_parameter->get_info().program_value);
}
}  // namespace velkora
