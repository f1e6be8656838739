/*
 * Builds the editor window of the synth, keeps its controls in step with the parameters and owns
 * the popups and panels that open over it. Children are laid out in design units, recorded once
 * and turned into pixels on each resize, with the scale factor as the link between stored size and
 * window size. Clicks and keys change parameters; a timer tick then reads these back, so changes
 * from the host, MIDI or another thread show up as well. Construction builds children before the
 * first sizing and starts the timer last, and destruction cuts the outside links before the
 * children go.
 */
#include "Velkora_Ui_Mainwindow.h"

#include "DesignSpace.h"

#include "MainWindowLayout.h"
#include "MidiLearnRouter.h"
#include "VelkoraAudioProcessor.h"
#include "ButtonStates.h"
#include "Velkora_Ui_ENVPopup.h"
#include "Velkora_Ui_MFOPopup.h"
#include "Velkora_Ui_MainwindowPopup.h"
#include "Velkora_Ui_Info.h"
#include "Velkora_Ui_MorphConfig.h"
#include "velkora_ui_Credits.h"
#include "velkora_ui_Overlay.h"
#include "Velkora_Ui_OptionPopup.h"
#include "Velkora_Ui_AmpPainter.h"
#include "Velkora_Ui_PlaybackPanel.h"
#include "Velkora_Ui_Refresher.h"

#include "data/VelkoraSynthData.h"
#include "effects/qf_Delay.h"
#include "voice/VelkoraSynthesiserVoice.h"

#include <algorithm>
#include <array>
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

// Button colour codes.
constexpr float CODE_OFF = 0.0f;
constexpr float CODE_ON = 1.0f;
constexpr float CODE_RUNNING_OFF = 2.0f;  // the arpeggiator's current step, switched off
constexpr float CODE_RUNNING_ON = 3.0f;  // the arpeggiator's current step, switched on

// Filter type values of the type buttons, and the values each button stands for.
constexpr std::array<int, Velkora_Ui_Mainwindow::FILTER_TYPE_COUNT> FILTER_TYPE_VALUES{1, 2, 3, 5};

// Several filter types share a button, so this mapping goes one way. Type 6 lights LOW_PASS, but
// clicking LOW_PASS stores FILTER_TYPE_VALUES[LOW_PASS], not 6. Values without a case of their
// own, 5 among them, light PASS. The button type doubles as the index into that array, so the two
// must keep the same order.
int type_button_of(int filter_type)
{
    switch (filter_type)
    {
    case 1:
    case 6:
    case 7:
        return Velkora_Ui_Mainwindow::LOW_PASS;
    case 2:
    case 4:
        return Velkora_Ui_Mainwindow::HIGH_PASS;
    case 3:
        return Velkora_Ui_Mainwindow::BAND_PASS;
    default:
        return Velkora_Ui_Mainwindow::PASS;
    }
}

constexpr int FIRST_ARP_NOTE = 36;
constexpr int KEYBOARD_CHANNEL = 1;
constexpr float RESET_NOTE_VELOCITY = 1.0f;

// Bars and the two- and three-value styles count as linear too. Whatever is not listed is handled
// as a knob by apply_slider_handling(), which then sets a rotary style on it, so a new fader style
// has to be added here.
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

// Both ends count. From 60 to 64 the result is 3, for 60, 62 and 64, since 61 and 63 are black. A
// range whose start lies above its end gives 0.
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
    , envelope_popup{envelope_popup_buttons, synth_data.midi_env_popup, nullptr}
    , mfo_popup{mfo_popup_buttons, synth_data.midi_lfo_popup, nullptr}
{
    // Given explicitly: the process-wide default belongs to whichever instance came last.
    setLookAndFeel(&look_and_feel);
    // An opaque component promises to cover its whole area, which paint() does by filling the
    // background first. Without that fill, stale pixels could remain between the sections.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);

    for (const layout::Section& section : layout::SECTIONS)
    {
        // Sections with an empty caption still get their background in paint(); they just have no
        // label.
        if (*section.caption == '\0')
            continue;
        // The caption strip is inset at both sides and from the top. With an inset of 5 and a
        // caption height of 12, a section at (100, 50) sized 200 by 80 gets a strip at (105, 55)
        // sized 190 by 12.
        const juce::Rectangle<int> area = section.bounds.rect()
                                              .reduced(layout::CAPTION_INSET, 0)
                                              .withHeight(layout::CAPTION_HEIGHT)
                                              .translated(0, layout::CAPTION_INSET);
        add_label(section.caption, section.theme, area);
    }

    logo = std::make_unique<juce::Label>("logo", LOGO_TEXT);
    logo->getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);
    logo->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*logo);
    place(*logo, layout::LOGO.rect());

    // The assertion after the build calls compares the number of dual sliders with this same
    // constant, so a slider added to or removed from a section must be matched there. The check
    // runs in debug builds.
    dual_sliders.reserve(DUAL_SLIDER_COUNT);
    build_oscillator_sections();
    build_filter_sections();
    build_output_and_amp_sections();
    build_eq_and_effect_sections();
    build_morph_section();
    build_arpeggiator_section();
    build_mode_buttons();
    jassert(dual_sliders.size() == DUAL_SLIDER_COUNT);
    if (fill_button != nullptr)
        fill_button->set_hold_handler(this);

    program_bar = std::make_unique<Velkora_Ui_ProgramBar>(synth_data, *this);
    addAndMakeVisible(*program_bar);
    place(*program_bar, layout::PROGRAM_BAR.rect());

    meter = std::make_unique<Velkora_Ui_SegmentedMeter>(refresher);
    addAndMakeVisible(*meter);
    place(*meter, layout::OUTPUT_METER.rect());

    keyboard = std::make_unique<juce::MidiKeyboardComponent>(processor,
                                                             juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard->getProperties().set(UiLookAndFeel::THEME_INDEX, SectionThemes::SECTION_BACKGROUND);
    keyboard->setAvailableRange(layout::KEYBOARD_LOWEST_NOTE, layout::KEYBOARD_HIGHEST_NOTE);
    keyboard->setLowestVisibleKey(layout::KEYBOARD_FIRST_VISIBLE_NOTE);
    // Shortcuts go to the window, not to the keyboard's typing keys.
    keyboard->setWantsKeyboardFocus(false);
    addAndMakeVisible(*keyboard);

    playback_panel = std::make_unique<Velkora_Ui_PlaybackPanel>(SectionThemes::SECTION_BACKGROUND);
    addChildComponent(*playback_panel);
    overlay = std::make_unique<velkora_ui_Overlay>();
    addChildComponent(*overlay);
    auto credits_panel = std::make_unique<velkora_ui_Credits>(audio_processor);
    credits_poper = std::make_unique<CreditsPoper>(*credits_panel, [this]
                                                   { return synth_data.show_tooltips.get_value_as_bool(); });
    credits = std::move(credits_panel);
    addChildComponent(*credits);
    addAndMakeVisible(*credits_poper);
    place(*credits_poper, layout::LOGO.rect());

    // The corner grip and the host both resize through this one constrainer. The smallest and
    // largest sizes come from the range of the scale factor parameter, so dragging stays within
    // what that parameter can store, apart from rounding to whole pixels.
    constrainer.setFixedAspectRatio(static_cast<double>(layout::DESIGN_RATIO));
    const juce::Range<float> scale_range(synth_data.ui_scale_factor.get_info().min_value,
                                         synth_data.ui_scale_factor.get_info().max_value);
    constrainer.setSizeLimits(juce::roundToInt(layout::DESIGN_WIDTH * scale_range.getStart()),
                              juce::roundToInt(layout::DESIGN_HEIGHT * scale_range.getStart()),
                              juce::roundToInt(layout::DESIGN_WIDTH * scale_range.getEnd()),
                              juce::roundToInt(layout::DESIGN_HEIGHT * scale_range.getEnd()));
    // The host reads the limits and the ratio from the editor's constrainer.
    setConstrainer(&constrainer);
    corner = std::make_unique<juce::ResizableCornerComponent>(this, &constrainer);
    addAndMakeVisible(*corner);

    drawn_themes = look_and_feel.get_themes();
    refresher.main_window = this;
    look_and_feel.set_main_window(this);
    audio_processor.set_output_meter(meter.get());

    // This needs the EQ and effect controls and both page buttons to exist, since it uses them
    // without a null check. The window starts on the effects page.
    show_eq(false);
    last_shift = synth_data.shift.get_value_as_bool();
    // Starting from the present count keeps the first refresh() from taking the already loaded
    // program for a change. The forced refresh of the program bar on the next line shows that
    // program.
    last_program_info = synth_data.get_program_info_counter();
    program_bar->refresh_program_bar(true);

    // Children's pointer events too: the tooltips follow the pointer over the
    // whole window, and the popups switch or close on actions elsewhere.
    addMouseListener(this, true);
    addMouseListener(&popup_mouse_watcher, true);
    // The remote choices are taken as already seen, so a number left from earlier does not open a
    // popup as soon as the window appears.
    envelope_popup.seen_choice = synth_data.midi_env_popup.get_value_as_int();
    mfo_popup.seen_choice = synth_data.midi_lfo_popup.get_value_as_int();
    update_tooltip_window(false);
    apply_slider_handling(*this);
    update_return_values();
    const float factor = synth_data.ui_scale_factor.get_value();
    // The factor is read before this call because setSize() runs resized() at once, and resized()
    // writes the factor back from the height in whole pixels. The children, the keyboard and the
    // corner must exist by now, as resized() uses them.
    setSize(juce::roundToInt(layout::DESIGN_WIDTH * factor), juce::roundToInt(layout::DESIGN_HEIGHT * factor));
    update_size();
    if (synth_data.is_osci_open.get_value_as_bool())
        open_close_editor(EDITOR_OSCILLOSCOPE);
    refresh_button_states();
    // Ticks start last: refresh() goes through the program bar, the buttons and the playback panel
    // without checking that they exist.
    refresher.startTimer(Velkora_Ui_Refresher::INTERVAL_MS);
}

