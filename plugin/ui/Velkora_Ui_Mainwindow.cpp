/*
 * Builds the editor window's fixed parts once in the constructor, then places them by scaling
 * design coordinates to the current size. The scale factor and the window size drive each other:
 * update_size() turns the factor into a size, and resized() writes the height reached back as the
 * factor. refresh() compares the live colour sets with the copy last drawn and repaints on a
 * difference. Key, modifier and pointer events change the shared synth data and settings, and
 * decide whether a tooltip window exists and how fast it reacts.
 */
#include "Velkora_Ui_Mainwindow.h"

#include "MainWindowLayout.h"
#include "MidiLearnRouter.h"
#include "VelkoraAudioProcessor.h"
#include "Velkora_Ui_Refresher.h"

#include "data/VelkoraSynthData.h"

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr const char* LOGO_TEXT = "V E L K O R A";
constexpr int TOOLTIP_DELAY_MS = 3000;
constexpr int TOOLTIP_FAST_DELAY_MS = 30;
constexpr int TOOLTIP_ON_DEMAND_DELAY_MS = 20;
constexpr float ROTARY_VELOCITY_SCALE = 1000.0f;  // the linear sensitivity in thousandths

// Picks the branch in apply_slider_handling(). A style not listed here is restyled as a rotary
// slider there, so a further linear style has to be added to this list.
bool is_linear(juce::Slider::SliderStyle style)
{
    using Style = juce::Slider::SliderStyle;
    switch (style)
    {
    case Style::LinearHorizontal:
    case Style::LinearVertical:
    case Style::LinearBar:
    case Style::LinearBarVertical:
    case Style::TwoValueHorizontal:
    case Style::TwoValueVertical:
    case Style::ThreeValueHorizontal:
    case Style::ThreeValueVertical:
        return true;
    default:
        return false;
    }
}

// Both ends count: 60 to 72, C to C, gives 8. An empty range gives 0, and place_keyboard() divides
// by the result, so its range has to hold at least one white key.
int count_white_keys(int from, int to)
{
    int count = 0;
    for (int note = from; note <= to; ++note)
        if (!juce::MidiMessage::isMidiNoteBlack(note))
            ++count;
    return count;
}
}  // namespace

