/*
 * Runs the setup window, where section colours, theme files, three switches and four settings
 * sliders are edited. A colour from the selector, the hex label or a paste is written into the
 * look and feel's themes, and colours_loaded() then updates this window and tells the host.
 * Parameters work the other way round: refresh() reads them and adjusts the buttons and sliders to
 * match. Controls are registered once with a design rectangle, and resized() turns those
 * rectangles into pixels. The section clipboard is static, so a copied section outlives the
 * window.
 */
#include "Velkora_Ui_GlobalSettings.h"

#include "DesignSpace.h"

#include "Velkora_Ui_Info.h"

#include "data/LookAndFeelSettings.h"
#include "data/VelkoraSynthData.h"
#include "files/SettingsFiles.h"

namespace velkora
{
namespace
{
// Carries the section index with the button, because the buttons are not in index order: ARP is
// the fifth button, yet its name is sixth in SECTION_NAMES.
struct SectionChoice
{
    int section;
    const char* caption;
    const char* tooltip;
};

// In the order of their buttons.
constexpr std::array<SectionChoice, Velkora_Ui_GlobalSettings::EDITABLE_SECTIONS> SECTION_CHOICES{{
    {SectionThemes::SECTION_OSCILLATORS, "OSC", "Click to edit the colours of the OSC section."},
    {SectionThemes::SECTION_FM, "FM", "Click to edit the colours of the FM section."},
    {SectionThemes::SECTION_FILTERS, "FILTER", "Click to edit the colours of the FILTER section."},
    {SectionThemes::SECTION_FX_EQ_AMP, "FX/EQ", "Click to edit the colours of the FX/EQ section."},
    {SectionThemes::SECTION_ARPEGGIATOR, "ARP", "Click to edit the colours of the ARP section."},
    {SectionThemes::SECTION_MORPH, "MORPH", "Click to edit the colours of the MORPH section."},
    {SectionThemes::SECTION_MASTER_OUT, "MASTER OUT", "Click to edit the colours of the MASTER OUT section."},
    {SectionThemes::SECTION_BACKGROUND, "BACKGROUND", "Click to edit the colours of the background section."},
}};

// By section index.
constexpr std::array<const char*, Velkora_Ui_GlobalSettings::EDITABLE_SECTIONS> SECTION_NAMES{
    "SECTION: Oscillators", "SECTION: FM",          "SECTION: Filters", "SECTION: FX/EQ / AMP",
    "SECTION:: MAster Out", "SECTION: Arpeggiator", "SECTION: Morph",   "SECTION: Background"};

// The slot is stored with the row so that buttons can be found by slot whatever their place in the
// list. The caption also serves as tooltip; the name is shown in the element label.
struct ElementChoice
{
    SectionTheme::Slot slot;
    const char* caption;
    const char* name;
};

// In the order of their buttons.
constexpr std::array<ElementChoice, SectionTheme::SLOT_COUNT> ELEMENT_CHOICES{{
    {SectionTheme::AREA_COLOUR, "Section BACKGROUND", "ELEMENT: Section Background"},
    {SectionTheme::AREA_FONT_COLOUR, "Section FONT", "ELEMENT: Section Labels"},
    {SectionTheme::BUTTON_ON_COLOUR, "Button ON", "ELEMENT: Button On"},
    {SectionTheme::BUTTON_OFF_COLOUR, "Button OFF or BACKGROUND", "ELEMENT: Button OFF"},
    {SectionTheme::BUTTON_ON_FONT_COLOUR, "Button font ON ", "ELEMENT: Button Font ON"},
    {SectionTheme::BUTTON_OFF_FONT_COLOUR, "Button font OFF", "ELEMENT: Button Font OFF"},
    {SectionTheme::VALUE_SLIDER_TRACK_COLOUR, "FRONT slider", "ELEMENT: Front Slider"},
    {SectionTheme::VALUE_2_SLIDER_TRACK_COLOUR, "BACK slider", "ELEMENT: Back Slider"},
    {SectionTheme::MOD_SLIDER_TRACK_COLOUR, "MODULATION slider (back)", "ELEMENT: Modulation Slider (back)"},
    {SectionTheme::SLIDER_BG_COLOUR, "Slider BACKGROUND", "ELEMENT: Slider BG"},
    {SectionTheme::DISABLED_TRACK_COLOUR, "Slider DISABLED (currently in background)", "ELEMENT: Slider Disabled"},
    {SectionTheme::OSZI_1, "Oscilloscope 1 (Background of the Oszi  (BG-Section))", "ELEMENT: Oszi 1"},
    {SectionTheme::OSZI_2, "Oscilloscope 2 (only: Filter 2, OSC 2, Amp ENV)", "ELEMENT: Oszi 2"},
    {SectionTheme::OSZI_3, "Oscilloscope 3 (only: Filter 3, OSC 3)", "ELEMENT: Oszi 3"},
}};
// The background section's own background is the window's.
constexpr const char* WINDOW_BACKGROUND_NAME = "ELEMENT: Background";

// A row's position is its index in switch_buttons, and refresh() lights that button from the
// parameter at the same index, so the two orders must agree.
struct SwitchChoice
{
    const char* caption;
    const char* tooltip;
};

constexpr std::array<SwitchChoice, Velkora_Ui_GlobalSettings::SWITCH_COUNT> SWITCH_CHOICES{{
    {"ANI-ENV'S", "Turn amp animations on buttons on or off."},
    {"ANI-MORPH", "Turn morph animations on sliders on or off."},
    {"TOOLTIPS",
     "Turn tooltips on or off.\n\nPress the \"CTRL\" + \"h\" on your keyboard to show the tooltip if this option is "
     "turned off."},
}};

// Row n describes settings_sliders[n] and, in refresh(), the parameter at n; a change of order has
// to be made in these places together.
struct SliderChoice
{
    const char* caption;
    const char* tooltip;
};

// In the order of the look and feel's settings sliders.
constexpr std::array<SliderChoice, UiLookAndFeel::SETTINGS_SLIDER_COUNT> SLIDER_CHOICES{{
    {"MORPH GLIDE (ms)", "How long a morph or program change glides to its new values, in milliseconds."},
    {"LINEAR SLIDER SENSITIVITY", "How far a linear slider moves for the distance you drag it."},
    {"ROTARY KNOB SENSITIVITY", "How far a knob turns for the distance you drag it."},
    {"MIDI PICK UP WINDOW", "How near a controller must come to a value before it takes the value over."},
}};

constexpr const char* AUDIO_CAPTION_NAME = "AUDIO & CPU";
constexpr const char* MOTTO = "One voice, three oscillators, endless shapes.";
constexpr const char* CREDIT_LINE = "Made by the Velkora project.";
constexpr const char* SAVE_SETTINGS_TOOLTIP = "Save Global Settings (auto saves on Velkora shutdown)";
constexpr const char* LOAD_SETTINGS_TOOLTIP = "Load Global Settings";

constexpr int SELECTOR_FLAGS = juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                               | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;
// Eight digits carry alpha, red, green and blue; six leave the alpha out.
constexpr int HEX_DIGITS = 8;
constexpr int OPAQUE_HEX_DIGITS = 6;
// Values of the COLOUR_CODE property that set_colour_code() writes to show a button as on or off.
constexpr float BUTTON_ON = 1.0f;
constexpr float BUTTON_OFF = 0.0f;
// A caption in the colour of a button that is on.
constexpr float CAPTION_COLOUR_CODE = 13.0f;
constexpr float GROUP_CORNER = 8.0f;
constexpr float GROUP_OUTLINE = 1.5f;
constexpr float GROUP_OUTLINE_ALPHA = 0.35f;
constexpr float MARKER_SHARE = 0.5f;

// Design rectangles: four columns (elements, colour selector, themes and
// settings file, switches and sliders), each framed as a group.
constexpr int TOP = 14;
constexpr int BOTTOM = 514;
constexpr int GROUP_MARGIN = 8;
constexpr int ROW_HEIGHT = 30;
constexpr int CAPTION_HEIGHT = 28;

constexpr int ELEMENTS_LEFT = 36;
constexpr int ELEMENTS_WIDTH = 396;
constexpr int MARKER_LEFT = 20;
constexpr int MARKER_WIDTH = 12;
constexpr int SECTION_BUTTON_WIDTH = 95;
// Four buttons need 3 * 99 + 95 = 392 units, which fits the column's 396.
constexpr int SECTION_BUTTON_STEP = 99;
constexpr int SECTION_BUTTONS_PER_ROW = 4;
constexpr int SECTION_BUTTON_HEIGHT = 28;
constexpr int SECTION_ROW_STEP = 32;
constexpr int SECTION_LABEL_TOP = 80;
constexpr int ELEMENT_LABEL_TOP = 110;
constexpr int ELEMENTS_TOP = 146;
constexpr int ELEMENT_HEIGHT = 23;
// The fourteenth row starts at 146 + 13 * 26 = 484 and ends at 507, just above BOTTOM. Another
// element would need a smaller step.
constexpr int ELEMENT_STEP = 26;

constexpr int SELECTOR_LEFT = 456;
constexpr int SELECTOR_WIDTH = 336;
constexpr int SELECTOR_HEIGHT = 366;
constexpr int COLOUR_ROW_TOP = 394;
constexpr int SECTION_ROW_TOP = 430;
constexpr int FOR_ALL_TOP = 470;
constexpr int ROW_LABEL_WIDTH = 160;
constexpr int ROW_BUTTON_WIDTH = 84;
// Label, gap and two buttons fill the selector's width exactly: 160 + 4 + 88 + 84 = 336.
constexpr int ROW_BUTTON_STEP = 88;

constexpr int THEMES_LEFT = 816;
constexpr int THEMES_WIDTH = 300;
constexpr int THEME_BOX_TOP = 50;
constexpr int THEME_BUTTONS_TOP = 90;
constexpr int AUDIO_CAPTION_TOP = 150;
constexpr int LOAD_SETTINGS_TOP = 186;
constexpr int SAVE_SETTINGS_TOP = 224;
constexpr int MOTTO_TOP = 430;
constexpr int CREDIT_TOP = 466;
constexpr int TEXT_LINE_HEIGHT = 26;
constexpr int THREE_BUTTON_WIDTH = 96;
// Three buttons fill the themes column exactly: 2 * 102 + 96 = 300.
constexpr int THREE_BUTTON_STEP = 102;

constexpr int MISC_LEFT = 1136;
constexpr int MISC_WIDTH = 296;
constexpr int MISC_CAPTION_WIDTH = 190;
constexpr int CLOSE_WIDTH = 90;
constexpr int SWITCHES_TOP = 50;
constexpr int SLIDERS_TOP = 100;
constexpr int SLIDER_CAPTION_HEIGHT = 24;
constexpr int SLIDER_HEIGHT = 28;
// Caption and slider take 24 + 28 = 52 units, which leaves 18 before the next caption.
constexpr int SLIDER_STEP = 70;
constexpr int SLIDER_TEXT_BOX_WIDTH = 64;
constexpr int SLIDER_TEXT_BOX_HEIGHT = 20;

// Widens a column by the margin on its four sides: left 456 and width 336 become x 448, y 6, width
// 352 and height 516.
juce::Rectangle<int> group_around(int left, int width)
{
    return {left - GROUP_MARGIN, TOP - GROUP_MARGIN, width + 2 * GROUP_MARGIN, BOTTOM - TOP + 2 * GROUP_MARGIN};
}

// The first frame starts at the marker and not at the buttons, so the triangle beside the chosen
// element lies inside it.
std::array<juce::Rectangle<int>, 4> groups()
{
    return {group_around(MARKER_LEFT, ELEMENTS_LEFT + ELEMENTS_WIDTH - MARKER_LEFT),
            group_around(SELECTOR_LEFT, SELECTOR_WIDTH), group_around(THEMES_LEFT, THEMES_WIDTH),
            group_around(MISC_LEFT, MISC_WIDTH)};
}

// Null until the first copy. As a function static it is shared by successive setup windows.
std::unique_ptr<SectionTheme>& section_clipboard()
{
    static std::unique_ptr<SectionTheme> clipboard;
    return clipboard;
}

// Descends into the children because a composite such as the colour selector has parts of its own
// that need the index too. Children added later are not reached, so components are marked when
// they are added.
void set_theme(juce::Component& component)
{
    component.getProperties().set(UiLookAndFeel::THEME_INDEX, Velkora_Ui_GlobalSettings::THEME);
    for (juce::Component* child : component.getChildren())
        set_theme(*child);
}

// JUCE returns -1 for a character that is no hex digit.
bool is_hex_digit(juce::juce_wchar character)
{
    return juce::CharacterFunctions::getHexDigitValue(character) >= 0;
}
}  // namespace

// Everything the setup edits is reached through the refresher; the processor names whose editor this is.
Velkora_Ui_GlobalSettings::Velkora_Ui_GlobalSettings(VelkoraAudioProcessor&, Velkora_Ui_Refresher& refresher_in,
                                                     SetupHost& setup_host)
    : Velkora_Ui_Refreshable(refresher_in)
    , host(setup_host)
    , colour_selector(SELECTOR_FLAGS)
    , copy_colour_button("COPY", "Copy current colour to clipboard.")
    , paste_colour_button("PASTE", "Paste colour from clipboard.")
    , copy_section_button("COPY", "Copy this section colours to clipboard.")
    , paste_section_button("PASTE", "Paste section colours from clipboard.")
    , for_all_button("FOR ALL", "Enable this option to change colours for an element over all sections.")
    , save_theme_button("SAVE", "Replace this theme.")
    , save_as_theme_button("SAVE AS", "Save theme under new name.")
    , delete_theme_button("DELETE", "Delete selected theme.")
    , load_settings_button("Load Global Settings", LOAD_SETTINGS_TOOLTIP)
    , save_settings_button("Save Global Settings", SAVE_SETTINGS_TOOLTIP)
    , close_button("CLOSE", "Close setup.")
{
    // Set before the children are added, which then find this look and feel through their parent.
    setLookAndFeel(&look_and_feel);
    set_theme(*this);

    for (std::size_t index = 0; index < SECTION_CHOICES.size(); ++index)
    {
        const SectionChoice& choice = SECTION_CHOICES[index];
        section_buttons[index] = std::make_unique<juce::TextButton>(choice.caption, choice.tooltip);
        // Kept for buttonClicked() and refresh_colour_state(), which know a button only by its
        // position.
        section_of_button[index] = choice.section;
        // Fills rows of four: button 5 goes to column 1, row 1, so to x 36 + 99 = 135 and y 14 +
        // 32 = 46.
        const int column = static_cast<int>(index) % SECTION_BUTTONS_PER_ROW;
        const int row = static_cast<int>(index) / SECTION_BUTTONS_PER_ROW;
        add_button(*section_buttons[index], {ELEMENTS_LEFT + column * SECTION_BUTTON_STEP, TOP + row * SECTION_ROW_STEP,
                                             SECTION_BUTTON_WIDTH, SECTION_BUTTON_HEIGHT});
    }
    add_label(section_label, {ELEMENTS_LEFT, SECTION_LABEL_TOP, ELEMENTS_WIDTH, ROW_HEIGHT});
    add_label(element_label, {ELEMENTS_LEFT, ELEMENT_LABEL_TOP, ELEMENTS_WIDTH, ROW_HEIGHT});
    for (std::size_t index = 0; index < ELEMENT_CHOICES.size(); ++index)
    {
        const ElementChoice& choice = ELEMENT_CHOICES[index];
        // Stored by slot but placed by row, so later code can index the buttons with the slot
        // directly.
        auto& button = element_buttons[static_cast<std::size_t>(choice.slot)];
        button = std::make_unique<juce::TextButton>(choice.caption, choice.caption);
        // These buttons double as colour samples: refresh_colour_state() gives each the colour of
        // its slot.
        button->getProperties().set(UiLookAndFeel::USE_OWN_COLOUR, true);
        add_button(*button, {ELEMENTS_LEFT, ELEMENTS_TOP + static_cast<int>(index) * ELEMENT_STEP, ELEMENTS_WIDTH,
                             ELEMENT_HEIGHT});
    }

    colour_selector.setName("COLOUR SELECTOR");
    set_theme(colour_selector);
    // Edits in the selector arrive in changeListenerCallback().
    colour_selector.addChangeListener(this);
    addAndMakeVisible(colour_selector);
    place(colour_selector, {SELECTOR_LEFT, TOP, SELECTOR_WIDTH, SELECTOR_HEIGHT});

    hex_label.setTooltip("Paste your RGB colour code here.");
    // Opens on a single or double click; the last argument makes a loss of focus keep the typed
    // text instead of discarding it.
    hex_label.setEditable(true, true, false);
    hex_label.addListener(this);
    add_label(hex_label, {SELECTOR_LEFT, COLOUR_ROW_TOP, ROW_LABEL_WIDTH, ROW_HEIGHT});
    // add_label() has just switched mouse clicks off, so they must be switched on again after it
    // or the label could not be edited.
    hex_label.setInterceptsMouseClicks(true, true);
    hex_label.getProperties().set(UiLookAndFeel::INVERTED_LABEL, true);
    hex_label.setOpaque(true);
    add_button(copy_colour_button, {SELECTOR_LEFT + ROW_LABEL_WIDTH + 4, COLOUR_ROW_TOP, ROW_BUTTON_WIDTH, ROW_HEIGHT});
    add_button(paste_colour_button,
               {SELECTOR_LEFT + ROW_LABEL_WIDTH + 4 + ROW_BUTTON_STEP, COLOUR_ROW_TOP, ROW_BUTTON_WIDTH, ROW_HEIGHT});
    section_colours_caption.setText("SECTION COLOURS", juce::dontSendNotification);
    add_label(section_colours_caption, {SELECTOR_LEFT, SECTION_ROW_TOP, ROW_LABEL_WIDTH, ROW_HEIGHT});
    add_button(copy_section_button,
               {SELECTOR_LEFT + ROW_LABEL_WIDTH + 4, SECTION_ROW_TOP, ROW_BUTTON_WIDTH, ROW_HEIGHT});
    add_button(paste_section_button,
               {SELECTOR_LEFT + ROW_LABEL_WIDTH + 4 + ROW_BUTTON_STEP, SECTION_ROW_TOP, ROW_BUTTON_WIDTH, ROW_HEIGHT});
    add_button(for_all_button, {SELECTOR_LEFT, FOR_ALL_TOP, SELECTOR_WIDTH, ROW_HEIGHT});

    themes_caption.setText("THEMES", juce::dontSendNotification);
    add_label(themes_caption, {THEMES_LEFT, TOP, THEMES_WIDTH, CAPTION_HEIGHT});
    set_colour_code(themes_caption, CAPTION_COLOUR_CODE);
    theme_box.setName("THEMES");
    theme_box.setTooltip("Select and load a colour preset.");
    // Shown while no item is selected, as when the current theme name is not in the list.
    theme_box.setTextWhenNothingSelected("THEMES");
    theme_box.addListener(this);
    addAndMakeVisible(theme_box);
    set_theme(theme_box);
    place(theme_box, {THEMES_LEFT, THEME_BOX_TOP, THEMES_WIDTH, ROW_HEIGHT});
    add_button(save_theme_button, {THEMES_LEFT, THEME_BUTTONS_TOP, THREE_BUTTON_WIDTH, ROW_HEIGHT});
    add_button(save_as_theme_button,
               {THEMES_LEFT + THREE_BUTTON_STEP, THEME_BUTTONS_TOP, THREE_BUTTON_WIDTH, ROW_HEIGHT});
    add_button(delete_theme_button,
               {THEMES_LEFT + 2 * THREE_BUTTON_STEP, THEME_BUTTONS_TOP, THREE_BUTTON_WIDTH, ROW_HEIGHT});
    // This build has no audio device or load meter to show: the audio caption names the build instead.
    audio_caption.setName(AUDIO_CAPTION_NAME);
    audio_caption.setText(juce::String("VELKORA ") + VELKORA_VERSION, juce::dontSendNotification);
    add_label(audio_caption, {THEMES_LEFT, AUDIO_CAPTION_TOP, THEMES_WIDTH, CAPTION_HEIGHT});
    set_colour_code(audio_caption, CAPTION_COLOUR_CODE);
    add_button(load_settings_button, {THEMES_LEFT, LOAD_SETTINGS_TOP, THEMES_WIDTH, ROW_HEIGHT});
    add_button(save_settings_button, {THEMES_LEFT, SAVE_SETTINGS_TOP, THEMES_WIDTH, ROW_HEIGHT});
    motto_label.setText(MOTTO, juce::dontSendNotification);
    add_label(motto_label, {THEMES_LEFT, MOTTO_TOP, THEMES_WIDTH, TEXT_LINE_HEIGHT});
    credit_label.setText(CREDIT_LINE, juce::dontSendNotification);
    add_label(credit_label, {THEMES_LEFT, CREDIT_TOP, THEMES_WIDTH, TEXT_LINE_HEIGHT});

    misc_caption.setText("MISC", juce::dontSendNotification);
    add_label(misc_caption, {MISC_LEFT, TOP, MISC_CAPTION_WIDTH, CAPTION_HEIGHT});
    set_colour_code(misc_caption, CAPTION_COLOUR_CODE);
    // Has to follow add_label(), which centres the text.
    misc_caption.setJustificationType(juce::Justification::centredLeft);
    add_button(close_button, {MISC_LEFT + MISC_WIDTH - CLOSE_WIDTH, TOP, CLOSE_WIDTH, CAPTION_HEIGHT});
    for (std::size_t index = 0; index < SWITCH_CHOICES.size(); ++index)
    {
        switch_buttons[index] = std::make_unique<juce::TextButton>(SWITCH_CHOICES[index].caption,
                                                                   SWITCH_CHOICES[index].tooltip);
        add_button(*switch_buttons[index], {MISC_LEFT + static_cast<int>(index) * THREE_BUTTON_STEP, SWITCHES_TOP,
                                            THREE_BUTTON_WIDTH, ROW_HEIGHT});
    }
    // Borrowed pointers: the window shows and places these sliders but does not own them.
    settings_sliders = look_and_feel.settings_sliders();
    for (std::size_t index = 0; index < settings_sliders.size(); ++index)
    {
        const int top = SLIDERS_TOP + static_cast<int>(index) * SLIDER_STEP;
        slider_captions[index] = std::make_unique<juce::Label>(SLIDER_CHOICES[index].caption,
                                                               SLIDER_CHOICES[index].caption);
        add_label(*slider_captions[index], {MISC_LEFT, top, MISC_WIDTH, SLIDER_CAPTION_HEIGHT});
        slider_captions[index]->setJustificationType(juce::Justification::centredLeft);
        juce::Slider& slider = *settings_sliders[index];
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        // A first size in design units; resized() replaces it with a scaled one.
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, SLIDER_TEXT_BOX_WIDTH, SLIDER_TEXT_BOX_HEIGHT);
        slider.setTooltip(SLIDER_CHOICES[index].tooltip);
        set_theme(slider);
        addAndMakeVisible(slider);
        place(slider, {MISC_LEFT, top + SLIDER_CAPTION_HEIGHT, MISC_WIDTH, SLIDER_HEIGHT});
    }

