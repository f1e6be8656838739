/*
 * Builds and lays out a panel of choices that can be read but not changed. The constructor creates
 * a label and a voice box for each element, then the trigger and play order boxes, selects the
 * first item in each box and disables them all. resized() places everything from design
 * coordinates, relying on labels and boxes having been stored in the same order. No listener is
 * attached and no parameter is read or written.
 */
#include "Velkora_Ui_PlaybackPanel.h"

#include "UiLookAndFeel.h"
#include "Velkora_Ui_Info.h"

namespace velkora
{
namespace
{
// The order matters: resized() puts the second heading above the trigger box and the third above
// the play order box.
constexpr std::array<const char*, 3> HEADINGS{"KEY TRACK AND TRIGGERING", "SUB POLYPHONY", "PLAY ORDER"};
constexpr std::array<const char*, Velkora_Ui_PlaybackPanel::ELEMENT_ROWS> ELEMENT_PREFIXES{"OSC", "CUT", "I-ENV", "ENV",
                                                                                           "OUT"};
// Indexed by the same row as ELEMENT_PREFIXES, so the two lists must stay in step.
constexpr std::array<const char*, Velkora_Ui_PlaybackPanel::ELEMENT_ROWS> ELEMENT_HELP{
    "OSC 1 to 3: re-tunes the corresponding oscillator to the note of the chosen voice.",
    "CUT 1 to 3: the corresponding filter cutoff follows the note of the chosen voice.",
    "I-ENV 1 to 3: the input envelopes of the corresponding filter are triggered by the chosen voice.",
    "ENV 1 to 3: the corresponding filter envelope is triggered by the chosen voice.",
    "OUT 1 to 3: the output of the corresponding filter is played by the chosen voice."};
constexpr std::array<const char*, 4> VOICES{"VOICE 1", "VOICE 2", "VOICE 3", "VOICE 4"};
constexpr std::array<const char*, 5> PLAY_ORDERS{"AS YOU PLAY", "LOW to HIGH", "HIGH to LOW", "RISING", "DOWN"};
constexpr std::array<const char*, 2> TRIGGERS{"SOFT", "AGGRESSIVE"};
constexpr const char* MONOPHONIC_NOTE = "\n(One voice plays: there is no other voice to choose.)";

constexpr int MARGIN = 10;
constexpr int ROW_HEIGHT = 26;
constexpr int ROW_STEP = 32;
constexpr int LABEL_WIDTH = 60;
constexpr int BOX_WIDTH = 110;
constexpr int COLUMN_STEP = 175;
constexpr int FIRST_ROW = 40;
constexpr int ORDER_COLUMN = 10;
constexpr int ORDER_ROW = 220;
constexpr int ORDER_WIDTH = 160;

// Item ids start at 1 because a ComboBox reserves 0 for "nothing selected". The first item is then
// selected without notifying anyone.
void fill(juce::ComboBox& box, const auto& items)
{
    int id = 1;
    for (const char* item : items)
        box.addItem(item, id++);
    box.setSelectedId(1, juce::dontSendNotification);
}
}  // namespace

Velkora_Ui_PlaybackPanel::Velkora_Ui_PlaybackPanel(int theme_index)
{
    getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
    for (std::size_t i = 0; i < headings.size(); ++i)
    {
        headings[i].setText(HEADINGS[i], juce::dontSendNotification);
        addAndMakeVisible(headings[i]);
    }
    // Label and box are pushed together, row by row, so one index finds both in resized(): "CUT 2"
    // is index 4 in each vector.
    for (std::size_t row = 0; row < ELEMENT_PREFIXES.size(); ++row)
        for (int element = 1; element <= ELEMENTS_PER_ROW; ++element)
        {
            const juce::String name = juce::String(ELEMENT_PREFIXES[row]) + " " + juce::String(element);
            auto label = std::make_unique<juce::Label>(name, name);
            addAndMakeVisible(*label);
            element_labels.push_back(std::move(label));
            auto box = std::make_unique<juce::ComboBox>(name);
            fill(*box, VOICES);
            box->setTooltip(juce::String(ELEMENT_HELP[row]) + MONOPHONIC_NOTE);
            box->setEnabled(false);
            addAndMakeVisible(*box);
            voice_choices.push_back(std::move(box));
        }
    fill(play_order, PLAY_ORDERS);
    fill(trigger, TRIGGERS);
    play_order.setTooltip(juce::String("Define the order in which held notes are played.") + MONOPHONIC_NOTE);
    trigger.setTooltip(juce::String("Define how a new note retriggers the voices.") + MONOPHONIC_NOTE);
    play_order.setEnabled(false);
    trigger.setEnabled(false);
    addAndMakeVisible(play_order);
    addAndMakeVisible(trigger);
    // Runs last because it reaches only the children already added; a control added below this
    // loop would lack the theme index.
    for (juce::Component* child : getChildren())
        child->getProperties().set(UiLookAndFeel::THEME_INDEX, theme_index);
}

void Velkora_Ui_PlaybackPanel::paint(juce::Graphics& g)
{
    paint_editor_panel(g, *this);
}

void Velkora_Ui_PlaybackPanel::resized()
{
    // Width and height scale separately, so the layout stretches with the panel: at 1120 by 300
    // the factors are 2 and 1.
    const float sx = static_cast<float>(getWidth()) / DESIGN_WIDTH;
    const float sy = static_cast<float>(getHeight()) / DESIGN_HEIGHT;
    const auto place = [sx, sy](juce::Component& component, int x, int y, int w, int h)
    {
        // Rounds outward to whole pixels, so a scaled control is never smaller than its design
        // size asks for.
        component.setBounds(juce::Rectangle<float>(x * sx, y * sy, w * sx, h * sy).getSmallestIntegerContainer());
    };
    place(headings[0], MARGIN, MARGIN, DESIGN_WIDTH - 2 * MARGIN, ROW_HEIGHT);
    for (std::size_t i = 0; i < voice_choices.size(); ++i)
    {
        // Undoes the row by row order of the constructor. Index 7 gives row 2, column 1, so x = 10
        // + 1 * 175 = 185 and y = 40 + 2 * 32 = 104 in design units.
        const int row = static_cast<int>(i) / ELEMENTS_PER_ROW;
        const int column = static_cast<int>(i) % ELEMENTS_PER_ROW;
        const int x = MARGIN + column * COLUMN_STEP;
        const int y = FIRST_ROW + row * ROW_STEP;
        place(*element_labels[i], x, y, LABEL_WIDTH, ROW_HEIGHT);
        place(*voice_choices[i], x + LABEL_WIDTH, y, BOX_WIDTH - 10, ROW_HEIGHT);
    }
    place(headings[1], ORDER_COLUMN, ORDER_ROW - ROW_STEP + 4, ORDER_WIDTH + 100, ROW_HEIGHT);
    place(trigger, ORDER_COLUMN, ORDER_ROW, ORDER_WIDTH, ROW_HEIGHT);
    // Heading and box share the same x, 10 + 350 - 60 = 300, so both must move together.
    place(headings[2], ORDER_COLUMN + COLUMN_STEP * 2 - 60, ORDER_ROW - ROW_STEP + 4, ORDER_WIDTH + 60, ROW_HEIGHT);
    place(play_order, ORDER_COLUMN + COLUMN_STEP * 2 - 60, ORDER_ROW, ORDER_WIDTH, ROW_HEIGHT);
}
}  // namespace velkora
