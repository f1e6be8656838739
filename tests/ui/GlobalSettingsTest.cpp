// The setup window on a processor whose editor is open, with a host double
// that keeps a tooltip window the way the main window does.

#include "EditorFixture.h"
#include "UiLookAndFeel.h"
#include "UiTestSupport.h"
#include "Velkora_Ui_GlobalSettings.h"

#include "data/LookAndFeelSettings.h"
#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/SettingsFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace velkora
{
namespace
{
constexpr int TIMEOUT_MS = 5000;
constexpr int TOOLTIP_DELAY_MS = 3000;

// Stands in for the window that owns the setup. It counts the calls the setup makes and keeps a
// real tooltip window in step with the setting, so a test can check both the number of calls and
// their result. The synth data is held by reference and must outlive the host.
class RecordingHost : public SetupHost
{
public:
    explicit RecordingHost(VelkoraSynthData& data)
        : synth_data(data)
    {
    }

    void colours_changed() override { ++colour_changes; }
    void update_tooltip_window() override
    {
        // Counted before the setting is looked at, so a call that leaves the tooltip window as it
        // is still shows up.
        ++tooltip_updates;
        // Off drops the window; on makes one only when there is none, so repeated calls with the
        // setting on keep the same window.
        if (!synth_data.show_tooltips.get_value_as_bool())
            tooltip_window.reset();
        else if (tooltip_window == nullptr)
            tooltip_window = std::make_unique<juce::TooltipWindow>(nullptr, TOOLTIP_DELAY_MS);
    }
    void settings_reloaded() override { ++reloads; }
    void close_setup() override { ++closes; }

    VelkoraSynthData& synth_data;
    std::unique_ptr<juce::TooltipWindow> tooltip_window;
    // Tests note this before an action and compare afterwards: unchanged means the action was
    // refused, greater means it was applied. How often one action reports is left open.
    int colour_changes = 0;
    int tooltip_updates = 0;
    int reloads = 0;
    int closes = 0;
};

// Counts the clicks a button delivers, so a test waits for the click itself.
class ClickCounter : public juce::Button::Listener
{
public:
    void buttonClicked(juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// Gives each test a new setup window with its own host, on the processor of the base fixture. The
// host is given the processor's data and the setup is given the host, so they are built in that
// order and taken down in reverse. The files the tests touch in the shared home folder are put
// back at the end.
class GlobalSettingsTest : public test::EditorFixture
{
protected:
    void SetUp() override
    {
        // The suite shares one home folder: what these tests save must not reach the next test's editor.
        const juce::File settings = VelkoraSynthData::settings_file();
        // Whether the file existed is kept apart from its bytes, because TearDown has to delete a
        // file that was not there before and rewrite one that was.
        had_settings = settings.existsAsFile();
        if (had_settings)
            settings.loadFileAsData(saved_settings);
        // The settings file has been read by now, so the copy holds its state from before this
        // fixture's processor and editor.
        EditorFixture::SetUp();
        // The section clipboard is shared between setups and outlives them, so a copy made in an
        // earlier test would still be there to paste.
        Velkora_Ui_GlobalSettings::forget_section_clipboard();
        host = std::make_unique<RecordingHost>(data());
        setup = make_setup();
    }

    void TearDown() override
    {
        // The setup goes before the host it was given, and both go before the base class takes
        // down its own objects.
        setup.reset();
        host.reset();
        EditorFixture::TearDown();
        // Restoring has to wait until after the base TearDown: the processor saves its settings
        // when it goes and would overwrite the restored bytes.
        const juce::File settings = VelkoraSynthData::settings_file();
        if (had_settings)
            settings.replaceWithData(saved_settings.getData(), saved_settings.getSize());
        else
            settings.deleteFile();
        // Left by the test that plants an unreadable theme. After the other tests there is no such
        // file and the call does nothing.
        VelkoraSynthData::theme_file("Broken").deleteFile();
    }

    // SetUp uses this, and so do tests that need a window made after a change on disk or a second
    // one beside the first. The design size gives the layout tests fixed bounds to work with.
    std::unique_ptr<Velkora_Ui_GlobalSettings> make_setup()
    {
        auto made = std::make_unique<Velkora_Ui_GlobalSettings>(*processor, *processor->get_refresher(), *host);
        made->setSize(Velkora_Ui_GlobalSettings::DESIGN_WIDTH, Velkora_Ui_GlobalSettings::DESIGN_HEIGHT);
        return made;
    }

    // A click the way the button delivers it: through the message loop.
    static void click(juce::Button& button)
    {
        ClickCounter counter;
        button.addListener(&counter);
        button.triggerClick();
        // triggerClick only posts a message. The button's own click handler runs in the same
        // message as its listeners, so it has run too once the wait ends. A timeout is reported
        // with EXPECT, which carries on to the removeListener below.
        EXPECT_TRUE(ui_test::run_message_loop_until(
            [&]
            {
                return counter.clicks > 0;
            },
            TIMEOUT_MS))
            << button.getButtonText();
        // The counter lives on this stack frame, and the button would keep a dangling pointer to
        // it if it stayed registered.
        button.removeListener(&counter);
    }

    // Returned by reference: writing through it changes the colours in use, while assigning it to
    // a SectionThemes keeps a copy to compare with later.
    SectionThemes& themes() const { return look_and_feel().get_themes(); }
    std::uint32_t colour(int set, SectionTheme::Slot slot) const
    {
        return themes()[set].colours[static_cast<std::size_t>(slot)];
    }

    // Picks a theme by its visible text. The notification is synchronous, so the box's handler has
    // run when this returns and the colours can be checked at once. A name that is not in the box
    // fails the test and leaves the selection alone.
    void choose_theme(const juce::String& name) const
    {
        juce::ComboBox& box = setup->get_theme_box();
        for (int index = 0; index < box.getNumItems(); ++index)
            if (box.getItemText(index) == name)
                return box.setSelectedItemIndex(index, juce::sendNotificationSync);
        ADD_FAILURE() << name << " is not in the box";
    }

    static juce::StringArray box_items(const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int index = 0; index < box.getNumItems(); ++index)
            items.add(box.getItemText(index));
        return items;
    }

    static int files_in_data_folder()
    {
        // The search goes into subfolders, so a new file anywhere below the data folder changes
        // the count.
        return static_cast<int>(data_folder().findChildFiles(juce::File::findFiles, true).size());
    }

    // "SAVE AS", then the name typed into the box's editor and Enter.
    void type_theme_name(const juce::String& name) const
    {
        click(setup->get_save_as_theme_button());
        juce::ComboBox& box = setup->get_theme_box();
        // SAVE AS makes the box editable. The wait at the end relies on the reverse: the box stops
        // being editable once the name has been handled, whether it was accepted or refused.
        ASSERT_TRUE(box.isTextEditable());
        juce::Label* label = nullptr;
        // A ComboBox keeps its text in a child label, and while that label is being edited it
        // holds the text editor to type into.
        for (juce::Component* child : box.getChildren())
            if (label == nullptr)
                label = dynamic_cast<juce::Label*>(child);
        ASSERT_NE(label, nullptr);
        juce::TextEditor* editor = label->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // The text is set without a change message, so it is the Enter key below that hands the
        // name over.
        editor->setText(name, false);
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(ui_test::run_message_loop_until(
            [&]
            {
                return !box.isTextEditable();
            },
            TIMEOUT_MS))
            << "the box never reported the name";
    }

    std::unique_ptr<RecordingHost> host;
    // Declared after the host, so it is destroyed first even when TearDown has not reset it.
    std::unique_ptr<Velkora_Ui_GlobalSettings> setup;
    bool had_settings = false;
    juce::MemoryBlock saved_settings;
};

TEST_F(GlobalSettingsTest, ForAllWritesTheElementIntoEveryColourSet)
{
    constexpr juce::uint32 picked = 0xff123456;
    for (const bool for_all : {false, true})
    {
        SCOPED_TRACE(for_all ? "FOR ALL on" : "FOR ALL off");
        // Each round starts from the default theme again, or the colour picked in the first round
        // would already be in the filter set in the second.
        look_and_feel().get_settings().load_default_theme();
        const SectionThemes before = themes();
        // The button toggles and both rounds share one setup, so it is clicked once, in the second
        // round.
        if (for_all)
            click(setup->get_for_all_button());
        // The button carries its on state as a property: 1 for on, 0 for off.
        EXPECT_EQ(static_cast<float>(setup->get_for_all_button().getProperties()[UiLookAndFeel::COLOUR_CODE]),
                  for_all ? 1.0f : 0.0f);
        click(setup->get_section_button(2));
        ASSERT_EQ(setup->get_section(), SectionThemes::SECTION_FILTERS);
        click(setup->get_element_button(SectionTheme::VALUE_SLIDER_TRACK_COLOUR));
        EXPECT_EQ(setup->get_element_label().getText(), "ELEMENT: Front Slider");
        // Noted after the section and element clicks, so that the colour change alone has to raise
        // the count.
        const int notified = host->colour_changes;

        // As a drag reports it: the selector's change message arrives on the message loop.
        setup->get_colour_selector().setCurrentColour(juce::Colour(picked), juce::sendNotification);
        ASSERT_TRUE(ui_test::run_message_loop_until(
            [&]
            {
                return colour(SectionThemes::SECTION_FILTERS, SectionTheme::VALUE_SLIDER_TRACK_COLOUR) == picked;
            },
            TIMEOUT_MS));

        for (int set = 0; set < SectionThemes::SECTION_COUNT; ++set)
        {
            // In the first round only the filter set may change, so set 0 must still match its
            // copy; in the second round set 0 has to hold ff123456 as well.
            const bool changes = for_all || set == SectionThemes::SECTION_FILTERS;
            EXPECT_EQ(colour(set, SectionTheme::VALUE_SLIDER_TRACK_COLOUR),
                      changes ? picked : before[set].colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR])
                << "set " << set;
            // A different element must keep its colour even with FOR ALL on: the switch spreads
            // one element over the sets, not a whole set.
            EXPECT_EQ(colour(set, SectionTheme::VALUE_2_SLIDER_TRACK_COLOUR),
                      before[set].colours[SectionTheme::VALUE_2_SLIDER_TRACK_COLOUR])
                << "set " << set;
        }
        EXPECT_GT(host->colour_changes, notified);
        EXPECT_EQ(setup->get_hex_label().getText(), "FF123456");
        EXPECT_EQ(setup->get_element_button(SectionTheme::VALUE_SLIDER_TRACK_COLOUR)
                      .findColour(juce::TextButton::buttonColourId),
                  juce::Colour(picked));
    }
}

TEST_F(GlobalSettingsTest, HexTextAppliesOnlyWhenItIsAColour)
{
    struct Case
    {
        const char* text;
        std::optional<juce::uint32> applied;
    };
    // Eight digits carry their own alpha, so 0x00ABCDEF stays fully transparent; six digits get
    // full alpha, so 336699 becomes ff336699. A leading # or 0x and blanks around the text are
    // accepted. Five, seven or ten digits, letters beyond F, blanks between the digits and an
    // empty text are all refused.
    const Case cases[] = {
        {"FF00AA11", 0xff00aa11},     {"#80102030", 0x80102030}, {"0x00ABCDEF", 0x00abcdef}, {" 336699 ", 0xff336699},
        {"12345", std::nullopt},      {"FF00AA1", std::nullopt}, {"GGHHIIJJ", std::nullopt}, {"", std::nullopt},
        {"FF00AA1122", std::nullopt}, {"red", std::nullopt},     {"FF 00 AA", std::nullopt},
    };
    click(setup->get_section_button(4));  // ARP
    click(setup->get_element_button(SectionTheme::BUTTON_ON_COLOUR));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Copied anew for each case, because the accepted cases before it have changed the
        // colours.
        const SectionThemes before = themes();
        const int notified = host->colour_changes;
        setup->get_hex_label().setText(c.text, juce::sendNotificationSync);
        if (c.applied)
        {
            EXPECT_EQ(colour(SectionThemes::SECTION_ARPEGGIATOR, SectionTheme::BUTTON_ON_COLOUR), *c.applied);
            EXPECT_GT(host->colour_changes, notified);
        }
        else
        {
            EXPECT_TRUE(themes() == before);
            EXPECT_EQ(host->colour_changes, notified);
        }
        // This holds for refused text too: after 12345 the label has to go back to FF336699, the
        // last colour that was applied.
        EXPECT_EQ(setup->get_hex_label().getText(),
                  juce::Colour(colour(SectionThemes::SECTION_ARPEGGIATOR, SectionTheme::BUTTON_ON_COLOUR))
                      .toDisplayString(true))
            << "the label shows the colour in use";
    }
}

TEST_F(GlobalSettingsTest, OneColourGoesThroughTheSystemClipboardAsHexText)
{
    // No section is clicked first, so this also relies on a new setup starting with the
    // oscillators selected.
    click(setup->get_element_button(SectionTheme::OSZI_2));
    click(setup->get_copy_colour_button());
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(),
              juce::Colour(colour(SectionThemes::SECTION_OSCILLATORS, SectionTheme::OSZI_2)).toDisplayString(true));

    click(setup->get_section_button(1));  // FM
    const SectionThemes before = themes();
    // The system clipboard can hold text from anywhere, so a paste has to check it as strictly as
    // typed text and change nothing when it is no colour.
    juce::SystemClipboard::copyTextToClipboard("not a colour");
    click(setup->get_paste_colour_button());
    EXPECT_TRUE(themes() == before);

    juce::SystemClipboard::copyTextToClipboard("FFAB0102");
    click(setup->get_paste_colour_button());
    EXPECT_EQ(colour(SectionThemes::SECTION_FM, SectionTheme::OSZI_2), 0xffab0102u);
    // The paste goes to the section selected now, FM, and leaves the one the colour was copied
    // from alone.
    EXPECT_EQ(colour(SectionThemes::SECTION_OSCILLATORS, SectionTheme::OSZI_2),
              before[SectionThemes::SECTION_OSCILLATORS].colours[SectionTheme::OSZI_2]);
}

