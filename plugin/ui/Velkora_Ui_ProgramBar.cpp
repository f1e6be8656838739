/*
 * Shows the current bank and program in two boxes and turns clicks on eight buttons into program
 * operations on the synth data. A click goes through buttonClicked to run; results other than
 * INIT's come back through report, which refills the boxes, flashes the button and tells the host
 * of a success. SAVE AS and RENAME take two steps: they open the program box's editor, and
 * comboBoxChanged later acts on the entered name according to program_edit_mode. The shown_ fields
 * remember what the boxes were last filled with, so a refresh that finds nothing new can return
 * early.
 */
#include "Velkora_Ui_ProgramBar.h"

#include "MainWindowLayout.h"
#include "UiLookAndFeel.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
// One row, centred; the caption is as high as the window's own section captions.
constexpr int ROW_TOP = 11;
constexpr int ROW_HEIGHT = 22;

// Neighbours stand 2 units apart: the caption ends at 3 + 50 = 53 and the bank box starts at 55,
// and so on to the last button, which ends at 615 + 22 = 637, 3 short of the design width.
// Widening one item means moving those to its right.
constexpr layout::Box CAPTION_BOX{3, 12, 50, layout::CAPTION_HEIGHT};
// Wide enough for a letter beside the arrow at the smallest scale.
constexpr layout::Box BANK_BOX{55, ROW_TOP, 54, ROW_HEIGHT};
constexpr layout::Box PROGRAM_BOX{111, ROW_TOP, 176, ROW_HEIGHT};

struct ButtonSpec
{
    const char* text;
    layout::Box bounds;
};

// In the order of Velkora_Ui_ProgramBar::Action; each as wide as its text needs.
constexpr std::array<ButtonSpec, Velkora_Ui_ProgramBar::ACTION_COUNT> BUTTON_SPECS{{
    {"LOAD", {289, ROW_TOP, 43, ROW_HEIGHT}},
    {"SAVE", {334, ROW_TOP, 39, ROW_HEIGHT}},
    {"SAVE AS", {375, ROW_TOP, 58, ROW_HEIGHT}},
    {"RENAME", {435, ROW_TOP, 62, ROW_HEIGHT}},
    {"DELETE", {499, ROW_TOP, 55, ROW_HEIGHT}},
    {"INIT", {556, ROW_TOP, 33, ROW_HEIGHT}},
    {"<", {591, ROW_TOP, 22, ROW_HEIGHT}},
    {">", {615, ROW_TOP, 22, ROW_HEIGHT}},
}};

constexpr int THEME = SectionThemes::SECTION_ARPEGGIATOR;
}  // namespace

Velkora_Ui_ProgramBar::Velkora_Ui_ProgramBar(VelkoraSynthData& data, ProgramBarHost& owner)
    : synth_data(data)
    , host(owner)
    , caption(CAPTION, CAPTION)
{
    getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);

    caption.getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
    caption.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(caption);

    for (juce::ComboBox* box : {&bank_box, &program_box})
    {
        box->getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
        box->addListener(this);
        addAndMakeVisible(*box);
    }
    // Both texts are needed: a ComboBox shows the first when it has items but no selection, the
    // second when it has no items.
    program_box.setTextWhenNothingSelected(EMPTY_BANK_TEXT);
    program_box.setTextWhenNoChoicesAvailable(EMPTY_BANK_TEXT);

    for (int index = 0; index < ACTION_COUNT; ++index)
    {
        juce::TextButton& button = buttons[static_cast<std::size_t>(index)];
        button.setButtonText(BUTTON_SPECS[static_cast<std::size_t>(index)].text);
        button.getProperties().set(UiLookAndFeel::THEME_INDEX, THEME);
        // Keys stay with the window's shortcuts.
        button.setWantsKeyboardFocus(false);
        button.addListener(this);
        addAndMakeVisible(button);
    }
    // Forced, so the boxes are filled before the window's first refresh tick.
    refresh_program_bar(true);
}

Velkora_Ui_ProgramBar::~Velkora_Ui_ProgramBar()
{
    // Ends a running flash while the bar is still whole, as the flasher holds references to the
    // bar and to one of its buttons.
    active_flasher.reset();
}

void Velkora_Ui_ProgramBar::resized()
{
    // At a width of 800 the scale is 1.25: the bank box's right edge, 109, lands on 136 and the
    // program box's left edge, 111, on 139.
    const float sx = static_cast<float>(getWidth()) / DESIGN_WIDTH;
    const float sy = static_cast<float>(getHeight()) / DESIGN_HEIGHT;
    // Rounded edges rather than rounded sizes: the gaps stay even.
    const auto place = [sx, sy](juce::Component& component, layout::Box box)
    {
        component.setBounds(juce::Rectangle<int>::leftTopRightBottom(
            juce::roundToInt(static_cast<float>(box.x) * sx), juce::roundToInt(static_cast<float>(box.y) * sy),
            juce::roundToInt(static_cast<float>(box.x + box.width) * sx),
            juce::roundToInt(static_cast<float>(box.y + box.height) * sy)));
    };
    place(caption, CAPTION_BOX);
    place(bank_box, BANK_BOX);
    place(program_box, PROGRAM_BOX);
    for (int index = 0; index < ACTION_COUNT; ++index)
        place(buttons[static_cast<std::size_t>(index)], BUTTON_SPECS[static_cast<std::size_t>(index)].bounds);
}

