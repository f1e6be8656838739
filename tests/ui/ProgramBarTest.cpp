/*
 * Checks the program bar's choosing, loading, saving, renaming and deleting of programs, and the
 * flasher that blinks the result on the pressed button. The flasher tests use a lone button and an
 * owner of their own. The bar tests build a processor, a look and feel and the bar inside a
 * temporary home, send mouse and key events through the bar's peer, and then compare data, files
 * and texts, with FakeHost counting the bar's calls. Box choices, entered names and flashes
 * complete on the message loop, so tests run it until a condition holds.
 */
#include "ButtonFlasher.h"
#include "UiLookAndFeel.h"
#include "UiTestSupport.h"
#include "VelkoraAudioProcessor.h"
#include "Velkora_Ui_ProgramBar.h"

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "parameters/Parameter.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
using Action = Velkora_Ui_ProgramBar::Action;

// An upper limit, not a delay: waits end as soon as their condition holds, so the full time is
// spent only when a test fails.
constexpr int TIMEOUT_MS = 5000;
constexpr int ACTION_FLASHES = Velkora_Ui_ProgramBar::ACTION_FLASHES;
// Longer than any flash takes.
constexpr int FLASH_RUN_OUT_MS = 2 * ACTION_FLASHES * ButtonFlasher::INTERVAL_MS;

using ui_test::run_message_loop;

bool run_message_loop_until(const std::function<bool()>& done, int timeout_ms = TIMEOUT_MS)
{
    return ui_test::run_message_loop_until(done, timeout_ms);
}

// A missing property counts as false, so this can't tell a button without one from a button set to
// false. Tests that care look at the property itself.
bool shows_own_colour(const juce::Button& button)
{
    return static_cast<bool>(button.getProperties().getWithDefault(UiLookAndFeel::USE_OWN_COLOUR, false));
}

juce::Colour flash_colour(bool success)
{
    return juce::Colour(success ? ButtonFlasher::SUCCESS_COLOUR : ButtonFlasher::FAILURE_COLOUR);
}

// What a button showed while it flashed.
struct FlashSeen
{
    // Counts changes from off to on, not looks: on, on, off, on makes two.
    int on_phases = 0;
    std::vector<juce::Colour> colours;
    // A busy machine can hold the loop past a whole tick; phases seen then merge.
    juce::uint32 longest_gap_ms = 0;
    // Stays false when the wait ran into its time limit.
    bool finished = false;
};

// Runs the message loop until finished answers true, noting every phase in
// which the button showed its own colour (the first may already be showing).
FlashSeen watch_flash(juce::Button& button, const std::function<bool()>& finished)
{
    FlashSeen seen;
    auto last_look = juce::Time::getMillisecondCounter();
    // Starting from off makes a flash that is already showing count as the first phase.
    bool was_on = false;
    seen.finished = run_message_loop_until(
        [&]
        {
            const auto now = juce::Time::getMillisecondCounter();
            // Measured from look to look, so it shows how coarsely the button was sampled.
            seen.longest_gap_ms = std::max(seen.longest_gap_ms, now - last_look);
            last_look = now;
            const bool on = shows_own_colour(button);
            if (on && !was_on)
            {
                ++seen.on_phases;
                // The colour is read at the start of a phase, while it is sure to be showing.
                seen.colours.push_back(button.findColour(juce::TextButton::buttonColourId));
            }
            was_on = on;
            // Asked last, so the button's state is noted on the final pass as well.
            return finished();
        });
    return seen;
}

// An owner that lets go of its flasher as soon as it reports the end, so an empty flasher_holder
// means that the flash is over.
class OwningFlashers : public ButtonFlasherOwner
{
public:
    void flasher_finished(ButtonFlasher&) override
    {
        called_back = true;
        // This deletes the flasher in the middle of its own call to this method, so the flasher
        // must not touch its members after that call.
        flasher_holder.reset();
    }

    std::unique_ptr<ButtonFlasher> flasher_holder;
    bool called_back = false;
};

