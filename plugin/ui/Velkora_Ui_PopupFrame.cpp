/*
 * Provides the common base of the popups: a themed panel scaled from design units, and on top of
 * it a frame with option buttons and sliders tied to parameters. Slider moves go out to a
 * parameter and its remote control through sliderValueChanged(), while changes from elsewhere come
 * in when refresh_edited_controls() polls. Each detected change starts a short timer run that
 * repaints the popup and its related control. The free functions at the end copy parameter values,
 * draw the preview views and set up labels and sliders.
 */
#include "Velkora_Ui_PopupFrame.h"

#include "DesignSpace.h"

#include "ButtonStates.h"
#include "MidiLearnRouter.h"
#include "UiLookAndFeel.h"
#include "Velkora_Ui_Refresher.h"
#include "data/VelkoraSynthData.h"
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"

namespace velkora
{
namespace
{
constexpr float OUTLINE = 1.0f;
// The pointer's base, in design units.
constexpr float POINTER_HALF_WIDTH = 10.0f;
constexpr float CODE_OFF = 0.0f;
constexpr float CODE_ON = 1.0f;
// The popups' own text colours for their sliders.
const juce::Colour SLIDER_TEXT_COLOUR{0xffffff00};
const juce::Colour SLIDER_TEXT_BACKGROUND{0xff161616};

const juce::DropShadow POPUP_SHADOW{juce::Colours::black.withAlpha(0.5f), 8, {2, 3}};

constexpr const char* CLOSE_TOOLTIP = "Close this pop up. \n(ESC is your friend)";
constexpr const char* AUTO_SWITCH_TOOLTIP =
    "OPTION: auto switch this pop up to its siblings on any mouse action at a sibling.\n"
    "(e.g. from one OSC input to another one of the same filter)";
constexpr const char* AUTO_CLOSE_TOOLTIP =
    "OPTION: auto close this popup on any unrelated mouse action.\n(e.g. click the main user interface)";

// The preview views' own colours.
const juce::Colour VIEW_TOP{0xff1a1a1a};
const juce::Colour VIEW_BOTTOM{0xff050505};
const juce::Colour VIEW_OUTLINE{0xff151515};
constexpr float VIEW_CORNER = 3.0f;

// The related control's repaint area reaches its glow and outline.
constexpr int RELATED_GROW_LEFT_TOP = 1;
constexpr int RELATED_GROW_RIGHT_BOTTOM = 2;
}  // namespace

// The pointer tip starts at the middle of the top edge until set_pointer() moves it.
Velkora_Ui_PopupPanel::Velkora_Ui_PopupPanel(int width, int height, int theme, bool pointer)
    : theme_index(theme)
    , design_width(width)
    , design_height(height)
    , has_pointer(pointer)
    , pointer_x(static_cast<float>(width) * 0.5f)
    , shadower(POPUP_SHADOW)
{
    // Sets the index on the panel itself, which paint() needs to find its theme; the children get
    // theirs from apply_theme().
    getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    setWantsKeyboardFocus(false);
    shadower.setOwner(this);
}

void Velkora_Ui_PopupPanel::set_pointer(float design_x)
{
    if (pointer_x == design_x)
        return;
    pointer_x = design_x;
    repaint();
}

juce::Rectangle<int> Velkora_Ui_PopupPanel::scaled(juce::Rectangle<int> design) const
{
    return design_to_pixels(*this, design_width, design_height, design);
}

void Velkora_Ui_PopupPanel::apply_theme()
{
    set_theme_index_deep(*this, theme_index);
}

void Velkora_Ui_PopupPanel::paint(juce::Graphics& g)
{
    auto* look = dynamic_cast<UiLookAndFeel*>(&getLookAndFeel());
    // Without the UiLookAndFeel there are no section colours to use, so nothing is drawn.
    if (look == nullptr)
        return;
    const SectionTheme& theme = look->theme_of(*this);
    // Pixels per design unit, across and down. In a popup shown at twice its design height y is 2,
    // so the panel starts 20 pixels below the top and its corner radius is 20.
    const float x = static_cast<float>(getWidth()) / static_cast<float>(design_width);
    const float y = static_cast<float>(getHeight()) / static_cast<float>(design_height);
    const float top = has_pointer ? static_cast<float>(POINTER_HEIGHT) * y : 0.0f;
    // Half the outline width is taken off because a stroke is centred on its path; otherwise its
    // outer half would fall outside the component and be clipped.
    const juce::Rectangle<float> area =
        getLocalBounds().toFloat().withTrimmedTop(top).reduced(OUTLINE * 0.5f);
    const juce::Colour outline(theme.colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]);
    g.setColour(juce::Colour(theme.colours[SectionTheme::AREA_COLOUR]));
    g.fillRoundedRectangle(area, CORNER * y);
    g.setColour(outline);
    g.drawRoundedRectangle(area, CORNER * y, OUTLINE);
    if (!has_pointer)
        return;