    // The list must be filled before show_current_theme() can find a name in it.
    refill_theme_box();
    show_current_theme();
    // Passing the initial section through the normal path sets the selector, the labels and the
    // button states in one go.
    select_section(section);
    refresh();
}

Velkora_Ui_GlobalSettings::~Velkora_Ui_GlobalSettings()
{
    // Goes first, while the button it works on still exists.
    flasher.reset();
    colour_selector.removeChangeListener(this);
    // The settings sliders belong to the look and feel and outlive this window.
    for (juce::Slider* slider : settings_sliders)
        removeChildComponent(slider);
    setLookAndFeel(nullptr);
}

// Prepares a button for this window: theme, colour code, listener and place. A colour code set
// beforehand is kept; otherwise the button starts as off.
juce::TextButton& Velkora_Ui_GlobalSettings::add_button(juce::TextButton& button, juce::Rectangle<int> design)
{
    set_theme(button);
    if (!button.getProperties().contains(UiLookAndFeel::COLOUR_CODE))
        set_colour_code(button, BUTTON_OFF);
    button.addListener(this);
    addAndMakeVisible(button);
    place(button, design);
    return button;
}

// Labels start centred and deaf to the mouse. A caller that wants something else must change it
// after this call, as the hex label and the left-aligned captions do.
juce::Label& Velkora_Ui_GlobalSettings::add_label(juce::Label& label, juce::Rectangle<int> design)
{
    set_theme(label);
    label.setJustificationType(juce::Justification::centred);
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);
    place(label, design);
    return label;
}

