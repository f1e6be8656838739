/*
 * Shows the morph editor: for each morph group a preset box for the left and right side and
 * buttons that store the current state, beside the morph pad and the motor time knob. User actions
 * go straight to synth_data, and the display is then read back from it, so the synthesiser's data
 * stays the source of what is shown. refresh() does the same for changes made elsewhere. The
 * boxes' item ids run on across the banks, and first_ids, written while filling, is what turns an
 * id back into a bank and a program.
 */
#include "Velkora_Ui_MorphConfig.h"

#include "DesignSpace.h"

#include "ButtonStates.h"
#include "UiLookAndFeel.h"
#include "Velkora_Ui_PopupFrame.h"
#include "data/VelkoraSynthData.h"

#include <cmath>

namespace velkora
{
namespace
{
// Indexed by group number like GROUP_NAMES, and the same number goes to synth_data, so the order
// can't be changed for looks alone.
constexpr std::array<const char*, Velkora_Ui_MorphConfig::GROUP_COUNT> GROUP_CAPTIONS{
    "OSC MORPH (OSC)", "FILTER MORPH (FLT)", "FX/EQ MORPH (FX)", "ARP MORPH (ARP)"};
constexpr std::array<const char*, Velkora_Ui_MorphConfig::GROUP_COUNT> GROUP_NAMES{"OSC", "FILTER", "FX/EQ", "ARP"};
// The third name belongs to BOTH. It has a button for storing but no preset box, so loops over
// boxes stop at RIGHT and loops over buttons at SIDE_COUNT.
constexpr std::array<const char*, Velkora_Ui_MorphConfig::SIDE_COUNT> SIDE_NAMES{"LEFT", "RIGHT", "LEFT and RIGHT"};
constexpr const char* SET_CAPTION = "SET TO CURRENT";
constexpr const char* MORPH_HINT =
    "\nThen use the morph slider of this group in the main window to blend between its LEFT and RIGHT side.";
constexpr const char* SMOOTH_TOOLTIP =
    "Define the MORPH MOTOR TIME.\nThe morph pad moves the morph sliders to their new place over this time.";

// Layout in the design space.
constexpr int HEADING_Y = 14;
constexpr int HEADING_HEIGHT = 22;
// Row tops are FIRST_ROW_Y + group * ROW_STEP, so the four rows start at 44, 162, 280 and 398.
constexpr int FIRST_ROW_Y = 44;
constexpr int ROW_STEP = 118;
constexpr int CAPTION_X = 24;
constexpr int CAPTION_WIDTH = 220;
constexpr int LEFT_BOX_X = 260;
constexpr int RIGHT_BOX_X = 600;
constexpr int BOX_WIDTH = 320;
constexpr int BOX_HEIGHT = 32;
constexpr int SET_BUTTON_Y = 40;
constexpr int SET_BUTTON_HEIGHT = 26;
constexpr int BOTH_BUTTON_X = 940;
constexpr int BOTH_BUTTON_WIDTH = 180;
constexpr int PAD_X = 1190;
constexpr int PAD_Y = 70;
constexpr int PAD_WIDTH = 140;
constexpr int PAD_HEIGHT = 228;
constexpr int PAD_LABEL_WIDTH = 110;
constexpr int PAD_LABEL_HEIGHT = 20;
const juce::Rectangle<int> SMOOTH_KNOB{1215, 380, 90, 90};
const juce::Rectangle<int> SMOOTH_CAPTION{1190, 356, 140, 22};
const juce::Rectangle<int> PAD_CAPTION{1150, 14, 220, 22};
constexpr float PAD_CORNER = 8.0f;
constexpr float TENTHS_PER_SECOND = 10.0f;

// Centre, the corners clockwise from top left, and the hint under the centre.
constexpr std::array<const char*, 6> PAD_TEXTS{"ALL (L)", "OSC (R)", "FILTER (R)", "FX (R)", "ARP (R)", "DOUBLE CLICK"};
}  // namespace

Velkora_Ui_MorphConfig::Velkora_Ui_MorphConfig(Velkora_Ui_Refresher& owner)
    : Velkora_Ui_Refreshable(owner)
    , drag_pad(synth_data, look_and_feel.get_themes())
{
    setWantsKeyboardFocus(false);
    // These three have to be the first labels added, because resized() finds them as labels[0] to
    // labels[2].
    add_label("PRESET");
    add_label(SIDE_NAMES[LEFT]);
    add_label(SIDE_NAMES[RIGHT]);
    for (int group = 0; group < GROUP_COUNT; ++group)
    {
        Group& entry = groups[group_index(group)];
        const juce::String name = GROUP_NAMES[group_index(group)];
        entry.caption = std::make_unique<juce::Label>(GROUP_CAPTIONS[group_index(group)],
                                                      GROUP_CAPTIONS[group_index(group)]);
        addAndMakeVisible(*entry.caption);
        // The listener is attached while the box is still empty; fill_boxes later changes it
        // without notifications, so building the editor loads no program.
        for (int side = LEFT; side <= RIGHT; ++side)
        {
            auto box = std::make_unique<juce::ComboBox>();
            box->setTooltip("Load a program to the " + juce::String(SIDE_NAMES[side_index(side)]) + " side of the "
                            + name + " morph group." + MORPH_HINT);
            box->addListener(this);
            box->setWantsKeyboardFocus(false);
            addAndMakeVisible(*box);
            entry.boxes[side_index(side)] = std::move(box);
        }
        for (int side = LEFT; side < SIDE_COUNT; ++side)
        {
            auto button = std::make_unique<juce::TextButton>(SET_CAPTION);
            button->setTooltip("Set the current state as the " + juce::String(SIDE_NAMES[side_index(side)])
                               + " side of the " + name + " morph group.");
            button->addListener(this);
            button->setWantsKeyboardFocus(false);
            addAndMakeVisible(*button);
            entry.set_buttons[side_index(side)] = std::move(button);
        }
    }
    pad_caption = &add_label("MORPH PAD (DRAG IT!)");
    // The index is kept in pad_labels, where resized() relies on it: 0 is the centre, 1 to 4 are
    // the corners and 5 is the hint.
    for (std::size_t i = 0; i < PAD_TEXTS.size(); ++i)
        pad_labels[i] = &add_label(PAD_TEXTS[i]);
    smooth_caption = &add_label("SMOOTH");
    addAndMakeVisible(drag_pad);

    // The knob takes its limits from the parameter's own description, so a changed range there
    // needs no change here.
    const ParameterInfo& motor = synth_data.morph_motor_time.get_info();
    set_up_popup_slider(smooth_knob, juce::Slider::RotaryHorizontalVerticalDrag, motor.min_value, motor.max_value, 1.0,
                        SMOOTH_TOOLTIP, this);
    smooth_knob.getProperties().set(UiLookAndFeel::KNOB_TEXT_MODE, UiLookAndFeel::KNOB_TEXT_INSIDE);
    addAndMakeVisible(smooth_knob);

    // Comes after the children are added, as a child added later would miss the theme.
    set_theme_index_deep(*this, SectionThemes::SECTION_MORPH);
    fill_boxes();
    refresh();
}

Velkora_Ui_MorphConfig::~Velkora_Ui_MorphConfig() = default;

// Labels are held by unique_ptr, so the returned reference stays valid when the vector grows;
// pad_caption, pad_labels and smooth_caption depend on that.
juce::Label& Velkora_Ui_MorphConfig::add_label(const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(text, text);
    label->setJustificationType(juce::Justification::centred);
    // Two of the labels lie within the pad's bounds, so ignoring the mouse keeps them from
    // catching a drag meant for the pad.
    label->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*label);
    labels.push_back(std::move(label));
    return *labels.back();
}