TEST(ProgramBarFlasherTest, BlinksTheResultColourOnEveryOtherTickThenPutsTheButtonBack)
{
    struct Case
    {
        bool success;
        int flashes;
    };
    for (const Case& c : {Case{true, ACTION_FLASHES}, Case{false, Velkora_Ui_ProgramBar::LOAD_FLASHES}})
    {
        SCOPED_TRACE(testing::Message() << "success " << c.success << ", flashes " << c.flashes);
        // Declared before the owner, so it is destroyed after it. If an assertion ends the test
        // early, the flasher still finds its button when it puts it back.
        juce::TextButton button("button");
        OwningFlashers owner;
        owner.flasher_holder = std::make_unique<ButtonFlasher>(owner, button, c.success, c.flashes);
        EXPECT_TRUE(shows_own_colour(button)) << "the first flash shows at once";

        const FlashSeen seen = watch_flash(button,
                                           [&]
                                           {
                                               return owner.flasher_holder == nullptr;
                                           });
        ASSERT_TRUE(seen.finished);
        // The exact count is fair only if no two looks were further apart than half a tick. With
        // longer gaps an off phase can slip by unseen and two flashes count as one; then one phase
        // is enough.
        if (seen.longest_gap_ms < ButtonFlasher::INTERVAL_MS / 2)
        {
            EXPECT_EQ(seen.on_phases, c.flashes);
        }
        else
        {
            EXPECT_GE(seen.on_phases, 1) << "the loop was held " << seen.longest_gap_ms << " ms at a time";
        }
        for (const juce::Colour colour : seen.colours)
            EXPECT_EQ(colour, flash_colour(c.success));
        // The property has to be gone, not just false, because this button started without it.
        EXPECT_FALSE(button.getProperties().contains(UiLookAndFeel::USE_OWN_COLOUR)) << "the button had none";
    }
}

TEST(ProgramBarFlasherTest, ADeletedFlasherPutsItsButtonBackAtOnceAndNeverCallsBack)
{
    juce::TextButton button("button");
    // The counterpart of the case above: the property exists and is false, so putting the button
    // back means restoring that value, not removing it.
    button.getProperties().set(UiLookAndFeel::USE_OWN_COLOUR, false);
    OwningFlashers owner;
    owner.flasher_holder = std::make_unique<ButtonFlasher>(owner, button, true, ACTION_FLASHES);
    ASSERT_TRUE(shows_own_colour(button));
    owner.flasher_holder.reset();
    EXPECT_EQ(button.getProperties()[UiLookAndFeel::USE_OWN_COLOUR], juce::var(false));
    // Runs past the whole length of the flash, an on and an off tick for each, so a timer left
    // behind would have fired by now.
    run_message_loop(FLASH_RUN_OUT_MS);
    EXPECT_FALSE(owner.called_back);
    EXPECT_FALSE(shows_own_colour(button));
}

// Records what the bar asks of its host. The countdown is a mere flag that the two clearing
// methods switch, so the bar sees the effect of its own calls.
class FakeHost : public ProgramBarHost
{
public:
    void program_changed() override { ++program_changes; }
    bool is_clearing_countdown_running() const override { return countdown_running; }
    void cancel_clearing_countdown() override
    {
        ++cancelled_countdowns;
        countdown_running = false;
    }
    void start_forced_clearing() override
    {
        ++forced_clearings;
        // From here on the host reports a running countdown, so another press of the init button
        // would cancel instead of load.
        countdown_running = true;
    }

    int program_changes = 0;
    bool countdown_running = false;
    int cancelled_countdowns = 0;
    int forced_clearings = 0;
};