// Only records the rectangle; the bounds follow in resized(). The pointer is kept, so the
// component must stay alive for as long as the window can be resized.
void Velkora_Ui_GlobalSettings::place(juce::Component& component, juce::Rectangle<int> design)
{
    placed.push_back({&component, design});
}

void Velkora_Ui_GlobalSettings::set_colour_code(juce::Component& component, float code)
{
    // Returns early so that repeated refreshes do not repaint unchanged controls. The default of
    // -1 equals none of the codes used here, so the first assignment goes through.
    if (static_cast<float>(component.getProperties().getWithDefault(UiLookAndFeel::COLOUR_CODE, -1.0f)) == code)
        return;
    component.getProperties().set(UiLookAndFeel::COLOUR_CODE, code);
    // Changing a property does not redraw a JUCE component by itself.
    component.repaint();
}

void Velkora_Ui_GlobalSettings::resized()
{
    const float x_scale = static_cast<float>(getWidth()) / DESIGN_WIDTH;
    const float y_scale = static_cast<float>(getHeight()) / DESIGN_HEIGHT;
    for (const Placed& item : placed)
        item.component->setBounds(design_to_pixels(*this, DESIGN_WIDTH, DESIGN_HEIGHT, item.design));
    // A slider's text box has a size of its own that setBounds() does not scale: at half the
    // design width, 64 becomes 32.
    const int text_box_width = juce::roundToInt(SLIDER_TEXT_BOX_WIDTH * x_scale);
    const int text_box_height = juce::roundToInt(SLIDER_TEXT_BOX_HEIGHT * y_scale);
    for (juce::Slider* slider : settings_sliders)
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, text_box_width, text_box_height);
}