// Below one second the value is shown in whole milliseconds, from there on in seconds rounded to a
// tenth, with no decimal if that is zero. 250 gives "250@ms", 1500 gives 15 tenths and "1.5@s",
// and 1960 rounds to 20 tenths and "2@s".
juce::String Velkora_Ui_MorphConfig::motor_time_text(int milliseconds)
{
    if (milliseconds < MILLISECONDS_PER_SECOND)
        return juce::String(milliseconds) + "@ms";
    const int tenths = juce::roundToInt(static_cast<float>(milliseconds) / MILLISECONDS_PER_SECOND * TENTHS_PER_SECOND);
    const juce::String seconds = tenths % 10 == 0 ? juce::String(tenths / 10)
                                                  : juce::String(static_cast<float>(tenths) / TENTHS_PER_SECOND, 1);
    return seconds + "@s";
}

void Velkora_Ui_MorphConfig::fill_boxes()
{
    const auto& names = synth_data.get_program_names();
    const auto& banks = synth_data.get_program_library().get_bank_names();
    for (int group = 0; group < GROUP_COUNT; ++group)
        for (int side = LEFT; side <= RIGHT; ++side)
        {
            juce::ComboBox& box = *groups[group_index(group)].boxes[side_index(side)];
            // Clearing silently matters: a notification would reach comboBoxChanged in the middle
            // of a rebuild.
            box.clear(juce::dontSendNotification);
            int id = 1;
            for (int bank = 0; bank < LISTED_BANKS; ++bank)
            {
                // Ids start at 1, since 0 means no selection, and aren't reset between banks;
                // headings use none. If bank 0 held 128 programs, bank 1 would start at 129. Each
                // box gets the same lists, so they all write the same values and one first_ids
                // serves them all.
                first_ids[static_cast<std::size_t>(bank)] = id;
                box.addSectionHeading(juce::String("Load preset to ") + SIDE_NAMES[side_index(side)]
                                      + " from bank: " + banks[static_cast<std::size_t>(bank)]);
                for (const juce::String& name : names[static_cast<std::size_t>(bank)])
                    box.addItem(name, id++);
            }
        }
    // Clearing also removed the shown texts, so they are put back from the synthesiser.
    show_source_names();
}