// A processor (its factory banks unpacked into a home of this test's own) and
// the bar on the desktop, driven through its window's peer.
class ProgramBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<VelkoraAudioProcessor>();
        // Stepping back and forth visits the first, second and last programs, and these are three
        // different ones only when the bank has at least three.
        ASSERT_GT(data().get_program_count(BANK_A), 2);
        // The processor makes its look and feel only with its editor.
        look = std::make_unique<UiLookAndFeel>(data());
        bar = std::make_unique<Velkora_Ui_ProgramBar>(data(), host);
        bar->setLookAndFeel(look.get());
        bar->setSize(Velkora_Ui_ProgramBar::DESIGN_WIDTH, Velkora_Ui_ProgramBar::DESIGN_HEIGHT);
        // A component has a peer only while it is on the desktop, and click and press send their
        // events through that peer.
        bar->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        bar->setVisible(true);
        ASSERT_NE(bar->getPeer(), nullptr);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of creation: the bar draws with the look, and both were
        // built on the processor's data.
        bar.reset();
        look.reset();
        processor.reset();
    }

    static constexpr int BANK_A = 0;
    static constexpr int BANK_B = 1;
    static constexpr int BANK_C = 2;

    VelkoraSynthData& data() const { return *processor->get_synth_data(); }
    const juce::StringArray& programs(int bank) const
    {
        return data().get_program_names()[static_cast<std::size_t>(bank)];
    }
    juce::TextButton& button(Action action) const { return bar->get_button(action); }
    // The folder is fixed, so this is good for programs of bank A only.
    juce::File bank_file(const juce::String& name) const
    {
        return data_folder().getChildFile("A").getChildFile(name + ".svprog");
    }

    // Program 0 of bank A, loaded as the user would have it.
    void load_first_program()
    {
        // Works on the data directly, so the host isn't told and its count of program changes
        // stays as it was. The bar doesn't learn of it by itself either, hence the forced refresh.
        data().select_program(0);
        ASSERT_TRUE(data().load_selected_program());
        bar->refresh_program_bar(true);
    }

    void click(juce::Component& target)
    {
        // The peer expects positions relative to the bar, so the target's centre is converted
        // first.
        const juce::Point<float> at = bar->getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        const juce::ModifierKeys pressed(juce::ModifierKeys::leftButtonModifier);
        // Three events at one spot: a move without a button so that the target is entered, then
        // the press, then the release that makes it a click.
        for (const juce::ModifierKeys modifiers : {juce::ModifierKeys(), pressed, juce::ModifierKeys()})
            bar->getPeer()->handleMouseEvent(
                juce::MouseInputSource::InputSourceType::mouse, at, modifiers, juce::MouseInputSource::defaultPressure,
                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void press(const juce::KeyPress& key) { bar->getPeer()->handleKeyPress(key); }

    void type(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            press(juce::KeyPress(static_cast<int>(character), juce::ModifierKeys(), character));
    }

    // Opens the name editor of "SAVE AS" or "RENAME", replaces its text and enters it.
    void enter_name(Action action, const juce::String& name, const char* offered = nullptr)
    {
        // The same button starts the edit in both cases; the mode tells which action the entered
        // name will be used for. A fatal assertion in this helper ends only the helper, not the
        // calling test.
        click(button(action));
        ASSERT_TRUE(bar->get_program_box().isTextEditable());
        EXPECT_EQ(bar->get_program_edit_mode(),
                  action == Action::save_as ? Velkora_Ui_ProgramBar::MODE_SAVE_AS : Velkora_Ui_ProgramBar::MODE_RENAME);
        if (offered != nullptr)
        {
            EXPECT_EQ(bar->get_program_box().getText(), offered);
        }
        // Key presses go to whichever component has the focus, so without this the typed name
        // could end up elsewhere.
        ASSERT_NE(dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()), nullptr)
            << "the editor has the keys";
        // The offered name is selected: typing replaces it.
        if (name.isEmpty())
            press(juce::KeyPress(juce::KeyPress::backspaceKey));
        // An empty name types nothing, so it is the backspace above that clears the offered text.
        type(name);
        press(juce::KeyPress(juce::KeyPress::returnKey));
        // The box reports the entered text asynchronously.
        ASSERT_TRUE(run_message_loop_until(
            [this]
            {
                return bar->get_program_edit_mode() == Velkora_Ui_ProgramBar::MODE_IDLE;
            }));
        EXPECT_FALSE(bar->get_program_box().isTextEditable());
    }

    // Keys go to a box the user has moved to.
    void nudge(juce::ComboBox& box, int key)
    {
        // Moves the box's selection by one item with an arrow key, as a user would, without
        // opening its list.
        box.grabKeyboardFocus();
        ASSERT_TRUE(box.hasKeyboardFocus(false));
        press(juce::KeyPress(key));
    }

    void expect_flashing(Action action, bool success)
    {
        // Call this right after the action: it expects the flasher to be in a lit phase, and
        // running the message loop for longer would let it pass.
        const ButtonFlasher* flasher = bar->get_active_flasher();
        ASSERT_NE(flasher, nullptr);
        EXPECT_EQ(flasher->get_button(), &button(action));
        EXPECT_TRUE(shows_own_colour(button(action)));
        EXPECT_EQ(button(action).findColour(juce::TextButton::buttonColourId), flash_colour(success));
    }

    FlashSeen watch_bar_flash(Action action)
    {
        return watch_flash(button(action),
                           [this]
                           {
                               return bar->get_active_flasher() == nullptr;
                           });
    }

    // Holds full paths from all subfolders, so comparing two of these sets finds a file added,
    // removed or renamed anywhere in the home. Changed contents go unnoticed.
    std::set<std::string> files_in_home() const
    {
        std::set<std::string> files;
        for (const juce::File& file : home.folder().findChildFiles(juce::File::findFiles, true, "*"))
            files.insert(file.getFullPathName().toStdString());
        return files;
    }

    // Declared first, so the home exists before SetUp creates the processor, and it goes away
    // last.
    test::TemporaryHome home;
    FakeHost host;
    std::unique_ptr<VelkoraAudioProcessor> processor;
    std::unique_ptr<UiLookAndFeel> look;
    std::unique_ptr<Velkora_Ui_ProgramBar> bar;
};