// Draws the panel, the four group frames and the marker. The frames come from design rectangles
// and are scaled here, since they are not components that resized() could place.
void Velkora_Ui_GlobalSettings::paint(juce::Graphics& g)
{
    paint_editor_panel(g, *this);
    const SectionTheme& theme = look_and_feel.theme_of(*this);
    const auto scale = design_scale(*this, DESIGN_WIDTH, DESIGN_HEIGHT);
    const float x_scale = scale.mat00;
    const juce::Colour font = UiLookAndFeel::colour_of(theme, SectionTheme::AREA_FONT_COLOUR);
    g.setColour(font.withMultipliedAlpha(GROUP_OUTLINE_ALPHA));
    for (const juce::Rectangle<int>& group : groups())
        g.drawRoundedRectangle(group.toFloat().transformedBy(scale), GROUP_CORNER, GROUP_OUTLINE);

    // A marker beside the element being edited.
    const juce::Rectangle<int> chosen = get_element_button(element).getBounds();
    // Mixes two sources: the x values are design units and need scaling, while the button's y and
    // height are already pixels. The marker is centred on the button at half its height.
    const juce::Rectangle<float> marker =
        juce::Rectangle<float>(MARKER_LEFT * x_scale, static_cast<float>(chosen.getY()), MARKER_WIDTH * x_scale,
                               static_cast<float>(chosen.getHeight()))
            .withSizeKeepingCentre(MARKER_WIDTH * x_scale, static_cast<float>(chosen.getHeight()) * MARKER_SHARE);
    // The tip is on the right, towards the button.
    juce::Path triangle;
    triangle.addTriangle(marker.getTopLeft(), marker.getBottomLeft(), {marker.getRight(), marker.getCentreY()});
    g.setColour(font);
    g.fillPath(triangle);
}