Velkora_Ui_Mainwindow::Velkora_Ui_Mainwindow(VelkoraAudioProcessor& processor, Velkora_Ui_Refresher& owner)
    : juce::AudioProcessorEditor(processor)
    , Velkora_Ui_Refreshable(owner)
    , audio_processor(processor)
{
    // Given explicitly: the process-wide default belongs to whichever instance came last.
    setLookAndFeel(&look_and_feel);
    // Holds only as long as paint() fills the whole area, because JUCE then draws nothing behind
    // the window.
    setOpaque(true);
    // Without this the window could not take the focus that keyPressed() depends on.
    setWantsKeyboardFocus(true);
    getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);

    for (const layout::Section& section : layout::SECTIONS)
    {
        // Sections without a caption get no label. resized() skips the same ones, which keeps the
        // labels and the sections in step.
        if (*section.caption == '\0')
            continue;
        auto caption = std::make_unique<juce::Label>(section.caption, section.caption);
        caption->getProperties().set(UiLookAndFeel::THEME_INDEX, static_cast<int>(section.theme));
        // Clicks on the text reach whatever lies beneath it.
        caption->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*caption);
        captions.push_back(std::move(caption));
    }

    logo = std::make_unique<juce::Label>("logo", LOGO_TEXT);
    logo->getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);
    logo->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*logo);

    meter = std::make_unique<Velkora_Ui_SegmentedMeter>(refresher);
    addAndMakeVisible(*meter);

    // The processor itself is passed as the keyboard state, so notes played on screen go straight
    // into it.
    keyboard = std::make_unique<juce::MidiKeyboardComponent>(processor,
                                                            juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard->getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);
    keyboard->setAvailableRange(layout::KEYBOARD_LOWEST_NOTE, layout::KEYBOARD_HIGHEST_NOTE);
    keyboard->setLowestVisibleKey(layout::KEYBOARD_FIRST_VISIBLE_NOTE);
    // Shortcuts go to the window, not to the keyboard's typing keys.
    keyboard->setWantsKeyboardFocus(false);
    addAndMakeVisible(*keyboard);

    constrainer.setFixedAspectRatio(static_cast<double>(layout::DESIGN_RATIO));
    const juce::Range<float> scale_range(synth_data.ui_scale_factor.get_info().min_value,
                                         synth_data.ui_scale_factor.get_info().max_value);
    // The limits are the design size at the smallest and largest scale factor. A range of 0.5 to 2
    // would allow half to double the design size.
    constrainer.setSizeLimits(juce::roundToInt(layout::DESIGN_WIDTH * scale_range.getStart()),
                              juce::roundToInt(layout::DESIGN_HEIGHT * scale_range.getStart()),
                              juce::roundToInt(layout::DESIGN_WIDTH * scale_range.getEnd()),
                              juce::roundToInt(layout::DESIGN_HEIGHT * scale_range.getEnd()));
    // The host reads the limits and the ratio from the editor's constrainer.
    setConstrainer(&constrainer);
    // Shares the constrainer with the window, so dragging the corner keeps the same ratio and
    // limits.
    corner = std::make_unique<juce::ResizableCornerComponent>(this, &constrainer);
    addAndMakeVisible(*corner);

    // Start from the current sets, so the first refresh() does not see a change that never
    // happened.
    drawn_themes = look_and_feel.get_themes();
    refresher.main_window = this;
    look_and_feel.set_main_window(this);
    audio_processor.set_output_meter(meter.get());

    // Children's pointer events too: the tooltips follow the pointer over the whole window.
    addMouseListener(this, true);
    update_tooltip_window(false);
    apply_slider_handling(*this);
    // Read before setSize(), because resized() overwrites the stored factor with one derived from
    // the rounded height.
    const float factor = synth_data.ui_scale_factor.get_value();
    // This calls resized(), which uses the captions, logo, meter, keyboard and corner without null
    // checks, so all of them have to exist by now.
    setSize(juce::roundToInt(layout::DESIGN_WIDTH * factor), juce::roundToInt(layout::DESIGN_HEIGHT * factor));
    // A second pass, which brings a stored factor too large for the present display down to what
    // fits.
    update_size();
    refresher.startTimer(Velkora_Ui_Refresher::INTERVAL_MS);
}

Velkora_Ui_Mainwindow::~Velkora_Ui_Mainwindow()
{
    look_and_feel.set_main_window(nullptr);
    refresher.main_window = nullptr;
    // Stopped before the list is cleared, so no tick works on a window that is being taken apart.
    refresher.stopTimer();
    // Children unregister after this and find nothing to remove.
    refresher.clear();
    audio_processor.set_output_meter(nullptr);
    removeMouseListener(this);
    // No pointer to a component of this window may outlive it.
    midi_learn_router.forget_highlights();
    tooltip_window.reset();
    // JUCE requires that no component still uses a look and feel when it is deleted. The tooltip
    // window, which was given the same one, is already gone.
    setLookAndFeel(nullptr);
}

// Rounds outwards so that no edge is cut off: x 10 and width 15 at half size span 5 to 12.5, which
// becomes 5 to 13.
juce::Rectangle<int> Velkora_Ui_Mainwindow::scaled(juce::Rectangle<int> design) const
{
    return scaled(design.toFloat()).getSmallestIntegerContainer();
}

// Each axis has its own factor, because rounding to whole pixels can leave the window slightly off
// the design ratio. The full design area still fills it exactly.
juce::Rectangle<float> Velkora_Ui_Mainwindow::scaled(juce::Rectangle<float> design) const
{
    const float sx = static_cast<float>(getWidth()) / layout::DESIGN_WIDTH;
    const float sy = static_cast<float>(getHeight()) / layout::DESIGN_HEIGHT;
    return {design.getX() * sx, design.getY() * sy, design.getWidth() * sx, design.getHeight() * sy};
}