TEST_F(GlobalSettingsTest, SectionColoursPasteOnlyAfterACopyAndAcrossSetups)
{
    // One unusual colour in every slot makes the pasted section easy to tell from the colours FM
    // and MORPH had before.
    themes()[SectionThemes::SECTION_OSCILLATORS].colours.fill(0xff0a0b0c);
    click(setup->get_section_button(1));  // FM
    const SectionThemes before = themes();
    const int notified = host->colour_changes;
    // SetUp emptied the section clipboard, so this paste has nothing to apply and must not notify
    // the host either.
    click(setup->get_paste_section_button());
    EXPECT_TRUE(themes() == before) << "nothing was copied";
    EXPECT_EQ(host->colour_changes, notified);
    EXPECT_FALSE(Velkora_Ui_GlobalSettings::has_section_clipboard());

    click(setup->get_section_button(0));  // OSC
    click(setup->get_copy_section_button());
    click(setup->get_section_button(1));
    click(setup->get_paste_section_button());
    EXPECT_EQ(themes()[SectionThemes::SECTION_FM].colours, themes()[SectionThemes::SECTION_OSCILLATORS].colours);
    // Only the colours travel. The id says which section a set belongs to, so FM has to keep its
    // own.
    EXPECT_EQ(themes()[SectionThemes::SECTION_FM].id, before[SectionThemes::SECTION_FM].id);
    EXPECT_GT(host->colour_changes, notified);
    // The selector has to follow the paste, or it would go on showing the colour the selected
    // element had before.
    EXPECT_EQ(setup->get_colour_selector().getCurrentColour(), juce::Colour(0xff0a0b0cu));

    // A second setup pastes what the first copied.
    const auto other = make_setup();
    click(other->get_section_button(5));  // MORPH
    click(other->get_paste_section_button());
    EXPECT_EQ(themes()[SectionThemes::SECTION_MORPH].colours, themes()[SectionThemes::SECTION_OSCILLATORS].colours);
    // The arpeggiator's button sits right before MORPH's, so this would catch a paste that lands
    // one section off.
    EXPECT_EQ(themes()[SectionThemes::SECTION_ARPEGGIATOR].colours, before[SectionThemes::SECTION_ARPEGGIATOR].colours);
}