    const float tip = pointer_x * x;
    const float half = POINTER_HALF_WIDTH * x;
    juce::Path pointer;
    // The base reaches one outline width into the panel, so the triangle joins the outline without
    // a gap. It is filled with the outline colour still set from above.
    pointer.addTriangle(tip, 0.0f, tip - half, top + OUTLINE, tip + half, top + OUTLINE);
    g.fillPath(pointer);
}

Velkora_Ui_PopupFrame::Velkora_Ui_PopupFrame(Velkora_Ui_Refresher& owner, PopupHost& popup_host,
                                             juce::Component& related, int design_width, int design_height,
                                             int theme, const juce::String& copy_tooltip,
                                             const juce::String& paste_tooltip)
    : Velkora_Ui_PopupPanel(design_width, design_height, theme)
    , Velkora_Ui_Refreshable(owner)
    , host(popup_host)
    , related_control(related)
{
    close_button.setTooltip(CLOSE_TOOLTIP);
    auto_switch_button.setTooltip(AUTO_SWITCH_TOOLTIP);
    auto_close_button.setTooltip(AUTO_CLOSE_TOOLTIP);
    copy_button.setTooltip(copy_tooltip);
    paste_button.setTooltip(paste_tooltip);
    for (juce::TextButton* button :
         {&close_button, &auto_switch_button, &auto_close_button, &copy_button, &paste_button})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    refresh_options();
}

Velkora_Ui_PopupFrame::~Velkora_Ui_PopupFrame()
{
    // A repaint run may still be going when the popup is deleted.
    stopTimer();
}

void Velkora_Ui_PopupFrame::buttonClicked(juce::Button* button)
{
    // Returns at once, skipping the option refresh below, since the popup is on its way out.
    if (button == &close_button)
        return host.close_popup(*this);
    if (button == &auto_switch_button)
        synth_data.auto_switch_env_popup.toggle();
    else if (button == &auto_close_button)
        synth_data.auto_close_env_popup.toggle();
    else if (button == &copy_button)
        copy_to_clipboard();
    else if (button == &paste_button)
        paste_from_clipboard();
    else
        other_button_clicked(*button);
    // Runs after every other click, so a toggled option shows its new state immediately.
    refresh_options();
}

void Velkora_Ui_PopupFrame::refresh_options()
{
    const bool auto_switch = synth_data.auto_switch_env_popup.get_value_as_bool();
    const bool auto_close = synth_data.auto_close_env_popup.get_value_as_bool();
    show_state(auto_switch_button, auto_switch ? CODE_ON : CODE_OFF, auto_switch);
    show_state(auto_close_button, auto_close ? CODE_ON : CODE_OFF, auto_close);
}

// Spreads the ticks over slightly more than the motor time: 200 gives 200 / 10 + 5 = 25 ms, and 10
// ticks last 250 ms. The offset also covers what the integer division drops. Calling this during a
// run restores the full tick count, so a steady stream of changes keeps the picture moving.
void Velkora_Ui_PopupFrame::follow_changes()
{
    const int interval = synth_data.smooth_motor_time.get_value_as_int() / FOLLOW_INTERVAL_DIVISOR
                         + FOLLOW_INTERVAL_OFFSET_MS;
    ticks_left = FOLLOW_TICKS;
    startTimer(std::max(1, interval));
}

void Velkora_Ui_PopupFrame::timerCallback()
{
    repaint();
    // The repaint goes through the parent because the glow lies outside the control's own bounds.
    // The negative trims enlarge the rectangle.
    if (juce::Component* parent = related_control.getParentComponent())
        parent->repaint(related_control.getBounds()
                            .withTrimmedLeft(-RELATED_GROW_LEFT_TOP)
                            .withTrimmedTop(-RELATED_GROW_LEFT_TOP)
                            .withTrimmedRight(-RELATED_GROW_RIGHT_BOTTOM)
                            .withTrimmedBottom(-RELATED_GROW_RIGHT_BOTTOM));
    if (--ticks_left <= 0)
        stopTimer();
}

// The current values count as already seen, so an existing difference between parameter and remote
// is not copied over. The slider itself is not set here; the first refresh_edited_controls() does
// that, so controls should be added before it. All three objects are kept as pointers and must
// stay alive while the popup uses them.
void Velkora_Ui_PopupFrame::add_edited_control(juce::Slider& slider, Parameter& parameter, Parameter& remote)
{
    slider.addListener(this);
    edited_controls.push_back({&slider, &parameter, &remote, parameter.get_value(), remote.get_value()});
}