void Velkora_Ui_Mainwindow::refresh()
{
    // A controller learned on the audio thread leaves its highlight to us.
    midi_learn_router.refresh_highlights();
    if (!(look_and_feel.get_themes() == drawn_themes))
    {
        // Copied before the repaint is requested; with a stale copy every later call would repaint
        // again.
        drawn_themes = look_and_feel.get_themes();
        look_and_feel.apply_theme_colours();
        repaint();
    }
}

void Velkora_Ui_Mainwindow::paint(juce::Graphics& g)
{
    const SectionThemes& themes = look_and_feel.get_themes();
    const SectionTheme& background = themes[SectionThemes::SECTION_BACKGROUND];
    g.fillAll(juce::Colour(background.colours[SectionTheme::AREA_COLOUR]));

    // Corners and outlines use the horizontal factor alone, which keeps the corners round.
    const float sx = static_cast<float>(getWidth()) / layout::DESIGN_WIDTH;
    const float corner_size = layout::SECTION_CORNER * sx;
    g.setColour(juce::Colour(background.colours[SectionTheme::BUTTON_OFF_COLOUR]));
    for (const layout::Box& group : layout::GROUPS)
        g.drawRoundedRectangle(scaled(group.rect().toFloat()), corner_size, layout::GROUP_OUTLINE * sx);

    for (const layout::Section& section : layout::SECTIONS)
    {
        g.setColour(juce::Colour(themes[section.theme].colours[SectionTheme::AREA_COLOUR]));
        // A filter section is drawn once per filter row. Row 0 sits at the design position and row
        // 2 two steps lower; the shift is in design units and is scaled with the rectangle.
        const int rows = section.extent == layout::Extent::filter_rows ? layout::FILTER_ROWS : 1;
        for (int row = 0; row < rows; ++row)
            g.fillRoundedRectangle(
                scaled(section.bounds.rect().translated(0, row * layout::FILTER_ROW_STEP).toFloat()), corner_size);
    }
}

void Velkora_Ui_Mainwindow::resized()
{
    // A window without height must not store a factor of 0, from which update_size() would compute
    // an empty window.
    if (getHeight() > 0)
        synth_data.ui_scale_factor.set_value(static_cast<float>(getHeight()) / layout::DESIGN_HEIGHT);

    std::size_t caption_index = 0;
    for (const layout::Section& section : layout::SECTIONS)
    {
        if (*section.caption == '\0')
            continue;
        // The strip along the section's top edge: an inset of 4 moves it 4 right and 4 down and
        // makes it 8 narrower, and the height is fixed.
        const juce::Rectangle<int> area = section.bounds.rect().reduced(layout::CAPTION_INSET, 0)
                                              .withHeight(layout::CAPTION_HEIGHT)
                                              .translated(0, layout::CAPTION_INSET);
        captions[caption_index++]->setBounds(scaled(area));
    }
    logo->setBounds(scaled(layout::LOGO.rect()));
    meter->setBounds(scaled(layout::OUTPUT_METER.rect()));
    place_keyboard();
    corner->setBounds(scaled(layout::CORNER.rect()));
}

void Velkora_Ui_Mainwindow::place_keyboard()
{
    keyboard->setBounds(scaled(layout::KEYBOARD.rect()));
    // Counted from the first visible note, not the lowest available one, since the keys below it
    // are scrolled out. With 35 white keys, a width of 700 gives keys 20 wide.
    const int visible_white_keys = count_white_keys(layout::KEYBOARD_FIRST_VISIBLE_NOTE, layout::KEYBOARD_HIGHEST_NOTE);
    keyboard->setKeyWidth(static_cast<float>(keyboard->getWidth()) / static_cast<float>(visible_white_keys));
    // Set again after the width, because the keyboard may move its first key while it lays itself
    // out.
    keyboard->setLowestVisibleKey(layout::KEYBOARD_FIRST_VISIBLE_NOTE);
}