TEST_F(GlobalSettingsTest, ThemesSaveAsLoadSaveAndDeleteThroughTheBox)
{
    juce::ComboBox& box = setup->get_theme_box();
    ASSERT_GT(box.getNumItems(), 0);
    EXPECT_EQ(box.getItemText(0), "DEFAULT");
    // Earlier editors may have left other colours in the settings file.
    const SectionThemes embedded = LookAndFeelSettings().themes;

    // A recognisable colour marks what is saved: 445566 in the first version of the theme, 778899
    // after SAVE.
    themes()[SectionThemes::SECTION_MORPH].colours[SectionTheme::AREA_COLOUR] = 0xff445566;
    type_theme_name("Mine");
    ASSERT_TRUE(VelkoraSynthData::theme_file("Mine").existsAsFile());
    EXPECT_TRUE(box_items(box).contains("Mine"));
    EXPECT_EQ(box.getText(), "Mine");
    EXPECT_EQ(data().get_current_theme_name(), "Mine");
    ASSERT_NE(setup->get_flasher(), nullptr);
    EXPECT_TRUE(setup->get_flasher()->is_success());

    // Choosing DEFAULT replaces the colours in use, so the 445566 seen after going back to Mine
    // can only have come from the file.
    choose_theme("DEFAULT");
    EXPECT_TRUE(themes() == embedded);
    choose_theme("Mine");
    EXPECT_EQ(colour(SectionThemes::SECTION_MORPH, SectionTheme::AREA_COLOUR), 0xff445566u);
    EXPECT_EQ(data().get_current_theme_name(), "Mine");

    themes()[SectionThemes::SECTION_MORPH].colours[SectionTheme::AREA_COLOUR] = 0xff778899;
    click(setup->get_save_theme_button());
    EXPECT_TRUE(setup->get_flasher()->is_success());
    choose_theme("DEFAULT");
    choose_theme("Mine");
    EXPECT_EQ(colour(SectionThemes::SECTION_MORPH, SectionTheme::AREA_COLOUR), 0xff778899u) << "SAVE replaced it";

    // Read before the delete, so the file found in the Trash folder can be compared with it.
    const juce::String saved = VelkoraSynthData::theme_file("Mine").loadFileAsString();
    click(setup->get_delete_theme_button());
    EXPECT_TRUE(setup->get_flasher()->is_success());
    EXPECT_FALSE(VelkoraSynthData::theme_file("Mine").exists());
    EXPECT_FALSE(box_items(box).contains("Mine"));
    // Deleting a theme moves its file into a folder inside the data folder with the contents
    // unchanged, so it can still be recovered.
    const juce::File trashed = data_folder().getChildFile("Trash").getChildFile("Mine.vkcol");
    ASSERT_TRUE(trashed.existsAsFile());
    EXPECT_EQ(trashed.loadFileAsString(), saved);
    EXPECT_EQ(colour(SectionThemes::SECTION_MORPH, SectionTheme::AREA_COLOUR), 0xff778899u)
        << "the colours in use stay";

    // Nothing selected, or the embedded default: there is no file to replace or delete.
    choose_theme("DEFAULT");
    for (juce::TextButton* button : {&setup->get_save_theme_button(), &setup->get_delete_theme_button()})
    {
        click(*button);
        EXPECT_FALSE(setup->get_flasher()->is_success()) << button->getButtonText();
    }
}