// Colours ---------------------------------------------------------------------------------------------------------

std::optional<juce::Colour> Velkora_Ui_GlobalSettings::parse_colour_text(const juce::String& text)
{
    // Accepts text with a leading # or 0x or with neither: #FF8800 becomes the opaque colour
    // FFFF8800, while 80FF8800 keeps its alpha of 80.
    juce::String digits = text.trim();
    if (digits.startsWithChar('#'))
        digits = digits.substring(1);
    else if (digits.startsWithIgnoreCase("0x"))
        digits = digits.substring(2);
    // Other lengths are refused, including the three-digit short form.
    if (digits.length() != HEX_DIGITS && digits.length() != OPAQUE_HEX_DIGITS)
        return std::nullopt;
    // Tested one by one because getHexValue32() has no way to report a bad character.
    for (const juce::juce_wchar character : digits)
        if (!is_hex_digit(character))
            return std::nullopt;
    auto argb = static_cast<juce::uint32>(digits.getHexValue32());
    // Without these bits a six-digit colour would have alpha 0 and be invisible.
    if (digits.length() == OPAQUE_HEX_DIGITS)
        argb |= 0xff000000u;
    return juce::Colour(argb);
}

// Writes the alpha too, so parse_colour_text() turns the text back into the same colour.
juce::String Velkora_Ui_GlobalSettings::colour_text(juce::Colour colour)
{
    return colour.toDisplayString(true);
}