Velkora_Ui_Mainwindow::~Velkora_Ui_Mainwindow()
{
    // A program change may still be waiting to be handled. Its handler would use the program bar
    // and the sliders, so it is dropped before anything is taken down.
    cancelPendingUpdate();
    // The countdown holds callbacks that use its button and this window, so it goes while both
    // still exist.
    chorus_cleaner.reset();
    flasher.reset();
    look_and_feel.set_main_window(nullptr);
    // This must come before close_all_editors(). With the link cut, that method leaves the
    // parameter for an open oscilloscope as it is, and the next window opens with the oscilloscope
    // again.
    refresher.main_window = nullptr;
    refresher.stopTimer();
    // Children unregister after this and find nothing to remove.
    refresher.clear();
    close_all_editors();
    envelope_popup.window.reset();
    mfo_popup.window.reset();
    // The processor was handed a plain pointer to the meter. It is withdrawn while the meter still
    // exists, because the processor lives on after the window.
    audio_processor.set_output_meter(nullptr);
    removeMouseListener(&popup_mouse_watcher);
    removeMouseListener(this);
    // No pointer to a component of this window may outlive it.
    midi_learn_router.forget_highlights();
    tooltip_window.reset();
    // JUCE expects no component to refer to a look-and-feel when that is destroyed, so the window
    // lets go of it here, after the popups, editors and tooltip window that were given it
    // explicitly.
    setLookAndFeel(nullptr);
}

Velkora_Ui_DualSlider& Velkora_Ui_Mainwindow::add_dual_slider(ModulationSliderConfigBase* configuration,
                                                              juce::Rectangle<int> design)
{
    // Ownership goes to owned_children, while dual_sliders keeps a plain pointer for the loops
    // over all sliders. Moving the unique_ptr does not move the control, so the reference taken
    // before the move stays valid.
    auto control = std::make_unique<Velkora_Ui_DualSlider>(refresher, configuration);
    Velkora_Ui_DualSlider& added = *control;
    added.set_host(this);
    addAndMakeVisible(added);
    place(added, design);
    dual_sliders.push_back(&added);
    owned_children.push_back(std::move(control));
    return added;
}

juce::TextButton& Velkora_Ui_Mainwindow::add_button(const juce::String& caption, const juce::String& tooltip, int theme,
                                                    juce::Rectangle<int> design)
{
    auto button = std::make_unique<juce::TextButton>(caption, tooltip);
    juce::TextButton& added = *button;
    added.getProperties().set(UiLookAndFeel::THEME_INDEX, theme);
    added.getProperties().set(UiLookAndFeel::COLOUR_CODE, 0.0f);
    // Clicks on all buttons made here arrive in buttonClicked(), which tells them apart by
    // address. A new button needs an entry in one of the lists there or a branch of its own.
    added.addListener(this);
    addAndMakeVisible(added);
    place(added, design);
    owned_children.push_back(std::move(button));
    return added;
}

juce::Label& Velkora_Ui_Mainwindow::add_label(const juce::String& text, int theme, juce::Rectangle<int> design)
{
    auto label = std::make_unique<juce::Label>(text, text);
    juce::Label& added = *label;
    added.getProperties().set(UiLookAndFeel::THEME_INDEX, theme);
    added.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(added);
    place(added, design);
    owned_children.push_back(std::move(label));
    return added;
}