juce::Label* Velkora_Ui_ProgramBar::program_box_text() const
{
    // A ComboBox keeps its text in a child Label that it does not hand out, so the label is found
    // by its type.
    for (juce::Component* child : program_box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

const juce::StringArray& Velkora_Ui_ProgramBar::current_bank_programs() const
{
    // Static, because the function returns a reference that must outlive the call.
    static const juce::StringArray none;
    const int bank = synth_data.get_current_bank();
    if (bank < 0 || bank >= VelkoraSynthData::BANK_COUNT)
        return none;
    return synth_data.get_program_names()[static_cast<std::size_t>(bank)];
}

juce::String Velkora_Ui_ProgramBar::current_program_name() const
{
    const juce::StringArray& names = current_bank_programs();
    const int program = synth_data.get_current_program();
    return program >= 0 && program < names.size() ? names[program] : juce::String();
}

void Velkora_Ui_ProgramBar::refresh_program_bar(bool forced)
{
    // An open editor has two cases. While the box is editable a name is being entered, and the
    // refill waits in refill_pending; once end_name_edit has made the box read-only, the editor is
    // a leftover and is closed.
    if (juce::Label* text = program_box_text(); text != nullptr && text->isBeingEdited())
    {
        if (program_box.isTextEditable())
        {
            // A name is being typed: refilling would close its editor, so that waits.
            refill_pending = refill_pending || forced;
            return;
        }
        // True discards the typed text. The refill is then forced, so the box shows the current
        // program again even if bank and program are unchanged.
        text->hideEditor(true);
        forced = true;
    }
    const int bank = synth_data.get_current_bank();
    const int program = synth_data.get_current_program();
    if (!forced && !refill_pending && bank == shown_bank && program == shown_program)
        return;
    // Set before fill_boxes, which reads both fields.
    shown_bank = bank;
    shown_program = program;
    refill_pending = false;
    fill_boxes();
}

void Velkora_Ui_ProgramBar::fill_boxes()
{
    const auto& bank_names = synth_data.get_bank_names();
    // The boxes are filled without notifications, otherwise each refill would come back through
    // comboBoxChanged as if the user had chosen something.
    bank_box.clear(juce::dontSendNotification);
    for (int index = 0; index < VelkoraSynthData::BANK_COUNT; ++index)
        bank_box.addItem(bank_names[static_cast<std::size_t>(index)], index + 1);
    // Item ids are the index plus one, because a ComboBox uses id 0 for no selection: bank 2 has
    // id 3, and a bank of -1 gives 0 and selects nothing.
    bank_box.setSelectedId(shown_bank + 1, juce::dontSendNotification);

    program_box.clear(juce::dontSendNotification);
    const juce::StringArray& names = current_bank_programs();
    juce::String current = current_program_name();
    // A sound that is no program of the bank (the factory default at start or
    // after INIT, a host's state) is shown by its name; not while the user
    // browses banks, nor after its program was deleted.
    if (current.isEmpty() && name_unlisted_sound)
        current = synth_data.get_program_display_name();
    program_box.addItemList(names, 1);
    // A selection the bank's listing no longer holds (its files went away) still shows by name.
    if (names.isEmpty() && shown_program >= 0 && synth_data.get_program_display_name().isNotEmpty())
    {
        current = synth_data.get_program_display_name();
        program_box.addItem(current, 1);
    }
    // setText selects the item with this text if there is one. Any other text is shown with a
    // selected id of 0, which is how comboBoxChanged tells typed names from chosen items.
    program_box.setText(current, juce::dontSendNotification);
    // Read back from the box, so that comboBoxChanged compares with exactly what the box holds.
    shown_program_text = program_box.getText();
}

void Velkora_Ui_ProgramBar::buttonClicked(juce::Button* button)
{
    for (int index = 0; index < ACTION_COUNT; ++index)
        if (button == &buttons[static_cast<std::size_t>(index)])
            run(static_cast<Action>(index));
}

void Velkora_Ui_ProgramBar::run(Action action)
{
    // Set before the action, since the refill at its end reads it. After a deletion the box must
    // not go on showing the name of the deleted program.
    name_unlisted_sound = action != Action::remove;
    // Any other button ends a name edit that was not entered.
    if (action != Action::save_as && action != Action::rename)
        end_name_edit();
    switch (action)
    {
    case Action::load:
        load_shown_program();
        break;
    case Action::save:
    {
        // The mode reads MODE_REPLACE through get_program_edit_mode only while the synth data is
        // saving; it is idle again before the result is reported.
        program_edit_mode = MODE_REPLACE;
        const bool saved = synth_data.replace_selected_program();
        program_edit_mode = MODE_IDLE;
        report(action, saved, ACTION_FLASHES);
        break;
    }
    case Action::save_as:
        // Nothing is reported yet: the result follows from comboBoxChanged once a name is entered.
        start_name_edit(MODE_SAVE_AS);
        break;
    case Action::rename:
        start_name_edit(MODE_RENAME);
        break;
    case Action::remove:
        report(action, synth_data.delete_selected_program(), ACTION_FLASHES);
        break;
    case Action::init:
        press_init();
        break;
    case Action::previous:
        report(action, synth_data.previous_program(), LOAD_FLASHES);
        break;
    case Action::next:
        report(action, synth_data.next_program(), LOAD_FLASHES);
        break;
    }
}

void Velkora_Ui_ProgramBar::load_shown_program()
{
    // The text is looked up rather than the item id, so a name that the bank does not list gives
    // -1 and a red flash, with the selection left as it was.
    const int index = current_bank_programs().indexOf(program_box.getText());
    bool loaded = false;
    if (index >= 0)
    {
        // Selecting comes first, because the load works on the selected program.
        synth_data.select_program(index);
        loaded = synth_data.load_selected_program();
    }
    report(Action::load, loaded, LOAD_FLASHES);
}

void Velkora_Ui_ProgramBar::press_init()
{
    // A second press while the looper's clearing countdown runs takes the first one back.
    if (host.is_clearing_countdown_running())
    {
        host.cancel_clearing_countdown();
        flash(Action::init, false, ACTION_FLASHES);
        return;
    }
    synth_data.load_factory_default();
    // Forced, as the sound's name can change while the bank and program indices stay the same.
    refresh_program_bar(true);
    flash(Action::init, true, ACTION_FLASHES);
    host.start_forced_clearing();
    host.program_changed();
}

void Velkora_Ui_ProgramBar::start_name_edit(int mode)
{
    program_edit_mode = mode;
    // The box must be editable before the editor opens, or the next refresh would take the editor
    // for a leftover and close it.
    program_box.setEditableText(true);
    juce::String name = synth_data.get_program_display_name();
    if (name == FACTORY_PROGRAM_NAME)
        name = SCRATCH_PROGRAM_NAME;
    program_box.setText(name, juce::dontSendNotification);
    shown_program_text = program_box.getText();
    program_box.showEditor();
}

void Velkora_Ui_ProgramBar::end_name_edit()
{
    program_edit_mode = MODE_IDLE;
    program_box.setEditableText(false);
}

void Velkora_Ui_ProgramBar::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &bank_box)
    {
        // Ends an open name edit first; while the box is editable and being edited, the refresh
        // below would only be postponed.
        end_name_edit();
        name_unlisted_sound = false;
        if (const int bank = bank_box.getSelectedId() - 1; bank >= 0)
            synth_data.select_bank(bank);
        refresh_program_bar(true);
        return;
    }
    if (box != &program_box || program_box.getText() == shown_program_text)
        return;
    // Copied before end_name_edit, which sets the mode back to idle.
    const int mode = program_edit_mode;
    end_name_edit();
    // An existing item was chosen when the text is that item's; otherwise it was typed.
    name_unlisted_sound = true;
    if (program_box.getSelectedId() != 0)
        load_shown_program();
    else
        name_entered(mode, program_box.getText());
}