// Works in two passes: remote controls that moved are first written into their parameters, then
// the parameters are compared with what the sliders last showed. A parameter changed from
// elsewhere therefore reaches its slider too, but is not written back to the remote.
bool Velkora_Ui_PopupFrame::refresh_edited_controls()
{
    // The remote controls are polled, not listened to: MIDI and the host move
    // them on the audio thread, which must not call into the editor.
    for (EditedControl& control : edited_controls)
    {
        const float remote = control.remote->get_value();
        if (remote == control.remote_seen)
            continue;
        control.remote_seen = remote;
        control.parameter->set_value(remote);
    }
    bool changed = !shown_once;
    for (const EditedControl& control : edited_controls)
        changed = changed || control.parameter->get_value() != control.shown;
    if (!changed)
        return false;
    shown_once = true;
    for (EditedControl& control : edited_controls)
    {
        control.shown = control.parameter->get_value();
        // A slider held by the mouse is left alone, so it does not jump under the user's hand.
        // Setting the others without notification keeps sliderValueChanged() from treating this as
        // an edit.
        if (!control.slider->isMouseButtonDown())
            control.slider->setValue(control.shown, juce::dontSendNotification);
    }
    follow_changes();
    return true;
}

void Velkora_Ui_PopupFrame::sliderValueChanged(juce::Slider* slider)
{
    for (EditedControl& control : edited_controls)
    {
        if (control.slider != slider)
            continue;
        if (midi_learn_router.is_learning())
        {
            midi_learn_router.choose_target(*control.remote, slider);
            // While learning, the move only picks the target, so the slider goes back to the
            // parameter's value.
            slider->setValue(control.parameter->get_value(), juce::dontSendNotification);
        }
        else
        {
            const auto value = static_cast<float>(slider->getValue());
            control.parameter->set_value(value);
            control.remote->set_value(value);
            // Reads the remote back so the next poll does not mistake this edit for an outside
            // change. The shown value is left as it was, so that poll still notices the new
            // parameter value and starts the repaint run.
            control.remote_seen = control.remote->get_value();
        }
        host.show_midi_learn_popup(control.remote->get_midi_control(), *slider);
        return;
    }
}

// Values are paired by position, and the copy stops at the end of the shorter list.
void copy_values(const std::vector<Parameter*>& from, const std::vector<Parameter*>& to)
{
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
        to[i]->set_value(from[i]->get_value());
}

void paint_preview_frame(juce::Graphics& g, juce::Rectangle<float> view)
{
    g.setGradientFill(
        juce::ColourGradient(VIEW_TOP, view.getX(), view.getY(), VIEW_BOTTOM, view.getX(), view.getBottom(), false));
    g.fillRoundedRectangle(view, VIEW_CORNER);
    g.setColour(VIEW_OUTLINE);
    g.drawRoundedRectangle(view, VIEW_CORNER, OUTLINE);
}

// The row axis points down, so higher values give smaller y. In a view 101 pixels high starting at
// 0, low 0.2 and high 0.7 give y 80 and 30, a bar 50 pixels tall. Values outside 0 to 1 are
// clamped, and a bar is at least one pixel tall, so a flat curve stays visible.
void paint_column_bar(juce::Graphics& g, juce::Rectangle<float> view, int column, float low, float high)
{
    const float height = view.getHeight() - 1.0f;
    // Whole pixels, so the thin curve keeps its colour instead of blending.
    const int y_high = juce::roundToInt(view.getY() + height * (1.0f - juce::jlimit(0.0f, 1.0f, high)));
    const int y_low = juce::roundToInt(view.getY() + height * (1.0f - juce::jlimit(0.0f, 1.0f, low)));
    g.fillRect(juce::roundToInt(view.getX()) + column, y_high, 1, std::max(1, y_low - y_high));
}

void set_up_value_label(juce::Label& label, juce::Label::Listener& listener)
{
    // Editing starts on a double click, not a single one, and losing the focus keeps the typed
    // text.
    label.setEditable(false, true, false);
    label.setJustificationType(juce::Justification::centred);
    label.addListener(&listener);
}

// The listener may be null, which suits sliders passed to add_edited_control(), since that
// registers the frame itself.
void set_up_popup_slider(juce::Slider& slider, juce::Slider::SliderStyle style, double minimum, double maximum,
                         double interval, const juce::String& tooltip, juce::Slider::Listener* listener)
{
    slider.setSliderStyle(style);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange(minimum, maximum, interval);
    slider.setTooltip(tooltip);
    slider.setWantsKeyboardFocus(false);
    // Knobs draw their background ring only when opaque.
    slider.setOpaque(style == juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setColour(juce::Slider::textBoxTextColourId, SLIDER_TEXT_COLOUR);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, SLIDER_TEXT_BACKGROUND);
    if (listener != nullptr)
        slider.addListener(listener);
}
}  // namespace velkora