TEST_F(GlobalSettingsTest, UnsafeThemeNamesAreRefusedAndWriteNothing)
{
    juce::ComboBox& box = setup->get_theme_box();
    // Typing the name the box already shows changes nothing, so start from another.
    choose_theme("DARK");
    const juce::StringArray items = box_items(box);
    const int files = files_in_data_folder();
    // The names cover both kinds of path separator, the parent folder, a leading dot, the built-in
    // theme's name in either case and a control character.
    for (const char* name : {"../Escape", "a/b", "a\\b", "..", ".hidden", "DEFAULT", "default", "tab\there"})
    {
        SCOPED_TRACE(name);
        type_theme_name(name);
        // Compared in each round with the count from before the first name, so a stray file is
        // reported under the name that caused it.
        EXPECT_EQ(files_in_data_folder(), files);
        EXPECT_EQ(box_items(box), items);
        ASSERT_NE(setup->get_flasher(), nullptr);
        EXPECT_FALSE(setup->get_flasher()->is_success());
    }
    EXPECT_FALSE(data_folder().getChildFile("Escape.vkcol").exists());
}

TEST_F(GlobalSettingsTest, AnUnreadableThemeKeepsTheColoursAndTheFile)
{
    const juce::File broken = VelkoraSynthData::theme_file("Broken");
    const char* garbage = "<THEME-1.0><COLOURS c_0_area_colour=\"ff000000\"";  // never closed
    ASSERT_TRUE(broken.replaceWithText(garbage));
    // Made again now that the file exists, so that the box lists it; choose_theme fails on a name
    // that is not there.
    setup = make_setup();
    const SectionThemes before = themes();
    const juce::String current = data().get_current_theme_name();
    const int notified = host->colour_changes;

    choose_theme("Broken");

    EXPECT_TRUE(themes() == before);
    EXPECT_EQ(host->colour_changes, notified);
    // A failed load must not rewrite or remove the file, since its owner may still want to repair
    // it.
    EXPECT_EQ(broken.loadFileAsString(), garbage);
    EXPECT_EQ(data().get_current_theme_name(), current);
    EXPECT_NE(setup->get_theme_box().getText(), "Broken");
}