void Velkora_Ui_Mainwindow::update_size()
{
    const float factor = synth_data.ui_scale_factor.get_value();
    float width = layout::DESIGN_WIDTH * factor;
    float height = layout::DESIGN_HEIGHT * factor;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    // With no display found, the size follows from the factor alone.
    if (const juce::Displays::Display* display = displays.getDisplayForRect(getScreenBounds()))
    {
        // Limited at the share itself: a window between 90 and 100 % of the
        // display would otherwise grow on, one step at a time, to fill it.
        const float highest = MAX_SCREEN_SHARE * static_cast<float>(display->userArea.getHeight());
        const float widest = MAX_SCREEN_SHARE * static_cast<float>(display->userArea.getWidth());
        if (height > highest)
        {
            height = highest;
            width = height * layout::DESIGN_RATIO;
        }
        // Checked after the height, and it can only shrink the height further, so both limits
        // hold. With a share of 0.9, a ratio of 2 and a 1920 x 1080 area, a height of 1200 becomes
        // 972, the width 1944 is cut to 1728 and the height ends at 864.
        if (width > widest)
        {
            width = widest;
            height = width / layout::DESIGN_RATIO;
        }
    }
    setSize(juce::roundToInt(width), juce::roundToInt(height));
    // At the limit the size stays and resized() is not called: the factor must
    // still come back, or presses beyond the limit would pile up.
    if (getHeight() > 0)
        synth_data.ui_scale_factor.set_value(static_cast<float>(getHeight()) / layout::DESIGN_HEIGHT);
}

void Velkora_Ui_Mainwindow::change_scale(float step)
{
    auto& factor = synth_data.ui_scale_factor;
    // The new factor is only a request: update_size() replaces it with the one that fits the
    // display.
    factor.set_value(factor.get_value() + step);
    update_size();
}

bool Velkora_Ui_Mainwindow::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    const int code = key.getKeyCode();
    // Escape leaves both MIDI learn and the shift state. With a modifier held it is passed on.
    if (code == juce::KeyPress::escapeKey && !modifiers.isAnyModifierKeyDown())
    {
        midi_learn_router.clear_learn();
        synth_data.shift.set_value(0.0f);
        return true;
    }
    if (modifiers.isCtrlDown())
    {
        const juce::juce_wchar character = key.getTextCharacter();
        // Character and key code are both tested, since with Ctrl held the character may not be
        // the printed one. The equals sign counts because many layouts share its key with plus.
        if (character == '+' || character == '=' || code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd)
        {
            change_scale(SCALE_STEP);
            return true;
        }
        if (character == '-' || code == '-' || code == juce::KeyPress::numberPadSubtract)
        {
            change_scale(-SCALE_STEP);
            return true;
        }
        if (code == 'H' || code == 'h')
        {
            // Asks for the fast mode, which brings up a tooltip window even when tooltips are
            // switched off.
            update_tooltip_window(true);
            return true;
        }
    }
    // Full screen only makes sense for a window of our own, never inside a host's.
    if (code == juce::KeyPress::F11Key && isOnDesktop() && getParentComponent() == nullptr)
    {
        juce::Desktop& desktop = juce::Desktop::getInstance();
        // Toggles: passing null leaves full screen. The false keeps system menus and bars hidden.
        desktop.setKioskModeComponent(desktop.getKioskModeComponent() == this ? nullptr : this, false);
        return true;
    }
    return false;
}