void Velkora_Ui_MorphConfig::show_source_names()
{
    for (int group = 0; group < GROUP_COUNT; ++group)
        for (int side = LEFT; side <= RIGHT; ++side)
        {
            juce::ComboBox& box = *groups[group_index(group)].boxes[side_index(side)];
            // setText selects the first item with this name, or shows the name as plain text if no
            // item has it. The comparison avoids needless updates, and an open list is left alone.
            const juce::String& name = synth_data.get_morph_source_name(group, side == RIGHT);
            if (box.getText() != name && !box.isPopupActive())
                box.setText(name, juce::dontSendNotification);
        }
}

void Velkora_Ui_MorphConfig::refresh()
{
    const int program = synth_data.get_current_program_absolute();
    const int info = synth_data.get_program_info_counter();
    // The lists are rebuilt when the current program or the program info counter has changed, not
    // on each refresh, as that would empty and refill every box each time.
    if (program != last_program || info != last_program_info)
    {
        last_program = program;
        last_program_info = info;
        fill_boxes();
    }
    show_source_names();
    const int motor_time = synth_data.morph_motor_time.get_value_as_int();
    // While the user holds the knob its position is left alone, so the parameter can't pull it
    // back during a drag.
    if (!smooth_knob.isMouseButtonDown())
        smooth_knob.setValue(motor_time, juce::dontSendNotification);
    const juce::String text = motor_time_text(motor_time);
    // Setting a property doesn't repaint the knob, so that is asked for here, and just when the
    // text differs.
    if (smooth_knob.getProperties()[UiLookAndFeel::KNOB_TEXT].toString() != text)
    {
        smooth_knob.getProperties().set(UiLookAndFeel::KNOB_TEXT, text);
        smooth_knob.repaint();
    }
}

void Velkora_Ui_MorphConfig::comboBoxChanged(juce::ComboBox* changed)
{
    const int id = changed->getSelectedId();
    // A text that matches no item has the id 0, and there is no program to load for it.
    if (id <= 0)
        return;
    for (int group = 0; group < GROUP_COUNT; ++group)
        for (int side = LEFT; side <= RIGHT; ++side)
        {
            // The box that changed is identified by address, which yields the group and the side.
            if (groups[group_index(group)].boxes[side_index(side)].get() != changed)
                continue;
            // The bank whose id range holds the item.
            for (int bank = LISTED_BANKS - 1; bank >= 0; --bank)
                if (id >= first_ids[static_cast<std::size_t>(bank)])
                {
                    // The search runs from the last bank down, so the first bank starting at or
                    // below the id is the right one. With starts at 1 and 129, id 130 is program 1
                    // of bank 1. An empty bank shares its start with the next one, which is met
                    // first and wins.
                    synth_data.load_program_to_morph_side(group, side == RIGHT, bank,
                                                          id - first_ids[static_cast<std::size_t>(bank)]);
                    break;
                }
            show_source_names();
            return;
        }
}