// After this, paste_section() does nothing until another section is copied.
void Velkora_Ui_GlobalSettings::forget_section_clipboard()
{
    section_clipboard().reset();
}

bool Velkora_Ui_GlobalSettings::has_section_clipboard()
{
    return section_clipboard() != nullptr;
}

// Read from the themes each time, so it cannot lag behind a change made elsewhere.
juce::Colour Velkora_Ui_GlobalSettings::chosen_colour() const
{
    return UiLookAndFeel::colour_of(look_and_feel.get_themes()[section], element);
}

void Velkora_Ui_GlobalSettings::select_section(int chosen)
{
    // The index is used unchecked for the themes and SECTION_NAMES, so a number outside the
    // editable sections is dropped here and the old choice stays.
    if (chosen < 0 || chosen >= EDITABLE_SECTIONS)
        return;
    section = chosen;
    show_chosen_colour();
    refresh_colour_state();
    repaint();
}

void Velkora_Ui_GlobalSettings::select_element(SectionTheme::Slot slot)
{
    element = slot;
    show_chosen_colour();
    refresh_colour_state();
    // Moves the marker, which paint() draws beside the chosen button.
    repaint();
}

void Velkora_Ui_GlobalSettings::show_chosen_colour()
{
    // Set silently: showing a colour must not come back through the listener as an edit.
    colour_selector.setCurrentColour(chosen_colour(), juce::dontSendNotification);
    // Text being typed is left alone.
    if (!hex_label.isBeingEdited())
        hex_label.setText(colour_text(chosen_colour()), juce::dontSendNotification);
}

// Writes the colour into the chosen slot of the selected section, or with FOR ALL on into that
// slot of sections 0 to SECTION_COUNT - 1. Other slots stay as they are.
void Velkora_Ui_GlobalSettings::apply_colour(juce::Colour colour)
{
    SectionThemes& themes = look_and_feel.get_themes();
    const int first = for_all ? 0 : section;
    const int last = for_all ? SectionThemes::SECTION_COUNT - 1 : section;
    for (int set = first; set <= last; ++set)
        themes[set].colours[static_cast<std::size_t>(element)] = colour.getARGB();
    colours_loaded();
}

// Text that is no colour changes nothing, and the label goes back to the colour in use.
void Velkora_Ui_GlobalSettings::apply_colour_text(const juce::String& text)
{
    if (const auto colour = parse_colour_text(text))
        apply_colour(*colour);
    else
        show_chosen_colour();
}

void Velkora_Ui_GlobalSettings::copy_section()
{
    auto& clipboard = section_clipboard();
    // The first copy creates the object from a default set; its colours are replaced right below.
    // Later copies reuse it.
    if (clipboard == nullptr)
        clipboard = std::make_unique<SectionTheme>(SectionThemes()[section]);
    clipboard->colours = look_and_feel.get_themes()[section].colours;
}

void Velkora_Ui_GlobalSettings::paste_section()
{
    const auto& clipboard = section_clipboard();
    if (clipboard == nullptr)
        return;
    // Goes to the selected section alone, even with FOR ALL on.
    look_and_feel.get_themes()[section].colours = clipboard->colours;
    colours_loaded();
}

// After any change of the colour sets: everything that shows them follows now.
void Velkora_Ui_GlobalSettings::colours_loaded()
{
    look_and_feel.apply_theme_colours();
    show_chosen_colour();
    refresh_colour_state();
    // Told last, when the look and feel and this window already have the new colours.
    host.colours_changed();
}

void Velkora_Ui_GlobalSettings::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The selector's message arrives later than the change itself. Comparing with the stored
    // colour avoids another round of updates when nothing differs.
    if (source == &colour_selector && colour_selector.getCurrentColour() != chosen_colour())
        apply_colour(colour_selector.getCurrentColour());
}

void Velkora_Ui_GlobalSettings::labelTextChanged(juce::Label* label)
{
    if (label == &hex_label)
        apply_colour_text(hex_label.getText());
}

