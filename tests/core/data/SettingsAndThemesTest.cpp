// The settings file and colour theme files of a master synth data in a
// temporary home folder.

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/SettingsFiles.h"
#include "files/ThemeFiles.h"
#include "parameters/RuntimeNotifyer.h"
#include "support/FileDamage.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace velkora
{
namespace
{
// Each test gets its own home folder, notifyer and synth data. Tests go through data() and
// themes(); those that check persistence build a second instance with make(), which finds the
// files the first one wrote because both live in the same temporary home.
class SettingsAndThemes : public testing::Test
{
protected:
    SettingsAndThemes()
        : synth_data(make())
    {
    }

    // Runs inside the constructor's initialiser list, so it may only use members declared before
    // synth_data. Every instance keeps a pointer to the same notifyer, so none may outlive the
    // fixture.
    std::unique_ptr<VelkoraSynthData> make()
    {
        return std::make_unique<VelkoraSynthData>(MASTER_DATA_ID, SynthDataServices{.runtime_notifyer = &notifyer});
    }

    VelkoraSynthData& data() { return *synth_data; }
    SectionThemes& themes() { return data().get_look_and_feel_settings()->themes; }

    // Root and attribute text go in unescaped, which lets a test choose a wrong root tag or an
    // older attribute form. A failed ASSERT only leaves this helper; the calling test carries on.
    static void write_theme(const juce::String& name, const juce::String& root, const juce::String& colours)
    {
        ASSERT_TRUE(VelkoraSynthData::theme_file(name).replaceWithText("<?xml version=\"1.0\"?>\n<" + root
                                                                       + "><COLOURS " + colours + "/></" + root
                                                                       + ">\n"));
    }

    // Declaration order matters: the home has to exist before synth_data is built and be removed
    // after it is destroyed, and the notifyer has to outlive the instance that points to it.
    test::TemporaryHome home;
    RuntimeNotifyer notifyer;
    std::unique_ptr<VelkoraSynthData> synth_data;
};

TEST_F(SettingsAndThemes, TheEmbeddedDefaultThemeIsInForceFromTheStart)
{
    EXPECT_EQ(themes()[7].colours[SectionTheme::AREA_COLOUR], 0xff111314u);
    EXPECT_EQ(themes()[6].colours[SectionTheme::AREA_COLOUR], 0xff585e62u);
    EXPECT_EQ(themes()[6].colours[SectionTheme::AREA_FONT_COLOUR], 0xff040404u);
    EXPECT_EQ(themes()[4].colours[SectionTheme::OSZI_3], 0xffff0000u);
    EXPECT_EQ(themes().midi_learn_colour, 0xffff0000u);
    EXPECT_EQ(data().get_current_theme_name(), "DARK");

    // The factory "DARK" file is the same theme.
    data().unpack_factory_content_once();
    // A copy, not a reference, so that overwriting the live themes below leaves the expected
    // colours intact.
    const SectionThemes embedded = themes();
    // A marker colour over the whole of section 0: if load_theme reported success without applying
    // anything, the comparison would fail there.
    themes()[0].colours.fill(0xff000001);
    ASSERT_TRUE(data().load_theme("DARK"));
    for (int set = 0; set < SectionThemes::SECTION_COUNT; ++set)
        EXPECT_EQ(themes()[set].colours, embedded[set].colours) << set;
    EXPECT_GE(data().scan_themes().size(), 17);
    EXPECT_EQ(data().get_theme_names()[0], "BLUES");
}

TEST_F(SettingsAndThemes, ThemesRoundTripWithoutTheLearnColour)
{
    themes()[2].colours[SectionTheme::BUTTON_ON_COLOUR] = 0xff123456;
    // Alpha 0: fewer than eight digits, read back unchanged.
    themes()[3].colours[SectionTheme::OSZI_1] = 0x00abcdef;
    // Green is neither stored nor kept. The file gets no ml_col, and loading it sets the colour to
    // opaque red instead of leaving the green in place.
    themes().midi_learn_colour = 0xff00ff00;
    ASSERT_TRUE(data().create_theme("Mine"));
    EXPECT_EQ(data().get_current_theme_name(), "Mine");

    const auto document = juce::parseXML(VelkoraSynthData::theme_file("Mine"));
    ASSERT_NE(document, nullptr);
    const auto* colours = document->getChildByName("COLOURS");
    ASSERT_NE(colours, nullptr);
    // One attribute for each colour slot of each section and nothing more, so an added or dropped
    // attribute shows up even if its name is not checked.
    EXPECT_EQ(colours->getNumAttributes(), int{SectionThemes::SECTION_COUNT} * int{SectionTheme::SLOT_COUNT});
    EXPECT_EQ(colours->getStringAttribute("c_2_button_on_colour"), "ff123456");
    EXPECT_EQ(colours->getStringAttribute("c_3_oszi_1"), "abcdef");
    EXPECT_FALSE(colours->hasAttribute("ml_col"));

    // Clears the two changed sections first, so the values checked afterwards can only have come
    // from the file.
    themes()[2].colours.fill(0);
    themes()[3].colours.fill(0);
    ASSERT_TRUE(data().load_theme("Mine"));
    EXPECT_EQ(themes()[2].colours[SectionTheme::BUTTON_ON_COLOUR], 0xff123456u);
    EXPECT_EQ(themes()[3].colours[SectionTheme::OSZI_1], 0x00abcdefu);
    EXPECT_EQ(themes().midi_learn_colour, 0xffff0000u) << "no ml_col: opaque red";
}

TEST_F(SettingsAndThemes, OlderAttributesAndTheLearnColourAreRead)
{
    // Mixes the attribute forms: a plain number prefix, the "c_" prefix, and both for section 1,
    // where ff0000aa must beat ff0000bb. In "#ff-00-44-55" the "#" and the dashes drop out,
    // leaving ff004455.
    write_theme("Old", "THEME-1.0",
                "0_area_colour=\"ff010203\" c_1_area_colour=\"ff0000aa\" 1_area_colour=\"ff0000bb\" "
                "2_oszi_2=\"#ff-00-44-55\" ml_col=\"ff00ff00\"");
    // Section 5 has no attribute in this file, so its colour must stay what it was before loading.
    const std::uint32_t untouched = themes()[5].colours[SectionTheme::AREA_COLOUR];
    ASSERT_TRUE(data().load_theme("Old"));
    EXPECT_EQ(themes()[0].colours[SectionTheme::AREA_COLOUR], 0xff010203u);
    EXPECT_EQ(themes()[1].colours[SectionTheme::AREA_COLOUR], 0xff0000aau) << "the prefixed form wins";
    EXPECT_EQ(themes()[2].colours[SectionTheme::OSZI_2], 0xff004455u) << "non-hex characters are skipped";
    EXPECT_EQ(themes()[5].colours[SectionTheme::AREA_COLOUR], untouched);
    EXPECT_EQ(themes().midi_learn_colour, 0xff00ff00u);

    // Well-formed XML with a colour that would be usable, but under the wrong root tag. Both this
    // and the missing file must leave the colours and the current name from "Old" alone, hence
    // ff010203 and not ff999999 below.
    write_theme("Settings", "SETTINGS-1.0", "0_area_colour=\"ff999999\"");
    EXPECT_FALSE(data().load_theme("Settings"));
    EXPECT_FALSE(data().load_theme("Missing"));
    EXPECT_EQ(themes()[0].colours[SectionTheme::AREA_COLOUR], 0xff010203u);
    EXPECT_EQ(data().get_current_theme_name(), "Old");
}

TEST_F(SettingsAndThemes, NewThemesGetUniqueNamesAndUnsafeNamesAreRefused)
{
    // Occupies the name with a real file, so create_theme has to move on to "DARK - 1" instead of
    // overwriting it.
    write_theme("DARK", "THEME-1.0", "");
    ASSERT_TRUE(data().create_theme("DARK"));
    EXPECT_EQ(data().get_current_theme_name(), "DARK - 1");
    EXPECT_TRUE(VelkoraSynthData::theme_file("DARK - 1").existsAsFile());

    // A hidden name would be written but never listed.
    for (const char* name : {"", ".", "..", "../Escape", "a/b", "a\\b", "bell\a", ".hidden"})
    {
        // Creating, saving, loading and deleting must all refuse the same names; a check missing
        // from one of them would let a path or hidden name through there.
        EXPECT_FALSE(data().create_theme(name)) << name;
        EXPECT_FALSE(data().save_theme(name)) << name;
        EXPECT_FALSE(data().load_theme(name)) << name;
        EXPECT_FALSE(SettingsFiles::delete_theme(name)) << name;
    }
    // "../Escape" taken as a path would step out of the theme folder, so the test looks one level
    // up for a stray file.
    EXPECT_FALSE(data_folder().getChildFile("Escape.vkcol").exists());
    EXPECT_FALSE(VelkoraSynthData::theme_file(".hidden").exists());

    // Without a current name there is no original to refer to. Saving still succeeds, but the
    // current name becomes this fixed text and not "Plain".
    data().set_current_theme_name({});
    ASSERT_TRUE(data().save_theme("Plain"));
    EXPECT_EQ(data().get_current_theme_name(), "SAVED AS - MISSING ORIGINAL");
}

// A deleted theme goes to the "Trash" as a deleted program does, never
// overwriting an earlier one of the same name there.
TEST_F(SettingsAndThemes, DeletedThemesMoveToTheTrash)
{
    const juce::File trash = data_folder().getChildFile("Trash");
    // The second round meets the file left in the trash by the first. Creating "Gone" again gets
    // the plain name because the earlier file has been moved away.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(data().create_theme("Gone"));
        const juce::String written = VelkoraSynthData::theme_file("Gone").loadFileAsString();
        ASSERT_TRUE(SettingsFiles::delete_theme("Gone"));
        EXPECT_FALSE(VelkoraSynthData::theme_file("Gone").exists());
        EXPECT_FALSE(data().scan_themes().contains("Gone"));
        // The wildcard also catches a file that was renamed to avoid a clash. The count must be 1
        // after the first round and 2 after the second; it is this count that shows nothing was
        // overwritten, as both rounds may write the same text.
        const auto trashed = trash.findChildFiles(juce::File::findFiles, false, "Gone*.vkcol");
        ASSERT_EQ(trashed.size(), round + 1);
        // The name given to the second file is not fixed by the test, so the deleted text is
        // looked for in each file found.
        bool kept = false;
        for (const juce::File& file : trashed)
            kept = kept || file.loadFileAsString() == written;
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(SettingsFiles::delete_theme("Gone")) << "nothing left to delete";
    // The trash is not a theme folder to reach into.
    EXPECT_FALSE(SettingsFiles::delete_theme("../Trash/Gone"));
    // Neither the missing theme nor the refused path may add a file to the trash or take one out.
    EXPECT_EQ(trash.getNumberOfChildFiles(juce::File::findFiles), 2);
}

// An interrupted write leaves its hidden temporary file behind; no scan may
// offer it as a program or a theme.
TEST_F(SettingsAndThemes, HiddenLeftoverFilesAreNeitherProgramsNorThemes)
{
    const juce::File bank = VelkoraSynthData::bank_folder("A");
    ASSERT_TRUE(bank.getChildFile("Kept.svprog").replaceWithText("<PROJECT-1.0/>"));
    // Ends in the program extension, so matching by extension alone would list it; the leading dot
    // has to rule it out. The next file is nothing but the extension.
    ASSERT_TRUE(bank.getChildFile(".Kept.svprog.tmp.svprog").replaceWithText("<PROJECT-1.0/>"));
    ASSERT_TRUE(bank.getChildFile(".svprog").replaceWithText("<PROJECT-1.0/>"));
    write_theme("Shown", "THEME-1.0", "");
    write_theme(".Shown.tmp", "THEME-1.0", "");
    data().scan_banks();
    // Compares the whole list of the first bank, so an extra entry fails as much as a missing one.
    EXPECT_EQ(data().get_program_names()[0], juce::StringArray("Kept"));
    EXPECT_TRUE(data().scan_themes().contains("Shown"));
    for (const juce::String& name : data().get_theme_names())
        EXPECT_FALSE(name.startsWith(".")) << name;
}

TEST_F(SettingsAndThemes, SettingsRoundTripIntoANewInstance)
{
    data().slider_sensi_rotary.set_value(750.0f);
    data().animate_envs.set_value(0.0f);
    data().ui_scale_factor.set_value(0.8f);
    data().stereo.set_value(0.0f);
    data().record.set_value(1.0f);
    data().get_look_and_feel_settings()->show_values_always.set_value(1.0f);
    themes()[1].colours[SectionTheme::AREA_COLOUR] = 0xff445566;
    data().set_current_theme_name("RED");
    data().save_settings();

    const auto document = juce::parseXML(VelkoraSynthData::settings_file());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->hasTagName("SETTINGS-1.0"));
    EXPECT_EQ(document->getAttributeName(0), "RESTORE_TIME_IN_MS");
    // The default "(absent)" tells an attribute that is there from one that was never written.
    EXPECT_EQ(document->getStringAttribute("LAST_SAMPLE", "(absent)"), "");
    EXPECT_TRUE(document->hasAttribute("LF_1_show_values_always"));

    // A fresh instance on the same home folder, so what it reports after load_settings comes from
    // its own defaults or from the file, not from the values set above.
    auto other = make();
    other->load_settings();
    EXPECT_FLOAT_EQ(other->slider_sensi_rotary.get_value(), 750.0f);
    EXPECT_FALSE(other->animate_envs.get_value_as_bool());
    EXPECT_FLOAT_EQ(other->ui_scale_factor.get_value(), 0.8f);
    EXPECT_FALSE(other->stereo.get_value_as_bool());
    // Loading stereo as off must also reach the parameters that depend on it: the pan parameters
    // end up disabled.
    for (Parameter* pan : other->get_pan_parameters())
        EXPECT_FALSE(pan->get_runtime_info().enabled) << pan->get_info().name;
    EXPECT_FALSE(other->record.get_value_as_bool()) << "recording is always off after loading";
    EXPECT_FALSE(other->get_look_and_feel_settings()->show_values_always.get_value_as_bool())
        << "stored, never read back";
    EXPECT_EQ(other->get_current_theme_name(), "RED");
    // The changed colour comes back along with the name "RED", although the test saved it to no
    // theme file: the settings file carries the colours too.
    EXPECT_EQ(other->get_look_and_feel_settings()->themes[1].colours[SectionTheme::AREA_COLOUR], 0xff445566u);
    EXPECT_EQ(other->get_restore_time_ms(), 1500);
}

// Both rotary velocity switches share one name: at their defaults (off, on)
// nothing is written; with the first on, one attribute of 1 reads back into both.
TEST_F(SettingsAndThemes, TheTwoRotaryVelocitySwitchesShareOneAttribute)
{
    data().save_settings();
    auto document = juce::parseXML(VelkoraSynthData::settings_file());
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->hasAttribute("SD_2_rotary_velocity_mode"));

    data().rotary_velocity_mode_first.set_value(1.0f);
    data().save_settings();
    document = juce::parseXML(VelkoraSynthData::settings_file());
    EXPECT_EQ(document->getDoubleAttribute("SD_2_rotary_velocity_mode"), 1.0);
    // A new instance starts with the first switch off and the second on, so it is the first switch
    // that proves the attribute was read.
    auto other = make();
    other->load_settings();
    EXPECT_TRUE(other->rotary_velocity_mode_first.get_value_as_bool());
    EXPECT_TRUE(other->rotary_velocity_mode_second.get_value_as_bool());
}