void Velkora_Ui_ProgramBar::name_entered(int mode, const juce::String& name)
{
    // The program library refuses names that would leave the bank's folder.
    if (mode == MODE_SAVE_AS)
        report(Action::save_as, synth_data.create_program(name), ACTION_FLASHES);
    else if (mode == MODE_RENAME)
        report(Action::rename, synth_data.rename_selected_program(name), ACTION_FLASHES);
    else
        refresh_program_bar(true);
}

void Velkora_Ui_ProgramBar::report(Action action, bool success, int flashes)
{
    // Callers have ended any name edit by now, so this refill is not put off.
    refresh_program_bar(true);
    flash(action, success, flashes);
    if (success)
        host.program_changed();
}

void Velkora_Ui_ProgramBar::flash(Action action, bool success, int flashes)
{
    // The old flasher puts its button back before the new one notes that button's colours.
    active_flasher.reset();
    // The owner interface is a private base, so the conversion has to happen here in a member;
    // std::make_unique could not do it.
    ButtonFlasherOwner& owner = *this;
    active_flasher = std::make_unique<ButtonFlasher>(owner, get_button(action), success, flashes);
}

void Velkora_Ui_ProgramBar::flasher_finished(ButtonFlasher& flasher)
{
    // Only the current flasher is dropped, not one that has since replaced it. The reset destroys
    // the object passed in, so the caller must not use it afterwards.
    if (active_flasher.get() == &flasher)
        active_flasher.reset();
}
}  // namespace velkora