TEST_F(GlobalSettingsTest, SwitchesToggleTheirSettingsAndTooltipsFollowThroughTheHost)
{
    struct Case
    {
        Velkora_Ui_GlobalSettings::Switch which;
        // A reference, so that each round reads the live setting and not a copy from when the
        // table was built.
        BoolParameter& parameter;
    };
    const Case cases[] = {
        {Velkora_Ui_GlobalSettings::SWITCH_ANIMATE_ENVS, data().animate_envs},
        {Velkora_Ui_GlobalSettings::SWITCH_ANIMATE_SLIDERS, data().animate_sliders},
        {Velkora_Ui_GlobalSettings::SWITCH_TOOLTIPS, data().show_tooltips},
    };
    for (const Case& c : cases)
    {
        juce::TextButton& button = setup->get_switch_button(c.which);
        SCOPED_TRACE(button.getButtonText());
        // Two clicks per switch test both directions whatever the starting value, and leave each
        // setting as it was found.
        for (int round = 0; round < 2; ++round)
        {
            const bool was = c.parameter.get_value_as_bool();
            click(button);
            EXPECT_NE(c.parameter.get_value_as_bool(), was);
            EXPECT_EQ(static_cast<float>(button.getProperties()[UiLookAndFeel::COLOUR_CODE]), was ? 0.0f : 1.0f);
        }
    }

    // The rounds above clicked the tooltips switch too, so the count starts over. It then has to
    // reach 3: the direct call below, needed because set_value does not tell the host, and one for
    // each of the two clicks.
    host->tooltip_updates = 0;
    data().show_tooltips.set_value(1.0f);
    host->update_tooltip_window();
    ASSERT_NE(host->tooltip_window, nullptr);
    click(setup->get_switch_button(Velkora_Ui_GlobalSettings::SWITCH_TOOLTIPS));
    EXPECT_EQ(host->tooltip_window, nullptr) << "off: deleted";
    click(setup->get_switch_button(Velkora_Ui_GlobalSettings::SWITCH_TOOLTIPS));
    ASSERT_NE(host->tooltip_window, nullptr) << "on: made again";
    EXPECT_EQ(host->tooltip_updates, 3);
}