TEST_F(ProgramBarTest, EveryTextFitsItsControlAtTheSmallestScale)
{
    const float smallest = data().ui_scale_factor.get_info().min_value;
    bar->setSize(juce::roundToInt(Velkora_Ui_ProgramBar::DESIGN_WIDTH * smallest),
                 juce::roundToInt(Velkora_Ui_ProgramBar::DESIGN_HEIGHT * smallest));
    // No smaller than the window's own section captions at that scale.
    constexpr float READABLE_HEIGHT = 6.5f;
    // Starts with the program box, so the first button has to stand to its right. After that each
    // button is compared with the one before it, which makes the order of the actions the order
    // from left to right.
    juce::Rectangle<int> previous = bar->get_program_box().getBounds();
    for (int index = 0; index < Velkora_Ui_ProgramBar::ACTION_COUNT; ++index)
    {
        juce::TextButton& control = button(static_cast<Action>(index));
        SCOPED_TRACE(control.getButtonText());
        // Asks the look and feel for the font, because that is what draws the text.
        const juce::Font font = look->getTextButtonFont(control, control.getHeight());
        EXPECT_GE(font.getHeight(), READABLE_HEIGHT);
        EXPECT_LE(font.getStringWidthFloat(control.getButtonText()), static_cast<float>(control.getWidth()));
        EXPECT_TRUE(bar->getLocalBounds().contains(control.getBounds()));
        EXPECT_GE(control.getX(), previous.getRight()) << "in a row, none over another";
        previous = control.getBounds();
    }

    juce::Label& caption = bar->get_caption();
    EXPECT_EQ(caption.getText(), "PRESETS");
    const juce::Font caption_font = look->getLabelFont(caption);
    EXPECT_GE(caption_font.getHeight(), READABLE_HEIGHT);
    EXPECT_LE(caption_font.getStringWidthFloat(caption.getText()), static_cast<float>(caption.getWidth()));
    EXPECT_LE(caption.getRight(), bar->get_bank_box().getX());

    // Every bank letter beside the box's arrow, inside the text's own border.
    juce::ComboBox& banks = bar->get_bank_box();
    const juce::Font bank_font = look->getComboBoxFont(banks);
    EXPECT_GE(bank_font.getHeight(), READABLE_HEIGHT);
    const juce::Label* text = nullptr;
    // The box offers no access to its text component, so the first label among its children is
    // taken.
    for (juce::Component* child : banks.getChildren())
        if (text == nullptr)
            text = dynamic_cast<juce::Label*>(child);
    ASSERT_NE(text, nullptr);
    // The width left after the label's own border: a label 40 wide with 5 on either side leaves 30
    // for a bank letter.
    const int room = text->getBorderSize().subtractedFrom(text->getLocalBounds()).getWidth();
    for (const juce::String& bank : data().get_bank_names())
        EXPECT_LE(bank_font.getStringWidthFloat(bank), static_cast<float>(room)) << bank;
    EXPECT_LE(banks.getRight(), bar->get_program_box().getX());

    // For a person to look at, on the section's colour as the window paints it.
    load_first_program();
    juce::Image image = ui_test::blank_image(bar->getWidth(), bar->getHeight());
    {
        juce::Graphics g(image);
        g.fillAll(UiLookAndFeel::colour_of(look->theme_of(*bar), SectionTheme::AREA_COLOUR));
        bar->paintEntireComponent(g, true);
    }
    ui_test::write_snapshot(image, "program_bar_smallest");
}