// Brings the buttons, the labels and the selector's text colour in line with the chosen section
// and element, then remembers the themes it has shown.
void Velkora_Ui_GlobalSettings::refresh_colour_state()
{
    const SectionThemes& themes = look_and_feel.get_themes();
    for (std::size_t index = 0; index < section_buttons.size(); ++index)
        set_colour_code(*section_buttons[index], section_of_button[index] == section ? BUTTON_ON : BUTTON_OFF);
    set_colour_code(for_all_button, for_all ? BUTTON_ON : BUTTON_OFF);
    for (int slot = 0; slot < SectionTheme::SLOT_COUNT; ++slot)
    {
        juce::TextButton& button = *element_buttons[static_cast<std::size_t>(slot)];
        const juce::Colour colour(themes[section].colours[static_cast<std::size_t>(slot)]);
        // The second test matters when the look and feel's default happens to equal the slot's
        // colour: findColour() would match, but the button would have no colour of its own and
        // would follow the default later.
        if (button.findColour(juce::TextButton::buttonColourId) != colour
            || !button.isColourSpecified(juce::TextButton::buttonColourId))
            button.setColour(juce::TextButton::buttonColourId, colour);
    }
    // The selector writes its slider names on its own background: in the window's font colour, as labels are.
    const juce::Colour names = UiLookAndFeel::colour_of(look_and_feel.theme_of(*this), SectionTheme::AREA_FONT_COLOUR);
    if (colour_selector.findColour(juce::ColourSelector::labelTextColourId) != names)
        colour_selector.setColour(juce::ColourSelector::labelTextColourId, names);
    section_label.setText(SECTION_NAMES[static_cast<std::size_t>(section)], juce::dontSendNotification);
    // This one pair of section and slot has a name of its own; other pairs take theirs from
    // ELEMENT_CHOICES.
    const bool window_background = section == SectionThemes::SECTION_BACKGROUND && element == SectionTheme::AREA_COLOUR;
    juce::String element_name = WINDOW_BACKGROUND_NAME;
    if (!window_background)
        for (const ElementChoice& choice : ELEMENT_CHOICES)
            if (choice.slot == element)
                element_name = choice.name;
    element_label.setText(element_name, juce::dontSendNotification);
    // refresh() compares against this copy to notice themes changed from outside.
    shown_themes = themes;
}

// Pulls the state of themes and parameters into the controls. It sends no notifications, so it can
// be called repeatedly without causing edits.
void Velkora_Ui_GlobalSettings::refresh()
{
    const SectionThemes& themes = look_and_feel.get_themes();
    // A theme loaded elsewhere; never while a colour is being dragged.
    if (!(themes == shown_themes) && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        show_chosen_colour();
        refresh_colour_state();
    }
    // In the order of SWITCH_CHOICES, as the index picks the button.
    const std::array<const Parameter*, SWITCH_COUNT> switches{&synth_data.animate_envs, &synth_data.animate_sliders,
                                                              &synth_data.show_tooltips};
    for (std::size_t index = 0; index < switches.size(); ++index)
        set_colour_code(*switch_buttons[index], switches[index]->get_value() != 0.0f ? BUTTON_ON : BUTTON_OFF);
    // In the order of SLIDER_CHOICES, as the index picks the slider.
    const std::array<const Parameter*, UiLookAndFeel::SETTINGS_SLIDER_COUNT> settings{
        &synth_data.smooth_motor_time, &synth_data.slider_sensi_linear, &synth_data.slider_sensi_rotary,
        &synth_data.midi_pickup_offset};
    for (std::size_t index = 0; index < settings.size(); ++index)
    {
        juce::Slider& slider = *settings_sliders[index];
        const auto value = static_cast<double>(settings[index]->get_value());
        // A slider held by the mouse is skipped, or it would be pulled away from the hand.
        if (!slider.isMouseButtonDown() && slider.getValue() != value)
            slider.setValue(value, juce::dontSendNotification);
    }
}

// Themes ----------------------------------------------------------------------------------------------------------

void Velkora_Ui_GlobalSettings::refill_theme_box()
{
    // The default theme is item 0 and the scanned names follow: names[2] gets DEFAULT_THEME_ID +
    // 3. IDs must not be 0, which JUCE reserves for no selection.
    theme_box.clear(juce::dontSendNotification);
    theme_box.addItem(DEFAULT_THEME, DEFAULT_THEME_ID);
    const juce::StringArray& names = synth_data.scan_themes();
    for (int index = 0; index < names.size(); ++index)
        theme_box.addItem(names[index], DEFAULT_THEME_ID + 1 + index);
}

// Looks the current name up among the items. If it is missing, ID 0 clears the selection and the
// box shows its placeholder text.
void Velkora_Ui_GlobalSettings::show_current_theme()
{
    const juce::String& current = synth_data.get_current_theme_name();
    for (int index = 0; index < theme_box.getNumItems(); ++index)
        if (theme_box.getItemText(index) == current)
        {
            theme_box.setSelectedItemIndex(index, juce::dontSendNotification);
            return;
        }
    theme_box.setSelectedId(0, juce::dontSendNotification);
}

// Empty both for no selection (index -1) and for the default theme (index 0). Saving and deleting
// test for this, so neither can touch the default.
juce::String Velkora_Ui_GlobalSettings::selected_theme() const
{
    const int index = theme_box.getSelectedItemIndex();
    return index > 0 ? theme_box.getItemText(index) : juce::String();
}

// Serves two purposes: picking a theme, and taking the name typed after SAVE AS.
void Velkora_Ui_GlobalSettings::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &theme_box)
        return;
    // Typing is allowed for one entry; afterwards the box is a plain list again.
    theme_box.setEditableText(false);
    // JUCE reports ID 0 when the box's text is not that of the selected item, which is how a typed
    // name is told from a choice.
    if (theme_box.getSelectedId() == 0)
        save_as_theme(theme_box.getText().trim());
    else
        theme_chosen();
}