// For BOTH the two copies are made one after the other. The morph is recomputed once at the end,
// when both sides hold their new state, instead of from one new and one old side.
void Velkora_Ui_MorphConfig::set_to_current(int group, int side)
{
    if (side == LEFT || side == BOTH)
        synth_data.copy_to_morph_side(group, false, false);
    if (side == RIGHT || side == BOTH)
        synth_data.copy_to_morph_side(group, true, false);
    synth_data.remorph_all_smoothly();
    show_source_names();
}

void Velkora_Ui_MorphConfig::buttonClicked(juce::Button* clicked)
{
    // The position of the button in groups gives the arguments; a button not found there does
    // nothing.
    for (int group = 0; group < GROUP_COUNT; ++group)
        for (int side = LEFT; side < SIDE_COUNT; ++side)
            if (groups[group_index(group)].set_buttons[side_index(side)].get() == clicked)
                return set_to_current(group, side);
}

void Velkora_Ui_MorphConfig::sliderValueChanged(juce::Slider* slider)
{
    // The parameter is given whole milliseconds. The refresh that follows updates the text in the
    // knob at once, while the knob itself isn't moved during a drag.
    if (slider == &smooth_knob)
        synth_data.morph_motor_time.set_value(static_cast<float>(juce::roundToInt(smooth_knob.getValue())));
    refresh();
}

void Velkora_Ui_MorphConfig::paint(juce::Graphics& g)
{
    auto* look = dynamic_cast<UiLookAndFeel*>(&getLookAndFeel());
    // The colours come from UiLookAndFeel, so under another look and feel nothing is painted here.
    if (look == nullptr)
        return;
    const SectionTheme& theme = look->theme_of(*this);
    // Width and height scale separately. At twice the design width x is 2, and the pad's corner
    // radius becomes 16; the outer frame's radius follows the height instead.
    const float x = static_cast<float>(getWidth()) / DESIGN_WIDTH;
    const float y = static_cast<float>(getHeight()) / DESIGN_HEIGHT;
    // Half a pixel is taken off each side so that the outline, one pixel wide, falls inside the
    // component.
    const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(juce::Colour(theme.colours[SectionTheme::AREA_COLOUR]));
    g.fillRoundedRectangle(area, PAD_CORNER * y);
    g.setColour(juce::Colour(theme.colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]));
    g.drawRoundedRectangle(area, PAD_CORNER * y, 1.0f);

    // The pad's field with its diagonals, the paths between the corners' mixes.
    const juce::Rectangle<float> pad = drag_pad.getBounds().toFloat();
    g.setColour(juce::Colour(theme.colours[SectionTheme::SLIDER_BG_COLOUR]));
    g.fillRoundedRectangle(pad, PAD_CORNER * x);
    g.setColour(juce::Colour(theme.colours[SectionTheme::DISABLED_TRACK_COLOUR]));
    g.drawLine({pad.getTopLeft(), pad.getBottomRight()});
    g.drawLine({pad.getTopRight(), pad.getBottomLeft()});
    g.drawRoundedRectangle(pad, PAD_CORNER * x, 1.0f);
}