void Velkora_Ui_Mainwindow::place(juce::Component& component, juce::Rectangle<int> design)
{
    // Nothing is positioned yet: the bounds are set by the next resized(). The list holds plain
    // pointers and has no removal, so it suits children that live as long as the window. Popups
    // and editors come and go and are placed by place_popups() instead.
    placed.push_back({&component, design});
}

// The match is by the address of the parameter, not by its value or name. The result is null if no
// slider has it in front.
Velkora_Ui_DualSlider* Velkora_Ui_Mainwindow::find_dual_slider(const Parameter& front) const
{
    for (Velkora_Ui_DualSlider* control : dual_sliders)
        if (control->get_front_parameter() == &front)
            return control;
    return nullptr;
}

juce::TextButton* Velkora_Ui_Mainwindow::find_button(const juce::String& caption) const
{
    // Only direct children are searched, so buttons inside popups or the program bar are not
    // found. If two buttons share a caption, the first in the current child order is returned, and
    // toFront() can change that order.
    for (juce::Component* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

juce::TextButton* Velkora_Ui_Mainwindow::get_switch_button(const Parameter& parameter) const
{
    for (const SwitchButton& entry : switch_buttons)
        if (entry.parameter == &parameter)
            return entry.button;
    return nullptr;
}

juce::TextButton* Velkora_Ui_Mainwindow::get_filter_type_button(int filter, int type) const
{
    // Both numbers must match, since each filter has its own set of type buttons. Null means that
    // this filter has no button of that type.
    for (const TypeButton& entry : type_buttons)
        if (entry.filter == filter && entry.type == type)
            return entry.button;
    return nullptr;
}

juce::TextButton* Velkora_Ui_Mainwindow::get_envelope_popup_button(const ENVData& envelope) const
{
    for (const PopupButton& entry : envelope_popup_buttons)
        if (entry.data == &envelope)
            return entry.button;
    return nullptr;
}

juce::TextButton* Velkora_Ui_Mainwindow::get_mfo_popup_button(const LFOData& modulator) const
{
    for (const PopupButton& entry : mfo_popup_buttons)
        if (entry.data == &modulator)
            return entry.button;
    return nullptr;
}

juce::Rectangle<int> Velkora_Ui_Mainwindow::scaled(juce::Rectangle<int> design) const
{
    return design_to_pixels(*this, layout::DESIGN_WIDTH, layout::DESIGN_HEIGHT, design);
}

juce::Rectangle<float> Velkora_Ui_Mainwindow::scaled(juce::Rectangle<float> design) const
{
    return design_to_pixels(*this, layout::DESIGN_WIDTH, layout::DESIGN_HEIGHT, design);
}

void Velkora_Ui_Mainwindow::refresh()
{
    // A controller learned on the audio thread leaves its highlight to us.
    midi_learn_router.refresh_highlights();
    // The comparison is with the copy last drawn, so a change to the themes made elsewhere is
    // noticed within a tick, while unchanged themes cost no repaint.
    if (!(look_and_feel.get_themes() == drawn_themes))
    {
        drawn_themes = look_and_feel.get_themes();
        look_and_feel.apply_theme_colours();
        repaint();
    }
    // A program change may come from the host or a MIDI program change on
    // another thread: the counter tells us, and the update runs here.
    if (const int info = synth_data.get_program_info_counter(); info != last_program_info)
    {
        last_program_info = info;
        triggerAsyncUpdate();
    }
    program_bar->refresh_program_bar(false);
    follow_remote_popup_choice(envelope_popup);
    follow_remote_popup_choice(mfo_popup);
    // The option popup is destroyed here on a tick, not at the moment closing is asked for. In
    // between, showing it again for the same slider can still call the closing off.
    if (option_popup != nullptr && option_popup->wants_close())
        option_popup.reset();
    refresh_button_states();
    refresh_shift_state();
}

void Velkora_Ui_Mainwindow::paint(juce::Graphics& g)
{
    const SectionThemes& themes = look_and_feel.get_themes();
    const SectionTheme& background = themes[SectionThemes::SECTION_BACKGROUND];
    g.fillAll(juce::Colour(background.colours[SectionTheme::AREA_COLOUR]));

    // Corner radii and outline widths follow the horizontal scale alone. The fixed aspect ratio
    // keeps the vertical scale practically equal to it.
    const float sx = static_cast<float>(getWidth()) / layout::DESIGN_WIDTH;
    const float corner_size = layout::SECTION_CORNER * sx;
    g.setColour(juce::Colour(background.colours[SectionTheme::BUTTON_OFF_COLOUR]));
    for (const layout::Box& group : layout::GROUPS)
        g.drawRoundedRectangle(scaled(group.rect().toFloat()), corner_size, layout::GROUP_OUTLINE * sx);

    for (const layout::Section& section : layout::SECTIONS)
    {
        g.setColour(juce::Colour(themes[section.theme].colours[SectionTheme::AREA_COLOUR]));
        // A section marked filter_rows is described once and painted FILTER_ROWS times, each copy
        // FILTER_ROW_STEP design units below the last. Row 0 is at the section's own place, so
        // other sections are painted just once.
        const int rows = section.extent == layout::Extent::filter_rows ? layout::FILTER_ROWS : 1;
        for (int row = 0; row < rows; ++row)
            g.fillRoundedRectangle(scaled(section.bounds.rect().translated(0, row * layout::FILTER_ROW_STEP).toFloat()),
                                   corner_size);
    }
}

void Velkora_Ui_Mainwindow::resized()
{
    // The window size is the source of the factor, whichever way it was changed. With a design
    // height of 400, a window 600 pixels high stores 1.5. A height of zero is passed over, as it
    // would store a scale from which no size could be regained.
    if (getHeight() > 0)
        synth_data.ui_scale_factor.set_value(static_cast<float>(getHeight()) / layout::DESIGN_HEIGHT);
    for (const Placed& entry : placed)
        entry.component->setBounds(scaled(entry.design));
    place_keyboard();
    corner->setBounds(scaled(layout::CORNER.rect()));
    place_popups();
}

void Velkora_Ui_Mainwindow::place_keyboard()
{
    keyboard->setBounds(scaled(layout::KEYBOARD.rect()));
    // The keys from the first visible one to the top share the whole width: 35 white keys in 700
    // pixels get 20 pixels each. The lowest visible key is set again afterwards, because the new
    // key width changes how many keys fit.
    const int visible_white_keys = count_white_keys(layout::KEYBOARD_FIRST_VISIBLE_NOTE, layout::KEYBOARD_HIGHEST_NOTE);
    keyboard->setKeyWidth(static_cast<float>(keyboard->getWidth()) / static_cast<float>(visible_white_keys));
    keyboard->setLowestVisibleKey(layout::KEYBOARD_FIRST_VISIBLE_NOTE);
}

// Goes from the stored factor to a window size, the opposite direction of resized(). If no display
// is found for the window, the size is not limited.
void Velkora_Ui_Mainwindow::update_size()
{
    const float factor = synth_data.ui_scale_factor.get_value();
    float width = layout::DESIGN_WIDTH * factor;
    float height = layout::DESIGN_HEIGHT * factor;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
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
        // The width is tested after the height limit has been applied, and it can only shrink the
        // size further, so both limits hold at the end. With a ratio of 2 and limits of 900 high
        // and 1600 wide, a wish for 2000 by 1000 becomes 1800 by 900 and then 1600 by 800.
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
    // The step is added to a factor that matches the size on screen, since both resized() and
    // update_size() write it back. Enlarging and then shrinking therefore starts from what the
    // user sees.
    factor.set_value(factor.get_value() + step);
    update_size();
}

// Returns true for the keys used here. Any other key gives false and is passed on, so that the
// host can still use its own shortcuts.
bool Velkora_Ui_Mainwindow::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    const int code = key.getKeyCode();
    // Each press also stops the countdown, MIDI learn and shift, but closes one layer at a time:
    // the envelope popup first, then the other one, and the editors and panels once neither popup
    // is open.
    if (code == juce::KeyPress::escapeKey && !modifiers.isAnyModifierKeyDown())
    {
        chorus_cleaner.reset();
        midi_learn_router.clear_learn();
        synth_data.shift.set_value(0.0f);
        if (envelope_popup.window != nullptr)
            close_popup_of(envelope_popup);
        else if (mfo_popup.window != nullptr)
            close_popup_of(mfo_popup);
        else
            close_all_editors();
        return true;
    }
    if (modifiers.isCtrlDown())
    {
        const juce::juce_wchar character = key.getTextCharacter();
        // With Ctrl held, the text character may be a control code or missing, so the key code is
        // tested too. '=' counts as plus because the two share a key on many keyboards.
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
        // Letters are taken from the key code for the same reason, and put in upper case so that
        // one case label covers both forms.
        switch (juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(code)))
        {
        case 'H':
            update_tooltip_window(true);
            return true;
        case 'E':
            synth_data.animate_envs.toggle();
            return true;
        case 'R':
            synth_data.animate_sliders.toggle();
            return true;
        case 'W':
            overlay->setVisible(!overlay->isVisible());
            overlay->toFront(false);
            return true;
        case 'I':
        case 'A':
            credits->setVisible(!credits->isVisible());
            credits->toFront(false);
            return true;
        case 'M':
        {
            midi_learn_router.toggle_learn();
            // A switch under the pointer becomes the target at once.
            auto* under = dynamic_cast<juce::TextButton*>(
                juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
            // Left out are the buttons that open or steer something, the program bar and anything
            // outside this window. The null test comes first, as the later tests use the pointer.
            // The order also matters below: the click is sent only while learning is on, because
            // on switching learn off it would toggle the parameter instead.
            const bool excluded = under == nullptr || under == midi_button || under == ctrl_button
                                  || under == shift_button || under == poly_button
                                  || std::find(editor_buttons.begin(), editor_buttons.end(), under)
                                         != editor_buttons.end()
                                  || program_bar->isParentOf(under) || !isParentOf(under);
            if (!excluded && midi_learn_router.is_learning())
                under->triggerClick();
            return true;
        }
        default:
            break;
        }
    }
    // Full screen only makes sense for a window of our own, never inside a host's.
    if (code == juce::KeyPress::F11Key && isOnDesktop() && getParentComponent() == nullptr)
    {
        // Works as a toggle: if this window already fills the screen, passing null ends full
        // screen.
        juce::Desktop& desktop = juce::Desktop::getInstance();
        desktop.setKioskModeComponent(desktop.getKioskModeComponent() == this ? nullptr : this, false);
        return true;
    }
    return false;
}

void Velkora_Ui_Mainwindow::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // Capitals and shortcuts while typing a name are not ours.
    if (dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return;
    LookAndFeelSettings& settings = look_and_feel.get_settings();
    const bool shift = modifiers.isShiftDown();
    // This callback runs for a change of any modifier, so each parameter is compared first and
    // written only when its own key differs from it.
    if (shift != synth_data.shift.get_value_as_bool())
    {
        synth_data.shift.set_value(shift ? 1.0f : 0.0f);
        // Pressing Shift ends a value display that was left on. If Ctrl is held too, the
        // comparison below now finds true against false, switches the display on again and asks
        // for the fast tooltips.
        settings.show_values_always.set_value(0.0f);
        refresh_shift_state();
    }
    const bool ctrl = modifiers.isCtrlDown();
    if (ctrl != settings.show_values_always.get_value_as_bool())
    {
        settings.show_values_always.set_value(ctrl ? 1.0f : 0.0f);
        update_tooltip_window(ctrl);
    }
}

void Velkora_Ui_Mainwindow::mouseEnter(const juce::MouseEvent&)
{
    // The window listens to its children as well, so this runs each time the pointer crosses into
    // a control. The flag lets only the first entry through and spares the tooltip update for the
    // rest.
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
    // The normal case needs both tooltips switched on and the pointer inside. A fast request gets
    // a window regardless: after 30 ms with tooltips on, after 20 ms with them off. Without the
    // fast request the delay is 3000 ms. A later call with fast off brings back the long delay or
    // removes the window.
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

// Walks the whole tree below the component, so sliders nested inside dual sliders, the program bar
// or an open popup are reached too. Components made later are not covered until the next call.
void Velkora_Ui_Mainwindow::apply_slider_handling(juce::Component& component)
{
    const bool only_rotary = synth_data.only_use_rotary_sliders.get_value_as_bool();
    for (juce::Component* child : component.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*>(child))
        {
            // The faders of a dual slider become knobs when only knobs are wanted.
            const bool in_dual_slider = dynamic_cast<Velkora_Ui_DualSlider*>(&component) != nullptr;
            if (in_dual_slider && only_rotary && is_linear(slider->getSliderStyle()))
                slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            // The style is asked for again on purpose: a fader just turned into a knob above must
            // take the settings for knobs.
            if (is_linear(slider->getSliderStyle()))
            {
                const int sensitivity = synth_data.slider_sensi_linear.get_value_as_int();
                slider->setVelocityBasedMode(synth_data.rotary_velocity_mode_second.get_value_as_bool());
                slider->setMouseDragSensitivity(sensitivity);
                // The linear setting is used twice, as pixels of drag for the full range and,
                // divided by 1000, as the velocity factor: 250 gives 0.25. The false argument
                // keeps a modifier key from switching the velocity mode during a drag.
                slider->setVelocityModeParameters(static_cast<double>(sensitivity) / ROTARY_VELOCITY_SCALE, 1, 0.0,
                                                  false, juce::ModifierKeys::ctrlModifier);
            }
            else
            {
                slider->setSliderStyle(synth_data.slider_rotary.get_value_as_bool()
                                           ? juce::Slider::Rotary
                                           : juce::Slider::RotaryHorizontalVerticalDrag);
                slider->setMouseDragSensitivity(synth_data.slider_sensi_rotary.get_value_as_int());
                slider->setVelocityBasedMode(synth_data.rotary_velocity_mode_first.get_value_as_bool());
            }
        }
        apply_slider_handling(*child);
    }
}

void Velkora_Ui_Mainwindow::update_return_values()
{
    for (Velkora_Ui_DualSlider* control : dual_sliders)
    {
        // The return values are renewed before the relayout is requested. The flag leaves the
        // layout itself to the slider, so many sliders can be marked in one go.
        control->update_return_values();
        control->set_needs_relayout();
    }
}

// Runs on the message thread. Several program changes that arrive before it gets its turn are
// merged into one update, which reads whatever program is current by then.
void Velkora_Ui_Mainwindow::handleAsyncUpdate()
{
    program_bar->refresh_program_bar(true);
    update_return_values();
}

// The two groups are shown in turn, so exactly one of them is visible. The codes 4 and 5 belong to
// these two buttons, and refresh_button_states() leaves both alone, so the colours set here last
// until the next switch.
void Velkora_Ui_Mainwindow::show_eq(bool state)
{
    eq_shown = state;
    for (juce::Component* component : eq_components)
        component->setVisible(state);
    for (juce::Component* component : effect_components)
        component->setVisible(!state);
    constexpr float chosen = 5.0f;
    constexpr float other = 4.0f;
    eq_button->getProperties().set(UiLookAndFeel::COLOUR_CODE, state ? chosen : other);
    fx_button->getProperties().set(UiLookAndFeel::COLOUR_CODE, state ? other : chosen);
    eq_button->repaint();
    fx_button->repaint();
}

void Velkora_Ui_Mainwindow::apply_shift(bool state)
{
    // Re-arranging every control at once must not interleave with a tick.
    refresher.stopTimer();
    for (Velkora_Ui_DualSlider* control : dual_sliders)
    {
        // Which slider is shown is settled before the arrangement, which can then take it into
        // account. The order should stay the same for both directions of shift.
        control->show_back_slider(state);
        control->arrange_front_and_back();
    }
    refresher.startTimer(Velkora_Ui_Refresher::INTERVAL_MS);
}

// Both the tick and the modifier key handler come here. Comparing with last_shift lets whichever
// comes first do the rearranging, and the other call then returns without stopping the timer.
void Velkora_Ui_Mainwindow::refresh_shift_state()
{
    const bool shift = synth_data.shift.get_value_as_bool();
    if (shift == last_shift)
        return;
    last_shift = shift;
    apply_shift(shift);
}
void Velkora_Ui_Mainwindow::refresh_button_states()
{
    // One code per button and tick: a button written twice would repaint every tick.
    const bool animate_arp = synth_data.animate_arp.get_value_as_bool();
    ARPData& arp = synth_data.get_arp();
    for (const SwitchButton& entry : switch_buttons)
    {
        const bool on = entry.parameter->get_value_as_bool();
        // For an arpeggiator step the four codes combine the switch and the light: on and lit
        // gives 3, off and lit 2, on and unlit 1, off and unlit 0. Other switches match none of
        // the steps and stay at 0 or 1. The final code is settled before show_state() is called
        // once.
        float code = on ? CODE_ON : CODE_OFF;
        if (animate_arp)
            for (int s = 0; s < ARPData::STEP_COUNT; ++s)
                if (entry.parameter == &arp.step[s] && voice.get_step_light(s) > 0.0f)
                    code = on ? CODE_RUNNING_ON : CODE_RUNNING_OFF;
        show_state(*entry.button, code, on);
    }
    for (const TypeButton& entry : type_buttons)
    {
        const int shown = type_button_of(synth_data.get_flt(entry.filter).filter_type.get_value_as_int());
        show_state(*entry.button, shown == entry.type ? CODE_ON : CODE_OFF, shown == entry.type);
    }
    for (const Popup* popup : {&envelope_popup, &mfo_popup})
        for (const PopupButton& entry : popup == &envelope_popup ? envelope_popup_buttons : mfo_popup_buttons)
        {
            // The opener is remembered as the address of a list entry, so the button lists must
            // not be changed or moved while a popup is open.
            const bool open = popup->window != nullptr && popup->opener == &entry;
            show_state(*entry.button, open ? CODE_ON : CODE_OFF, open);
        }
    for (int kind = 0; kind < EDITOR_COUNT; ++kind)
    {
        const bool open = open_editor != nullptr && open_editor_kind == kind;
        show_state(*editor_buttons[static_cast<std::size_t>(kind)], open ? CODE_ON : CODE_OFF, open);
    }
    const bool learning = midi_learn_router.is_learning();
    show_state(*midi_button, learning ? CODE_ON : CODE_OFF, learning);
    const bool values = look_and_feel.get_settings().show_values_always.get_value_as_bool();
    show_state(*ctrl_button, values ? CODE_ON : CODE_OFF, values);
    const bool shift = synth_data.shift.get_value_as_bool();
    show_state(*shift_button, shift ? CODE_ON : CODE_OFF, shift);
    const bool poly = playback_panel->isVisible();
    show_state(*poly_button, poly ? CODE_ON : CODE_OFF, poly);
}

// In learn mode a click picks the parameter for a controller and leaves its value alone; otherwise
// it toggles. The popup call is made in both cases, because outside learn mode it just removes a
// learn popup that is still there.
void Velkora_Ui_Mainwindow::click_switch(juce::TextButton& button, Parameter& parameter)
{
    if (midi_learn_router.is_learning())
        midi_learn_router.choose_target(parameter, &button);
    else
        parameter.toggle();
    show_midi_learn_popup(parameter.get_midi_control(), button);
    refresh_button_states();
}

// The lists are searched first and each hit returns, so the single buttons are compared only when
// no list knows the clicked one. The paths that return early refresh the button states themselves.
void Velkora_Ui_Mainwindow::buttonClicked(juce::Button* clicked)
{
    for (const SwitchButton& entry : switch_buttons)
        if (entry.button == clicked)
            return click_switch(*entry.button, *entry.parameter);
    for (const TypeButton& entry : type_buttons)
        if (entry.button == clicked)
        {
            Parameter& type = synth_data.get_flt(entry.filter).filter_type;
            if (midi_learn_router.is_learning())
                midi_learn_router.choose_target(type, entry.button);
            else
                type.set_value(static_cast<float>(FILTER_TYPE_VALUES[static_cast<std::size_t>(entry.type)]));
            show_midi_learn_popup(type.get_midi_control(), *entry.button);
            return refresh_button_states();
        }
    for (const PopupButton& entry : envelope_popup_buttons)
        if (entry.button == clicked)
            return open_close_popup(envelope_popup, entry);
    for (const PopupButton& entry : mfo_popup_buttons)
        if (entry.button == clicked)
            return open_close_popup(mfo_popup, entry);
    for (int kind = 0; kind < EDITOR_COUNT; ++kind)
        if (editor_buttons[static_cast<std::size_t>(kind)] == clicked)
            return open_close_editor(kind);

    if (clicked == poly_button)
        playback_panel->setVisible(!playback_panel->isVisible());
    else if (clicked == midi_button)
        midi_learn_router.toggle_learn();
    else if (clicked == ctrl_button)
        click_switch(*ctrl_button, look_and_feel.get_settings().show_values_always);
    else if (clicked == shift_button)
        click_switch(*shift_button, synth_data.shift);
    else if (clicked == eq_button || clicked == fx_button)
        show_eq(clicked == eq_button);
    else if (clicked == reset_button)
        reset_arpeggiator();
    else if (clicked == speed_multi_reset_button)
        synth_data.get_arp().speed_multi.set_value(0.0f);
    refresh_button_states();
}

void Velkora_Ui_Mainwindow::reset_arpeggiator()
{
    // Both overrides are cleared before the restart is requested, so that neither is still set
    // when the note below is played.
    synth_data.arp_on_always.set_value(0.0f);
    synth_data.arp_off_always.set_value(0.0f);
    // The engine is the audio thread's: it starts the pattern over at its next block.
    voice.request_arp_reset();
    // The offset moves the trigger note: 0 plays note 36 and 12 plays note 48. The same note is
    // released right away, so no key is left sounding as held.
    const int note = FIRST_ARP_NOTE + synth_data.arp_note_offset.get_value_as_int();
    audio_processor.noteOn(KEYBOARD_CHANNEL, note, RESET_NOTE_VELOCITY);
    audio_processor.noteOff(KEYBOARD_CHANNEL, note, 0.0f);
    flasher = std::make_unique<ButtonFlasher>(*this, *reset_button, true, 1);
}

void Velkora_Ui_Mainwindow::flasher_finished(ButtonFlasher& finished)
{
    // Ignores a flasher that has since been replaced: a second press of the reset button makes a
    // new one, and that must not be removed on behalf of the old.
    if (flasher.get() == &finished)
        flasher.reset();
}

void Velkora_Ui_Mainwindow::open_close_popup(Popup& popup, const PopupButton& opener)
{
    // This has to be worked out before the reset, which forgets the opener. Pressing the button of
    // the open popup closes it; any other button of the same list replaces it, so each of the two
    // kinds has at most one window.
    const bool same = popup.window != nullptr && popup.opener == &opener;
    popup.window.reset();
    popup.opener = nullptr;
    if (!same)
    {
        const int theme = opener.control->get_config().get_colour_theme();
        // Which list the entry came from decides the cast. Entries of the envelope list must point
        // to ENVData and those of the other list to LFOData.
        if (&popup == &envelope_popup)
            popup.window = std::make_unique<Velkora_Ui_ENVPopup>(refresher, *this, *static_cast<ENVData*>(opener.data),
                                                                 *opener.control, theme);
        else
            popup.window = std::make_unique<Velkora_Ui_MFOPopup>(refresher, *this, *static_cast<LFOData*>(opener.data),
                                                                 *opener.control, theme);
        popup.window->setLookAndFeel(&look_and_feel);
        popup.opener = &opener;
        // Pointing from its left end where it fits to the right of the button.
        const int popup_width = juce::roundToInt(static_cast<float>(popup.window->get_design_width()) * scale_x());
        // The side is chosen once at opening and kept through later resizes. With a window 1000
        // wide and a popup 400 wide, a button at x 500 ends at 900 and opens to the right, while
        // one at 700 would reach 1100 and opens to the left.
        popup.left = opener.button->getX() + popup_width <= getWidth();
        addAndMakeVisible(*popup.window);
        place_popups();
    }
    refresh_button_states();
}

void Velkora_Ui_Mainwindow::close_popup_of(Popup& popup)
{
    popup.window.reset();
    popup.opener = nullptr;
    refresh_button_states();
}

// Finds the popup by its address, so an unknown component changes nothing. The first two kinds
// also have an opening button to switch off, which close_popup_of() takes care of; the others are
// simply destroyed.
void Velkora_Ui_Mainwindow::close_popup(juce::Component& popup)
{
    if (envelope_popup.window.get() == &popup)
        close_popup_of(envelope_popup);
    else if (mfo_popup.window.get() == &popup)
        close_popup_of(mfo_popup);
    else if (option_popup.get() == &popup)
        option_popup.reset();
    else if (midi_learn_popup.get() == &popup)
        midi_learn_popup.reset();
}

void Velkora_Ui_Mainwindow::follow_remote_popup_choice(Popup& popup)
{
    const int choice = popup.remote_choice.get_value_as_int();
    // Acts on a change of the number, not on the number itself. Otherwise a popup opened or closed
    // by mouse would be undone on the next tick.
    if (choice == popup.seen_choice)
        return;
    popup.seen_choice = choice;
    for (const PopupButton& entry : popup.buttons)
        if (entry.number == choice)
        {
            // open_close_popup() toggles, so calling it for the popup that is already open would
            // close it. A number that no entry carries closes the window instead.
            if (popup.window == nullptr || popup.opener != &entry)
                open_close_popup(popup, entry);
            return;
        }
    close_popup_of(popup);
}

bool Velkora_Ui_Mainwindow::is_in_popup(const juce::Component* component) const
{
    for (const juce::Component* popup : {static_cast<const juce::Component*>(envelope_popup.window.get()),
                                         static_cast<const juce::Component*>(mfo_popup.window.get()),
                                         static_cast<const juce::Component*>(option_popup.get()),
                                         static_cast<const juce::Component*>(midi_learn_popup.get())})
        if (popup != nullptr && (popup == component || popup->isParentOf(component)))
            return true;
    return false;
}

void Velkora_Ui_Mainwindow::mouse_action_for_popups(const juce::MouseEvent& event)
{
    const juce::Component* source = event.eventComponent;
    if (is_in_popup(source))
        return;
    const auto* slider = dynamic_cast<const Velkora_Ui_DualSlider*>(source);
    // The pointer is mostly over a part inside the dual slider, so the search goes up through the
    // parents to find the control it belongs to.
    if (slider == nullptr && source != nullptr)
        slider = source->findParentComponentOfClass<Velkora_Ui_DualSlider>();
    // An opening button does its own opening and closing on the click.
    const auto is_opener = [source](const PopupButton& entry) { return entry.button == source; };
    if (std::any_of(envelope_popup_buttons.begin(), envelope_popup_buttons.end(), is_opener)
        || std::any_of(mfo_popup_buttons.begin(), mfo_popup_buttons.end(), is_opener))
        return;
    const bool auto_switch = synth_data.auto_switch_env_popup.get_value_as_bool();
    const bool auto_close = synth_data.auto_close_env_popup.get_value_as_bool();
    for (Popup* popup : {&envelope_popup, &mfo_popup})
    {
        if (popup->window == nullptr)
            continue;
        const PopupButton* sibling = nullptr;
        for (const PopupButton& entry : popup->buttons)
            if (slider != nullptr && entry.control == slider)
                sibling = &entry;
        // A slider that belongs to the same list switches the popup to its own data if auto switch
        // is on, and otherwise leaves it open, even with auto close set. Auto close applies to
        // actions elsewhere. Both popups are judged separately, so one action can switch one and
        // close the other.
        if (sibling != nullptr)
        {
            if (sibling != popup->opener && auto_switch)
                open_close_popup(*popup, *sibling);
        }
        else if (auto_close)
        {
            close_popup_of(*popup);
        }
    }
}

void Velkora_Ui_Mainwindow::colours_changed()
{
    // Copying the themes first keeps the next refresh() from seeing a difference and repainting
    // everything a second time.
    drawn_themes = look_and_feel.get_themes();
    look_and_feel.apply_theme_colours();
    repaint();
}

void Velkora_Ui_Mainwindow::settings_reloaded()
{
    apply_slider_handling(*this);
    update_tooltip_window(false);
    colours_changed();
}

void Velkora_Ui_Mainwindow::close_setup()
{
    // The test is needed because the call toggles: with another editor open, or with none, it
    // would open the setup instead of closing it.
    if (open_editor_kind == EDITOR_SETUP)
        open_close_editor(EDITOR_SETUP);
}

void Velkora_Ui_Mainwindow::show_midi_learn_popup(MIDIControl& control, juce::Component& near)
{
    // The old popup goes first in any case, so a call outside learn mode serves to close it, and
    // in learn mode the new one replaces it at the new control.
    midi_learn_popup.reset();
    if (!midi_learn_router.is_learning())
        return;
    const int theme = static_cast<int>(near.getProperties().getWithDefault(UiLookAndFeel::THEME_INDEX, 0));
    midi_learn_popup = std::make_unique<Velkora_Ui_MainwindowPopup>(refresher, *this, &control, theme);
    midi_learn_popup->setLookAndFeel(&look_and_feel);
    midi_learn_anchor = &near;
    addAndMakeVisible(*midi_learn_popup);
    place_popups();
}

void Velkora_Ui_Mainwindow::show_option_popup(Velkora_Ui_DualSlider& slider)
{
    const ModulationSliderConfigBase& config = slider.get_config();
    // A slider without both option parameters gets no popup. An option popup open for another
    // slider then stays as it is.
    if (config.get_option_a_parameter() == nullptr || config.get_option_b_parameter() == nullptr)
        return;
    // For the same slider the existing popup is kept and a pending request to close it is
    // withdrawn, which avoids rebuilding it as the pointer moves about.
    if (option_popup != nullptr && &option_popup->get_control() == &slider)
        return option_popup->cancel_close();
    option_popup = std::make_unique<Velkora_Ui_OptionPopup>(refresher, slider, config.get_colour_theme());
    option_popup->setLookAndFeel(&look_and_feel);
    addAndMakeVisible(*option_popup);
    place_popups();
}

void Velkora_Ui_Mainwindow::close_option_popup(Velkora_Ui_DualSlider& slider)
{
    // A request from a slider that no longer owns the popup is ignored; otherwise leaving one
    // slider could close the popup just opened for the next.
    if (option_popup != nullptr && &option_popup->get_control() == &slider)
        option_popup->request_close();
}

std::unique_ptr<juce::Component> Velkora_Ui_Mainwindow::make_editor(int kind)
{
    switch (kind)
    {
        case EDITOR_OSCILLOSCOPE:
            return std::make_unique<Velkora_Ui_AmpPainter>(audio_processor);
        case EDITOR_MORPH:
            return std::make_unique<Velkora_Ui_MorphConfig>(refresher);
        case EDITOR_SETUP:
            return std::make_unique<Velkora_Ui_GlobalSettings>(audio_processor, refresher, *this);
        default:
            return std::make_unique<Velkora_Ui_Info>();
    }
}

void Velkora_Ui_Mainwindow::open_close_editor(int kind)
{
    // Taken before everything is closed, as that resets the kind to -1. Asking for the open editor
    // closes it; asking for another closes the first and opens the new one, so at most one is
    // open.
    const bool same = open_editor != nullptr && open_editor_kind == kind;
    close_all_editors();
    if (!same)
    {
        open_editor = make_editor(kind);
        open_editor->setLookAndFeel(&look_and_feel);
        open_editor_kind = kind;
        addAndMakeVisible(*open_editor);
        if (kind == EDITOR_OSCILLOSCOPE)
            synth_data.is_osci_open.set_value(1.0f);
        place_popups();
    }
    refresh_button_states();
}

void Velkora_Ui_Mainwindow::close_all_editors()
{
    if (overlay != nullptr)
        overlay->setVisible(false);
    if (credits != nullptr)
        credits->setVisible(false);
    if (playback_panel != nullptr)
        playback_panel->setVisible(false);
    // The parameter keeps the choice for the next window, so it is cleared when the user closes
    // the oscilloscope or opens another editor, but not during destruction, when the refresher no
    // longer points to this window.
    if (open_editor_kind == EDITOR_OSCILLOSCOPE && open_editor != nullptr && refresher.main_window == this)
        synth_data.is_osci_open.set_value(0.0f);
    open_editor.reset();
    open_editor_kind = -1;
    midi_learn_popup.reset();
    option_popup.reset();
}

float Velkora_Ui_Mainwindow::scale_x() const
{
    return static_cast<float>(getWidth()) / static_cast<float>(layout::DESIGN_WIDTH);
}

float Velkora_Ui_Mainwindow::scale_y() const
{
    return static_cast<float>(getHeight()) / static_cast<float>(layout::DESIGN_HEIGHT);
}

// Runs on each resize and whenever a popup or editor opens, as these are not in the list of placed
// children. The toFront() calls take effect in order, so the credits end up above the playback
// panel and that above the popups. Their false argument leaves the keyboard focus where it is.
void Velkora_Ui_Mainwindow::place_popups()
{
    const float x_scale = scale_x();
    const float y_scale = scale_y();
    const auto size_of = [x_scale, y_scale](const Velkora_Ui_PopupPanel& popup)
    {
        return juce::Rectangle<int>(juce::roundToInt(static_cast<float>(popup.get_design_width()) * x_scale),
                                    juce::roundToInt(static_cast<float>(popup.get_design_height()) * y_scale));
    };
    // An anchor may sit inside another component, such as a dual slider, so its bounds are
    // converted from its parent's coordinates to those of this window.
    const auto in_window = [this](const juce::Component& component)
    { return getLocalArea(component.getParentComponent(), component.getBounds()); };
    for (Popup* popup : {&envelope_popup, &mfo_popup})
    {
        if (popup->window == nullptr || popup->opener == nullptr)
            continue;
        Velkora_Ui_PopupFrame& window = *popup->window;
        juce::Rectangle<int> bounds = size_of(window);
        const juce::Rectangle<int> anchor = in_window(*popup->opener->button);
        // The pointer sits under the button: near the popup's left or right end.
        const float unit = static_cast<float>(bounds.getWidth()) / static_cast<float>(window.get_design_width());
        // The unit is the number of pixels per design unit: a popup 500 units wide shown at 400
        // pixels has 0.8. Opening to the left with an offset of 50 units, its left edge lies 400 -
        // 40 = 360 pixels left of the button's edge.
        const int left = popup->left ? anchor.getX() - juce::roundToInt(POPUP_LEFT_OFFSET * unit)
                                     : anchor.getX() - (bounds.getWidth() - juce::roundToInt(POPUP_RIGHT_OFFSET * unit));
        bounds.setPosition(left, anchor.getBottom());
        bounds = bounds.constrainedWithin(getLocalBounds());
        window.setBounds(bounds);
        // Worked out after the popup has been pushed back into the window, so the pointer still
        // meets the middle of the button. With the middle at 700, the popup at 600 and a unit of
        // 0.8, it is set to 125 design units.
        window.set_pointer(static_cast<float>(anchor.getCentreX() - bounds.getX()) / unit);
        window.toFront(false);
    }
    if (option_popup != nullptr)
    {
        juce::Rectangle<int> bounds = size_of(*option_popup);
        const EventButton* top = option_popup->get_control().get_top_button();
        // The popup goes beside the top button, centred on its height. A slider without such a
        // button serves as the anchor itself.
        const juce::Rectangle<int> anchor = top != nullptr ? in_window(*top) : in_window(option_popup->get_control());
        bounds.setPosition(anchor.getRight(), anchor.getCentreY() - bounds.getHeight() / 2);
        option_popup->setBounds(bounds.constrainedWithin(getLocalBounds()));
        option_popup->toFront(false);
    }
    if (midi_learn_popup != nullptr)
    {
        juce::Rectangle<int> bounds = size_of(*midi_learn_popup);
        // The anchor may have been deleted since the popup opened. In that case an empty rectangle
        // in the middle of the window takes its place.
        juce::Component* anchor_component = midi_learn_anchor.getComponent();
        const juce::Rectangle<int> anchor =
            anchor_component != nullptr ? in_window(*anchor_component) : getLocalBounds().withSizeKeepingCentre(0, 0);
        bounds.setPosition(anchor.getCentreX() - bounds.getWidth() / 2, anchor.getBottom());
        bounds = bounds.constrainedWithin(getLocalBounds());
        midi_learn_popup->setBounds(bounds);
        const float unit = static_cast<float>(bounds.getWidth()) / static_cast<float>(midi_learn_popup->get_design_width());
        midi_learn_popup->set_pointer(static_cast<float>(anchor.getCentreX() - bounds.getX()) / unit);
        midi_learn_popup->toFront(false);
    }
    if (open_editor != nullptr)
        open_editor->setBounds(scaled(layout::EDITOR_AREA.rect()));
    if (playback_panel != nullptr)
    {
        playback_panel->setBounds(scaled(layout::PLAYBACK_PANEL.rect()));
        playback_panel->toFront(false);
    }
    if (overlay != nullptr)
        overlay->setBounds(getLocalBounds());
    if (credits != nullptr)
    {
        credits->setBounds(
            scaled(juce::Rectangle<int>(velkora_ui_Credits::DESIGN_WIDTH, velkora_ui_Credits::DESIGN_HEIGHT))
                .withCentre(getLocalBounds().getCentre()));
        credits->toFront(false);
    }
}

bool Velkora_Ui_Mainwindow::is_clearing_countdown_running() const
{
    return chorus_cleaner != nullptr && chorus_cleaner->is_running();
}

void Velkora_Ui_Mainwindow::cancel_clearing_countdown()
{
    chorus_cleaner.reset();
}

// Starts the same countdown as holding the button, but marked as forced, so releasing the button
// does not stop it. If a countdown is already running, the call cancels it instead. Without a fill
// button nothing happens.
void Velkora_Ui_Mainwindow::start_forced_clearing()
{
    if (fill_button != nullptr)
        toggle_modulation_slider_top_button(*fill_button, true);
}

void Velkora_Ui_Mainwindow::toggle_modulation_slider_top_button(juce::Button& button, bool forced)
{
    // A second press during the countdown cancels it and does not start a new one. A countdown
    // that has ended but still exists is replaced further down.
    if (chorus_cleaner != nullptr && chorus_cleaner->is_running())
    {
        chorus_cleaner.reset();
        return;
    }
    // The looper belongs to the audio thread: clearing only raises its flag.
    auto* const event_button = dynamic_cast<EventButton*>(&button);
    // The callbacks keep plain pointers to the button and this window, so the countdown must not
    // outlive either. For a button that is not an EventButton the first callback reports that the
    // pointer is not over it.
    chorus_cleaner = std::make_unique<ChorusCleaner>(
        button, forced,
        [event_button]
        {
            return event_button != nullptr && event_button->is_pointer_over();
        },
        [this]
        {
            voice.get_output_stage().clear_record();
        });
}

void Velkora_Ui_Mainwindow::hold_started(EventButton& button)
{
    toggle_modulation_slider_top_button(button, false);
}

bool Velkora_Ui_Mainwindow::hold_released(EventButton&)
{
    // Releasing stops a countdown that was started by holding. The result is true only if this
    // call stopped one; with none running, or with a forced one, it is false and nothing changes.
    if (chorus_cleaner == nullptr || !chorus_cleaner->is_running() || chorus_cleaner->is_forced())
        return false;
    chorus_cleaner.reset();
    return true;
}
}  // namespace velkora