// Bounded random damage to a valid settings file and theme: loading never
// crashes, keeps every value finite and in range, and never changes the files.
TEST_F(SettingsAndThemes, DamagedSettingsAndThemesNeverCrashOrChangeOnDisk)
{
    data().slider_sensi_linear.set_value(3000.0f);
    data().save_settings();
    ASSERT_TRUE(data().create_theme("Fuzz"));
    const juce::File settings = VelkoraSynthData::settings_file();
    const juce::File theme = VelkoraSynthData::theme_file("Fuzz");
    // The intact texts are taken once and each round damages them afresh, so damage does not build
    // up from round to round.
    const std::string valid_settings = settings.loadFileAsString().toStdString();
    const std::string valid_theme = theme.loadFileAsString().toStdString();
    // A fixed seed gives the same damage on each run, so a failing round can be repeated. Both
    // texts draw from this one generator, so the order of the two calls matters.
    std::mt19937 random(17);
    for (int round = 0; round < 150; ++round)
    {
        const std::string settings_text = test::damaged(valid_settings, random);
        const std::string theme_text = test::damaged(valid_theme, random);
        ASSERT_TRUE(test::write_bytes(settings, settings_text));
        ASSERT_TRUE(test::write_bytes(theme, theme_text));
        auto other = make();
        other->load_settings();
        // The result is ignored on purpose, as a damaged theme may be either loaded or refused.
        // What counts is that the files and the parameter values pass the checks below.
        other->load_theme("Fuzz");
        ASSERT_TRUE(test::holds_exactly(settings, settings_text));
        ASSERT_TRUE(test::holds_exactly(theme, theme_text));
        EXPECT_GE(other->get_restore_time_ms(), 0);
        for (Parameter* parameter : other->get_global_parameters())
        {
            const ParameterInfo& info = parameter->get_info();
            ASSERT_TRUE(std::isfinite(parameter->get_value())) << info.name;
            ASSERT_GE(parameter->get_value(), info.min_value) << info.name;
            ASSERT_LE(parameter->get_value(), info.max_value) << info.name;
        }
    }
}
}  // namespace
}  // namespace velkora