TEST_F(ProgramBarTest, SaveAsCreatesTheTypedProgramAndFlashesGreenTwice)
{
    // The factory sound is offered under a name of its own.
    enter_name(Action::save_as, "night pad", "PROGRAM FROM SCRATCH");
    EXPECT_TRUE(bank_file("night pad").existsAsFile());
    // Found through the current index, as the new program may be sorted in anywhere in the list.
    EXPECT_EQ(programs(BANK_A)[data().get_current_program()], "night pad");
    EXPECT_EQ(bar->get_program_box().getText(), "night pad");
    EXPECT_EQ(data().get_program_display_name(), "night pad");
    EXPECT_EQ(host.program_changes, 1);

    expect_flashing(Action::save_as, true);
    const juce::Image lit = ui_test::render(button(Action::save_as));
    // More matching pixels than one full row of the button, so a thin line in that colour wouldn't
    // pass.
    EXPECT_GT(ui_test::count_pixels_near(lit, flash_colour(true), lit.getBounds()), lit.getWidth());
    // The first flash is already lit here and is counted, so the total is still the full number.
    const FlashSeen seen = watch_bar_flash(Action::save_as);
    ASSERT_TRUE(seen.finished);
    EXPECT_EQ(seen.on_phases, ACTION_FLASHES);
    EXPECT_FALSE(shows_own_colour(button(Action::save_as)));
}

TEST_F(ProgramBarTest, NamesThatWouldLeaveTheBankFolderFlashRedAndWriteNothing)
{
    // Renaming needs a selected program, and its name is also what the box must show again after
    // each refusal.
    load_first_program();
    const juce::String first = programs(BANK_A)[0];
    struct Case
    {
        Action action;
        const char* name;
    };
    // A parent path, a subfolder, the bare parent, an empty name and a backslash are tried, so
    // both kinds of separator are covered whatever the platform uses.
    for (const Case& c :
         {Case{Action::save_as, "../outside"}, Case{Action::save_as, "sub/inner"}, Case{Action::save_as, ".."},
          Case{Action::save_as, ""}, Case{Action::rename, "../../escaped"}, Case{Action::rename, "back\\slash"}})
    {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = files_in_home();
        // Makes sure that the listing really sees the bank's files; two empty sets would be equal
        // and prove nothing.
        ASSERT_EQ(before.count(bank_file(first).getFullPathName().toStdString()), 1U);
        // A copy on purpose: programs returns a reference to the live list, which would always
        // equal itself.
        const juce::StringArray listed = programs(BANK_A);
        enter_name(c.action, c.name);
        expect_flashing(c.action, false);
        EXPECT_EQ(files_in_home(), before);
        EXPECT_EQ(programs(BANK_A), listed);
        EXPECT_EQ(bar->get_program_box().getText(), first) << "the box shows the selection again";
    }
    // Refused names never reach the host as a program change.
    EXPECT_EQ(host.program_changes, 0);
}