void Velkora_Ui_MorphConfig::resized()
{
    // Takes positions in design units and returns pixels for the current size, so all the sums
    // below can stay in design units.
    const auto scaled = [this](int left, int top, int width, int height)
    { return design_to_pixels(*this, DESIGN_WIDTH, DESIGN_HEIGHT, juce::Rectangle<int>(left, top, width, height)); };
    // Expects the constructor to have created the labels already; giving the component a size
    // before that would index an empty vector.
    labels[0]->setBounds(scaled(CAPTION_X, HEADING_Y, CAPTION_WIDTH, HEADING_HEIGHT));
    labels[1]->setBounds(scaled(LEFT_BOX_X, HEADING_Y, BOX_WIDTH, HEADING_HEIGHT));
    labels[2]->setBounds(scaled(RIGHT_BOX_X, HEADING_Y, BOX_WIDTH, HEADING_HEIGHT));
    for (int group = 0; group < GROUP_COUNT; ++group)
    {
        Group& entry = groups[group_index(group)];
        const int top = FIRST_ROW_Y + group * ROW_STEP;
        entry.caption->setBounds(scaled(CAPTION_X, top, CAPTION_WIDTH, BOX_HEIGHT));
        entry.boxes[LEFT]->setBounds(scaled(LEFT_BOX_X, top, BOX_WIDTH, BOX_HEIGHT));
        entry.boxes[RIGHT]->setBounds(scaled(RIGHT_BOX_X, top, BOX_WIDTH, BOX_HEIGHT));
        entry.set_buttons[LEFT]->setBounds(scaled(LEFT_BOX_X, top + SET_BUTTON_Y, BOX_WIDTH, SET_BUTTON_HEIGHT));
        entry.set_buttons[RIGHT]->setBounds(scaled(RIGHT_BOX_X, top + SET_BUTTON_Y, BOX_WIDTH, SET_BUTTON_HEIGHT));
        // The BOTH button lies halfway between the row of boxes and the row of buttons: in the
        // first row the boxes start at 44, the side buttons at 84 and this one at 64.
        entry.set_buttons[BOTH]->setBounds(
            scaled(BOTH_BUTTON_X, top + SET_BUTTON_Y / 2, BOTH_BUTTON_WIDTH, SET_BUTTON_HEIGHT));
    }
    pad_caption->setBounds(scaled(PAD_CAPTION.getX(), PAD_CAPTION.getY(), PAD_CAPTION.getWidth(),
                                  PAD_CAPTION.getHeight()));
    drag_pad.setBounds(scaled(PAD_X, PAD_Y, PAD_WIDTH, PAD_HEIGHT));
    const int half_label = PAD_LABEL_WIDTH / 2;
    // The centre label ends at the pad's middle and the hint starts there. In design units the
    // middle is 70 + 114 = 184, so they start at 164 and 184, both at x 1190 + 70 - 55 = 1205.
    pad_labels[0]->setBounds(scaled(PAD_X + PAD_WIDTH / 2 - half_label, PAD_Y + PAD_HEIGHT / 2 - PAD_LABEL_HEIGHT,
                                    PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    pad_labels[5]->setBounds(
        scaled(PAD_X + PAD_WIDTH / 2 - half_label, PAD_Y + PAD_HEIGHT / 2, PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    // The corner labels stay 2 units clear of the pad: those above start at 70 - 20 - 2 = 48,
    // those below at 70 + 228 + 2 = 300.
    const int above = PAD_Y - PAD_LABEL_HEIGHT - 2;
    const int below = PAD_Y + PAD_HEIGHT + 2;
    // Each corner label is centred on its corner's x, so the left ones start at 1135 and the right
    // ones at 1275. Indices 1 to 4 go clockwise from the top left, matching PAD_TEXTS.
    pad_labels[1]->setBounds(scaled(PAD_X - half_label, above, PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    pad_labels[2]->setBounds(scaled(PAD_X + PAD_WIDTH - half_label, above, PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    pad_labels[3]->setBounds(scaled(PAD_X + PAD_WIDTH - half_label, below, PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    pad_labels[4]->setBounds(scaled(PAD_X - half_label, below, PAD_LABEL_WIDTH, PAD_LABEL_HEIGHT));
    smooth_caption->setBounds(scaled(SMOOTH_CAPTION.getX(), SMOOTH_CAPTION.getY(), SMOOTH_CAPTION.getWidth(),
                                     SMOOTH_CAPTION.getHeight()));
    smooth_knob.setBounds(scaled(SMOOTH_KNOB.getX(), SMOOTH_KNOB.getY(), SMOOTH_KNOB.getWidth(),
                                 SMOOTH_KNOB.getHeight()));
}
}  // namespace velkora