TEST_F(GlobalSettingsTest, SettingsFileButtonsSaveAndReadBack)
{
    data().slider_sensi_rotary.set_value(750.0f);
    themes()[SectionThemes::SECTION_FM].colours[SectionTheme::AREA_COLOUR] = 0xff102030;
    click(setup->get_save_settings_button());
    ASSERT_TRUE(VelkoraSynthData::settings_file().existsAsFile());
    EXPECT_TRUE(setup->get_flasher()->is_success());

    // Both values are changed again after the save, so finding 750 and 102030 afterwards proves
    // they were read from the file.
    data().slider_sensi_rotary.set_value(1500.0f);
    themes()[SectionThemes::SECTION_FM].colours[SectionTheme::AREA_COLOUR] = 0xff000000;
    click(setup->get_load_settings_button());
    EXPECT_FLOAT_EQ(data().slider_sensi_rotary.get_value(), 750.0f);
    EXPECT_EQ(colour(SectionThemes::SECTION_FM, SectionTheme::AREA_COLOUR), 0xff102030u);
    // Exactly one: saving does not count as a reload.
    EXPECT_EQ(host->reloads, 1);
    const auto sliders = look_and_feel().settings_sliders();
    EXPECT_DOUBLE_EQ(sliders[UiLookAndFeel::SENSI_ROTARY_SLIDER]->getValue(), 750.0)
        << "the settings slider shows the value read";
    // The sliders belong to the look and feel and are only placed in the setup, so reading the
    // settings must not leave them without their parent.
    EXPECT_TRUE(setup->isParentOf(sliders[UiLookAndFeel::SENSI_ROTARY_SLIDER]));

    click(setup->get_close_button());
    EXPECT_EQ(host->closes, 1);
}