TEST_F(ProgramBarTest, ChoosingAnotherBankShowsEmptyBankUntilAProgramIsChosen)
{
    juce::ComboBox& banks = bar->get_bank_box();
    juce::ComboBox& box = bar->get_program_box();
    EXPECT_EQ(banks.getNumItems(), VelkoraSynthData::BANK_COUNT);
    EXPECT_EQ(banks.getText(), "A");

    // The box reports its new selection later, from the message loop, so the test waits for the
    // data to follow.
    nudge(banks, juce::KeyPress::downKey);
    ASSERT_TRUE(run_message_loop_until(
        [this]
        {
            return data().get_current_bank() == BANK_B;
        }));
    EXPECT_EQ(banks.getText(), "B");
    EXPECT_EQ(box.getNumItems(), programs(BANK_B).size());
    EXPECT_EQ(box.getTextWhenNothingSelected(), "EMPTY BANK");
    EXPECT_TRUE(box.getText().isEmpty());
    // Changing the bank selects no program, and -1 stands for that.
    EXPECT_EQ(data().get_current_program(), -1);

    nudge(banks, juce::KeyPress::downKey);
    ASSERT_TRUE(run_message_loop_until(
        [this]
        {
            return data().get_current_bank() == BANK_C;
        }));
    // Bank C has no programs, so here the box's list itself is empty, unlike bank B, where only
    // the choice is missing.
    EXPECT_EQ(box.getNumItems(), 0);
    EXPECT_TRUE(box.getText().isEmpty());
    nudge(banks, juce::KeyPress::upKey);
    ASSERT_TRUE(run_message_loop_until(
        [this]
        {
            return data().get_current_bank() == BANK_B;
        }));
    // An unforced refresh must not pick a program on the user's behalf.
    bar->refresh_program_bar(false);
    EXPECT_TRUE(box.getText().isEmpty()) << "a tick changes nothing";

    // With nothing selected, one step down picks the first program, which is loaded at once.
    nudge(box, juce::KeyPress::downKey);
    ASSERT_TRUE(run_message_loop_until(
        [this]
        {
            return bar->get_active_flasher() != nullptr;
        }));
    EXPECT_EQ(data().get_current_program(), 0);
    EXPECT_EQ(data().get_program_display_name(), programs(BANK_B)[0]);
    EXPECT_EQ(box.getText(), programs(BANK_B)[0]);
    // The three changes of bank aren't counted; only the loaded program is.
    EXPECT_EQ(host.program_changes, 1);
    expect_flashing(Action::load, true);
    const FlashSeen seen = watch_bar_flash(Action::load);
    ASSERT_TRUE(seen.finished);
    EXPECT_EQ(seen.on_phases, Velkora_Ui_ProgramBar::LOAD_FLASHES);
}

TEST_F(ProgramBarTest, PreviousAndNextLoadTheNeighboursAndWrapAround)
{
    load_first_program();
    const int last = programs(BANK_A).size() - 1;
    struct Case
    {
        Action action;
        int expected;
    };
    // Each case starts where the last one ended. In a bank of five the walk from 0 is 1, 0, 4, 0,
    // so the last two steps cross the ends in both directions.
    for (const Case& c :
         {Case{Action::next, 1}, Case{Action::previous, 0}, Case{Action::previous, last}, Case{Action::next, 0}})
    {
        SCOPED_TRACE(c.expected);
        click(button(c.action));
        EXPECT_EQ(data().get_current_program(), c.expected);
        EXPECT_EQ(data().get_program_display_name(), programs(BANK_A)[c.expected]);
        EXPECT_EQ(bar->get_program_box().getText(), programs(BANK_A)[c.expected]);
        // The message loop doesn't run between the clicks, so each new flash has to replace the
        // previous one while that is still lit.
        expect_flashing(c.action, true);
    }
    EXPECT_EQ(host.program_changes, 4);
}

TEST_F(ProgramBarTest, SaveRenameAndDeleteWorkOnTheSelectedProgramsFile)
{
    load_first_program();
    const juce::String first = programs(BANK_A)[0];
    const juce::File trash = data_folder().getChildFile("Trash");

    Parameter& volume = data().volume;
    const float louder = volume.get_info().max_value;
    // If the volume were already at its maximum, finding that value in the file would say nothing
    // about the save.
    ASSERT_NE(volume.get_value(), louder);
    volume.set_value(louder);
    click(button(Action::save));
    expect_flashing(Action::save, true);
    // Reads the file itself, not the data, which would hold the new volume even if nothing had
    // been written.
    const auto saved = juce::parseXML(bank_file(first));
    ASSERT_NE(saved, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(saved->getDoubleAttribute(volume.get_info().name)), louder);

    enter_name(Action::rename, "renamed sound");
    expect_flashing(Action::rename, true);
    EXPECT_FALSE(bank_file(first).exists());
    EXPECT_TRUE(bank_file("renamed sound").existsAsFile());
    EXPECT_EQ(bar->get_program_box().getText(), "renamed sound");

    // Removing moves the file into the trash folder under its own name, so the program can still
    // be found there.
    click(button(Action::remove));
    expect_flashing(Action::remove, true);
    EXPECT_FALSE(bank_file("renamed sound").exists());
    EXPECT_TRUE(trash.getChildFile("renamed sound.svprog").existsAsFile());
    EXPECT_FALSE(programs(BANK_A).contains("renamed sound"));
    EXPECT_EQ(data().get_current_program(), -1);
    EXPECT_TRUE(bar->get_program_box().getText().isEmpty());
    // One each for the save, the rename and the removal.
    EXPECT_EQ(host.program_changes, 3);

    // Nothing is selected now.
    for (const Action action : {Action::remove, Action::save, Action::load})
    {
        // With no selection there is nothing to work on: all three actions answer in red, add
        // nothing to the trash and leave the host's count at 3.
        click(button(action));
        expect_flashing(action, false);
    }
    EXPECT_EQ(trash.getNumberOfChildFiles(juce::File::findFiles), 1);
    EXPECT_EQ(host.program_changes, 3);
}