void Velkora_Ui_Mainwindow::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // Shift and Ctrl belong to typing while a text field has the focus.
    if (dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return;
    LookAndFeelSettings& settings = look_and_feel.get_settings();
    const bool shift = modifiers.isShiftDown();
    // Acts on changes only, as this is called for other modifiers too.
    if (shift != synth_data.shift.get_value_as_bool())
    {
        synth_data.shift.set_value(shift ? 1.0f : 0.0f);
        // If Ctrl is still held, the check below finds the flag cleared and sets it again, so
        // pressing Shift during Ctrl keeps the values shown.
        settings.show_values_always.set_value(0.0f);
    }
    const bool ctrl = modifiers.isCtrlDown();
    if (ctrl != settings.show_values_always.get_value_as_bool())
    {
        settings.show_values_always.set_value(ctrl ? 1.0f : 0.0f);
        // Releasing Ctrl passes false, which restores the normal delay or removes the window.
        update_tooltip_window(ctrl);
    }
}

void Velkora_Ui_Mainwindow::mouseEnter(const juce::MouseEvent&)
{
    // The listener also reports entering each child; only the first entry from outside needs an
    // update.
    if (!pointer_inside)
    {
        pointer_inside = true;
        update_tooltip_window(false);
    }
}

void Velkora_Ui_Mainwindow::mouseExit(const juce::MouseEvent&)
{
    // Moving between children exits one and enters the next; only leaving the window counts.
    if (pointer_inside && !isMouseOver(true))
    {
        pointer_inside = false;
        update_tooltip_window(false);
    }
}

void Velkora_Ui_Mainwindow::update_tooltip_window(bool fast)
{
    // A tooltip window asks the windowing system where the pointer is several
    // times a second: it exists only while the pointer is over the editor, so
    // an open editor nobody touches costs next to nothing.
    const bool tooltips_on = synth_data.show_tooltips.get_value_as_bool();
    // A fast request skips both conditions. Otherwise tooltips have to be on and the pointer
    // inside.
    if (!fast && !(tooltips_on && pointer_inside))
    {
        tooltip_window.reset();
        return;
    }
    if (tooltip_window == nullptr)
    {
        tooltip_window = std::make_unique<juce::TooltipWindow>(this);
        tooltip_window->setLookAndFeel(&look_and_feel);
    }
    // With tooltips switched off a window exists only on demand, and shows at once.
    tooltip_window->setMillisecondsBeforeTipAppears(!tooltips_on ? TOOLTIP_ON_DEMAND_DELAY_MS
                                                    : fast       ? TOOLTIP_FAST_DELAY_MS
                                                                 : TOOLTIP_DELAY_MS);
}

// Goes through the whole tree below the component, so sliders nested in panels are reached. The
// component passed in is not itself changed.
void Velkora_Ui_Mainwindow::apply_slider_handling(juce::Component& component)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*>(child))
        {
            if (is_linear(slider->getSliderStyle()))
            {
                const int sensitivity = synth_data.slider_sensi_linear.get_value_as_int();
                // Linear sliders follow the second velocity switch, rotary ones the first.
                slider->setVelocityBasedMode(synth_data.rotary_velocity_mode_second.get_value_as_bool());
                slider->setMouseDragSensitivity(sensitivity);
                // A sensitivity of 250 becomes 0.25 here. The false stops the modifier key from
                // swapping the drag mode, so Ctrl stays free for showing values.
                slider->setVelocityModeParameters(static_cast<double>(sensitivity) / ROTARY_VELOCITY_SCALE, 1, 0.0,
                                                  false, juce::ModifierKeys::ctrlModifier);
            }
            else
            {
                // Either the knob follows the pointer around its centre, or it turns with
                // horizontal and vertical dragging.
                slider->setSliderStyle(synth_data.slider_rotary.get_value_as_bool()
                                           ? juce::Slider::Rotary
                                           : juce::Slider::RotaryHorizontalVerticalDrag);
                // This is the drag distance in pixels for the full range, so a larger value makes
                // the knob turn more slowly.
                slider->setMouseDragSensitivity(synth_data.slider_sensi_rotary.get_value_as_int());
                slider->setVelocityBasedMode(synth_data.rotary_velocity_mode_first.get_value_as_bool());
            }
        }
        apply_slider_handling(*child);
    }
}
}  // namespace velkora