void Velkora_Ui_GlobalSettings::theme_chosen()
{
    if (theme_box.getSelectedId() == DEFAULT_THEME_ID)
    {
        // The default colours come from the settings object and not from a theme file, so this
        // case bypasses load_theme().
        if (LookAndFeelSettings* settings = synth_data.get_look_and_feel_settings())
            settings->load_default_theme();
        synth_data.set_current_theme_name(DEFAULT_THEME);
        colours_loaded();
        return;
    }
    // An unreadable theme keeps the colours in use, and the box goes back to their name.
    if (synth_data.load_theme(selected_theme()))
        colours_loaded();
    else
        show_current_theme();
}

void Velkora_Ui_GlobalSettings::save_as_theme(const juce::String& name)
{
    // Nothing but spaces was typed: treated as a cancel, without a flash.
    if (name.isEmpty())
    {
        show_current_theme();
        return;
    }
    // The default theme's name is reserved in any mix of upper and lower case; create_theme() is
    // then not called and the button reports a failure.
    const bool saved = !name.equalsIgnoreCase(DEFAULT_THEME) && synth_data.create_theme(name);
    // Done after a failure as well, so the rejected text does not stay in the box.
    refill_theme_box();
    show_current_theme();
    report(save_as_theme_button, saved);
}

void Velkora_Ui_GlobalSettings::save_theme()
{
    const juce::String name = selected_theme();
    // With the default theme or nothing selected the name is empty, save_theme() is not called and
    // the failure is flashed.
    report(save_theme_button, name.isNotEmpty() && synth_data.save_theme(name));
}

void Velkora_Ui_GlobalSettings::delete_theme()
{
    const juce::String name = selected_theme();
    const bool deleted = name.isNotEmpty() && SettingsFiles::delete_theme(name);
    // Deleting the theme in use clears its name but leaves its colours on screen. A failed
    // deletion keeps the name.
    if (deleted && synth_data.get_current_theme_name() == name)
        synth_data.set_current_theme_name({});
    refill_theme_box();
    show_current_theme();
    report(delete_theme_button, deleted);
}

// Shows the outcome of an action on the button that started it. A single flasher is held, so a new
// report ends the one still running.
void Velkora_Ui_GlobalSettings::report(juce::Button& button, bool success)
{
    // The old flasher hands its button back before the new one notes that button's colours.
    flasher.reset();
    flasher = std::make_unique<ButtonFlasher>(*this, button, success, ACTION_FLASHES);
}

void Velkora_Ui_GlobalSettings::flasher_finished(ButtonFlasher& finished)
{
    // The address check ignores a flasher that has already been replaced. The reset destroys the
    // caller, which must not use its members after this call.
    if (flasher.get() == &finished)
        flasher.reset();
}

// Buttons ---------------------------------------------------------------------------------------------------------

void Velkora_Ui_GlobalSettings::buttonClicked(juce::Button* button)
{
    // Section and element buttons return here, because their select methods already update what
    // they change. The other buttons go on to the refresh() at the end, except CLOSE.
    for (std::size_t index = 0; index < section_buttons.size(); ++index)
        if (button == section_buttons[index].get())
            return select_section(section_of_button[index]);
    for (int slot = 0; slot < SectionTheme::SLOT_COUNT; ++slot)
        if (button == element_buttons[static_cast<std::size_t>(slot)].get())
            return select_element(static_cast<SectionTheme::Slot>(slot));

    if (button == &for_all_button)
    {
        // Affects later edits only; no colour is changed by the switch itself.
        for_all = !for_all;
        refresh_colour_state();
    }
    else if (button == &copy_colour_button)
        juce::SystemClipboard::copyTextToClipboard(colour_text(chosen_colour()));
    else if (button == &paste_colour_button)
        apply_colour_text(juce::SystemClipboard::getTextFromClipboard());
    else if (button == &copy_section_button)
        copy_section();
    else if (button == &paste_section_button)
        paste_section();
    else if (button == &save_theme_button)
        save_theme();
    else if (button == &save_as_theme_button)
    {
        // The name is typed into the box; Enter saves.
        theme_box.setEditableText(true);
        // The current name is offered as a starting point. It is set silently, or
        // comboBoxChanged() would take it as an entry.
        theme_box.setText(synth_data.get_current_theme_name(), juce::dontSendNotification);
        theme_box.showEditor();
    }
    else if (button == &delete_theme_button)
        delete_theme();
    else if (button == &load_settings_button)
    {
        // Loading can replace the theme, the colours and the parameters, so the box, the colours
        // and the controls are updated in turn before the host is told.
        synth_data.load_settings();
        refill_theme_box();
        show_current_theme();
        colours_loaded();
        refresh();
        host.settings_reloaded();
        // The flash tells whether the settings file exists.
        report(load_settings_button, VelkoraSynthData::settings_file().existsAsFile());
    }
    else if (button == &save_settings_button)
    {
        synth_data.save_settings();
        report(save_settings_button, VelkoraSynthData::settings_file().existsAsFile());
    }
    else if (button == switch_buttons[SWITCH_ANIMATE_ENVS].get())
        synth_data.animate_envs.toggle();
    else if (button == switch_buttons[SWITCH_ANIMATE_SLIDERS].get())
        synth_data.animate_sliders.toggle();
    else if (button == switch_buttons[SWITCH_TOOLTIPS].get())
    {
        synth_data.show_tooltips.toggle();
        // The parameter must be toggled first, so the host sees the new state.
        host.update_tooltip_window();
    }
    else if (button == &close_button)
    {
        // Returns without the refresh() below and touches no member after this call, so the host
        // is free to destroy the window in it.
        host.close_setup();
        return;
    }
    refresh();
}
}  // namespace velkora