TEST_F(ProgramBarTest, InitLoadsTheFactorySoundOrTakesBackARunningCountdown)
{
    struct Case
    {
        bool countdown_running;
        bool loads;
    };
    // Without a countdown the button loads the factory sound; with one running, the same press
    // only cancels it.
    for (const Case& c : {Case{false, true}, Case{true, false}})
    {
        SCOPED_TRACE(c.countdown_running ? "countdown running" : "no countdown");
        // Assigned in place, because the bar was built with this very object and has to keep
        // talking to it.
        host = FakeHost();
        host.countdown_running = c.countdown_running;
        load_first_program();
        Parameter& volume = data().volume;
        // Picks a volume that differs from the factory value: normally the maximum, but the
        // minimum when the factory value is the maximum itself.
        const float changed = volume.get_info().factory_value == volume.get_info().max_value
                                  ? volume.get_info().min_value
                                  : volume.get_info().max_value;
        volume.set_value(changed);

        click(button(Action::init));
        // Cancelling flashes red, since no sound was loaded.
        expect_flashing(Action::init, c.loads);
        if (c.loads)
        {
            EXPECT_EQ(data().get_program_display_name(), "FACTORY DEFAULT (SCRATCH)");
            EXPECT_EQ(volume.get_value(), volume.get_info().factory_value);
            // The factory sound is no entry of the bank, so nothing is selected although the box
            // shows a name.
            EXPECT_EQ(data().get_current_program(), -1);
            EXPECT_EQ(bar->get_program_box().getText(), "FACTORY DEFAULT (SCRATCH)") << "the sound is named";
            EXPECT_EQ(host.forced_clearings, 1);
            EXPECT_EQ(host.cancelled_countdowns, 0);
            EXPECT_EQ(host.program_changes, 1);
        }
        else
        {
            // The program loaded before the press and the changed volume must both have survived.
            EXPECT_EQ(data().get_program_display_name(), programs(BANK_A)[0]);
            EXPECT_EQ(volume.get_value(), changed);
            EXPECT_EQ(host.forced_clearings, 0);
            EXPECT_EQ(host.cancelled_countdowns, 1);
            EXPECT_EQ(host.program_changes, 0);
        }
    }
}

TEST_F(ProgramBarTest, AFlasherNeverOutlivesItsButtonOrLeavesItLit)
{
    load_first_program();
    click(button(Action::next));
    ASSERT_TRUE(shows_own_colour(button(Action::next)));
    // Replaces the flasher while the other button is still lit, so the old flasher has to put its
    // button back on the way out.
    click(button(Action::previous));
    EXPECT_FALSE(shows_own_colour(button(Action::next))) << "the replaced flasher put its button back";
    // Pressed again while lit: the new flasher must not take the lit state for the button's own.
    click(button(Action::previous));
    const FlashSeen seen = watch_bar_flash(Action::previous);
    ASSERT_TRUE(seen.finished);
    EXPECT_FALSE(shows_own_colour(button(Action::previous)));

    click(button(Action::init));
    ASSERT_NE(bar->get_active_flasher(), nullptr);
    // Destroyed in the middle of a flash, together with its buttons. TearDown resets the pointer
    // once more, which does nothing when it is empty.
    bar.reset();
    // The flasher's remaining ticks and its update must find nothing to touch.
    run_message_loop(FLASH_RUN_OUT_MS);
}
}  // namespace
}  // namespace velkora