TEST_F(GlobalSettingsTest, TheSettingsSlidersGoBackToTheLookAndFeel)
{
    // These pointers stay valid after the setup is gone, because the look and feel owns the
    // sliders. Closing the setup has to detach them, and the next setup takes the same ones in
    // again.
    const auto sliders = look_and_feel().settings_sliders();
    setup.reset();
    for (juce::Slider* slider : sliders)
        EXPECT_EQ(slider->getParentComponent(), nullptr);
    setup = make_setup();
    for (juce::Slider* slider : sliders)
        EXPECT_EQ(slider->getParentComponent(), setup.get());
}

// Every label's text fits its label at the size the window gives the setup.
TEST_F(GlobalSettingsTest, SnapshotAndTextsFit)
{
    const juce::Image image = ui_test::render(*setup);
    ui_test::write_snapshot(image, "setup");
    // A named std::function captured by reference lets the lambda call itself for the children's
    // children.
    std::function<void(juce::Component&)> check = [&](juce::Component& component)
    {
        for (juce::Component* child : component.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isVisible())
            {
                const float height = static_cast<float>(label->getHeight());
                // For a label 100 wide and 20 high the inset is min(0.25 * 4 + 1, 11) = 2 on each
                // side, so a text in the 11 high font may be up to 96 wide.
                const float inset = std::min(
                    0.25f * (0.2f * std::min(static_cast<float>(label->getWidth()), height)) + 1.0f, 0.55f * height);
                const juce::Font font = look_and_feel().editor_font(0.55f * height);
                EXPECT_LE(font.getStringWidthFloat(label->getText()), static_cast<float>(label->getWidth()) - 2 * inset)
                    << label->getText();
            }
            check(*child);
        }
    };
    check(*setup);
    // No two controls of the setup overlap.
    const auto& children = setup->getChildren();
    // Starting b after a checks each pair once. Visibility is not asked, so hidden children must
    // keep their own space too.
    for (int a = 0; a < children.size(); ++a)
        for (int b = a + 1; b < children.size(); ++b)
            EXPECT_FALSE(children[a]->getBounds().intersects(children[b]->getBounds()))
                << children[a]->getName() << " / " << children[b]->getName() << " "
                << children[a]->getBounds().toString() << " " << children[b]->getBounds().toString();
}
}  // namespace
}  // namespace velkora
