// Program files and banks on a master synth data in a temporary home folder.

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/XmlLimits.h"
#include "parameters/Parameter.h"
#include "parameters/RuntimeNotifyer.h"
#include "support/FileDamage.h"
#include "support/TemporaryHome.h"

#include "VelkoraResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
// Fixture for every test below: a fresh home folder, notifyer and master synth data for each test,
// so files, selection and values left by one test do not reach the next.
class ProgramFiles : public testing::Test
{
protected:
    // Members are initialised in declaration order, so the notifyer already exists when its
    // address goes into the services here.
    ProgramFiles()
        : synth_data(
              std::make_unique<VelkoraSynthData>(MASTER_DATA_ID, SynthDataServices{.runtime_notifyer = &notifyer}))
    {
    }

    VelkoraSynthData& data() { return *synth_data; }

    // A program file whose root and eight morph copies all hold the given
    // attributes: the copies matter, since loading re-applies the morphs.
    static void write_file(const juce::String& bank, const juce::String& name, const juce::String& root = "PROJECT-1.0",
                           const juce::String& attributes = {})
    {
        // The attributes are pasted in verbatim, so the caller must pass text that is already
        // well-formed XML, with quotes around the values.
        juce::String children;
        for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
            for (const char* side : {"Left", "Right"})
                children += "<" + juce::String(side) + "MorphData_" + juce::String(group) + " " + attributes + "/>";
        // ASSERT_TRUE only leaves this helper when the write fails; the calling test carries on
        // and fails later at its load.
        const juce::File file = VelkoraSynthData::program_file(bank, name);
        ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\"?>\n<" + root + " " + attributes + ">" + children
                                         + "</" + root + ">\n"));
    }

    // Names run from P0 to P(count - 1). The files only get an index after a scan_banks(), which
    // the tests call once all banks are filled.
    void fill_bank(const juce::String& bank, int count)
    {
        for (int index = 0; index < count; ++index)
            write_file(bank, "P" + juce::String(index));
    }

    // The order of these three members matters: the home comes first so that it is in place before
    // the synth data is built, and the synth data comes last so that it is destroyed first, while
    // the notifyer it points to and the folder still exist.
    test::TemporaryHome home;
    RuntimeNotifyer notifyer;
    std::unique_ptr<VelkoraSynthData> synth_data;
};

TEST_F(ProgramFiles, SavedProgramLoadsBackIntoMasterAndCopies)
{
    // One sample of each kind of stored content: a plain value, a modulation amount, a value that
    // lives only in a morph copy, and a source name, which is text.
    data().volume.set_value(0.31f);
    data().get_flt(1).cutoff.set_modulation_amount(-0.4f);
    data().get_left_morph_data(MORPH_GROUP_FILTERS).get_flt(0).cutoff.set_value(0.77f);
    data().set_morph_source_name(MORPH_GROUP_EFFECTS, true, "Somewhere");
    ASSERT_TRUE(data().save_program("A", "Round Trip"));

    // Moves the data away from the saved values. The check below guards the test itself: if the
    // factory volume were 0.31 too, a load that did nothing would pass.
    data().load_factory_default();
    ASSERT_NE(data().volume.get_value(), 0.31f);
    ASSERT_TRUE(data().load_program("A", "Round Trip"));
    EXPECT_FLOAT_EQ(data().volume.get_value(), 0.31f);
    EXPECT_FLOAT_EQ(data().get_flt(1).cutoff.get_modulation_amount(), -0.4f);
    EXPECT_FLOAT_EQ(data().get_left_morph_data(MORPH_GROUP_FILTERS).get_flt(0).cutoff.get_value(), 0.77f);
    EXPECT_EQ(data().get_morph_source_name(MORPH_GROUP_EFFECTS, true), "Somewhere");
    // Loading also records the value as the program's own, next to the current value.
    EXPECT_FLOAT_EQ(data().volume.get_info().program_value, 0.31f);

    const auto document = juce::parseXML(VelkoraSynthData::program_file("A", "Round Trip"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->hasTagName("PROJECT-1.0"));
    // One child for each side of each morph group: with four groups that makes eight, the last
    // ones numbered 3.
    EXPECT_EQ(document->getNumChildElements(), 2 * MORPH_GROUP_COUNT);
    EXPECT_TRUE(document->getChildByName("RightMorphData_3") != nullptr);
}

// Saving the untouched factory sound writes exactly its non-default values:
// what the embedded document holds comes back out, attribute for attribute.
TEST_F(ProgramFiles, FactoryDefaultSavesExactlyItsOwnValues)
{
    const auto factory = juce::parseXML(juce::String::createStringFromData(
        VelkoraResources::factory_default_svprog, VelkoraResources::factory_default_svprogSize));
    ASSERT_NE(factory, nullptr);
    data().load_factory_default();
    ASSERT_TRUE(data().save_program("A", "Scratch"));
    const auto saved = juce::parseXML(VelkoraSynthData::program_file("A", "Scratch"));
    ASSERT_NE(saved, nullptr);

    // Equal counts together with every expected name being present mean that the two sets of names
    // match: an extra attribute fails the count, a missing one fails the lookup. The ASSERT leaves
    // only the lambda, so the remaining elements are still compared.
    const auto same_attributes = [](const juce::XmlElement& expected, const juce::XmlElement& actual,
                                    const juce::String& where)
    {
        EXPECT_EQ(actual.getNumAttributes(), expected.getNumAttributes()) << where;
        for (int index = 0; index < expected.getNumAttributes(); ++index)
        {
            const juce::String name = expected.getAttributeName(index);
            ASSERT_TRUE(actual.hasAttribute(name)) << where << " " << name;
            // Source names are text. Read as doubles, names that do not start with a number would
            // all give 0 and compare equal.
            if (name.contains("morph_source"))
                EXPECT_EQ(actual.getStringAttribute(name), expected.getStringAttribute(name)) << name;
            else
                EXPECT_NEAR(actual.getDoubleAttribute(name), expected.getDoubleAttribute(name), 1e-6)
                    << where << " " << name;
        }
    };
    same_attributes(*factory, *saved, "root");
    for (auto* child : factory->getChildIterator())
    {
        const auto* written = saved->getChildByName(child->getTagName());
        ASSERT_NE(written, nullptr) << child->getTagName();
        same_attributes(*child, *written, child->getTagName());
    }

    // The factory value kept in each parameter's info must agree with what the embedded document
    // sets, or the two notions of factory default would drift apart.
    for (Parameter* parameter : data().get_program_parameters())
    {
        const ParameterInfo& info = parameter->get_info();
        EXPECT_FLOAT_EQ(info.factory_value, parameter->get_value()) << info.name;
    }
    // Saving does not select the file it wrote: the index stays at -1 and the name is still that
    // of the factory sound. The SCRATCH in it does not come from the file name used above; it is
    // there without any such file too.
    EXPECT_EQ(data().get_program_display_name(), "FACTORY DEFAULT (SCRATCH)");
    EXPECT_EQ(data().get_current_program(), -1);
}

TEST_F(ProgramFiles, OnlyProgramRootsLoad)
{
    // The two volumes differ so that the last check can tell a refused theme, which leaves 0.25,
    // from one that was read anyway, which would leave 0.5.
    write_file("A", "Older", "Sorvanta", "SD_2_volume=\"0.25\"");
    write_file("A", "Theme", "THEME-1.0", "SD_2_volume=\"0.5\"");
    ASSERT_TRUE(data().load_program("A", "Older"));
    EXPECT_FLOAT_EQ(data().volume.get_value(), 0.25f);
    EXPECT_FALSE(data().load_program("A", "Theme"));
    EXPECT_FALSE(data().load_program("A", "Missing"));
    EXPECT_FLOAT_EQ(data().volume.get_value(), 0.25f);
}

// Out-of-range and non-finite numbers read as clamped or default values.
TEST_F(ProgramFiles, HostileValuesAreClampedOrDefaulted)
{
    // One case per attribute: 7 is a number above the range and clamps to 1. The nan and the
    // overflowing exponent are not finite and fall back to the initial value, not to the maximum.
    // The last one is so small that it reads as zero.
    write_file("A", "Hostile", "PROJECT-1.0",
               "SD_2_volume=\"7\" SD_2_delay=\"nan\" FLT_1_cutoff_mod=\"-inf\" SD_2_speed=\"1e99999999999\" "
               "SD_2_glide=\"-1e-99999999999\"");
    // Bad numbers do not make the file invalid: the load succeeds and each value is repaired on
    // its own.
    ASSERT_TRUE(data().load_program("A", "Hostile"));
    EXPECT_FLOAT_EQ(data().volume.get_value(), 1.0f);
    EXPECT_FLOAT_EQ(data().delay.get_value(), data().delay.get_info().init_value);
    EXPECT_FLOAT_EQ(data().speed.get_value(), data().speed.get_info().init_value);
    EXPECT_FLOAT_EQ(data().glide.get_value(), 0.0f);
    // Modulation amounts are checked as well as values, because the file also carries an infinite
    // modulation.
    for (Parameter* parameter : data().get_program_parameters())
    {
        ASSERT_TRUE(std::isfinite(parameter->get_value())) << parameter->get_info().name;
        ASSERT_TRUE(std::isfinite(parameter->get_modulation_amount())) << parameter->get_info().name;
    }
}

TEST_F(ProgramFiles, CreatedProgramsGetUniqueNamesAndAreSelected)
{
    // Both the plain name and its first numbered variant are taken, so the search has to go on to
    // \"Bass - 2\".
    write_file("A", "Bass");
    write_file("A", "Bass - 1");
    data().scan_banks();
    ASSERT_TRUE(data().create_program("Bass"));
    EXPECT_TRUE(VelkoraSynthData::program_file("A", "Bass - 2").existsAsFile());
    // Looking the name up through the current index shows that the list was refreshed and that the
    // index points at the new entry.
    EXPECT_EQ(data().get_program_names()[0][data().get_current_program()], "Bass - 2");
    EXPECT_EQ(data().get_program_display_name(), "Bass - 2");
}

// Names become file names: nothing may reach outside the bank folder.
TEST_F(ProgramFiles, UnsafeNamesAreRefused)
{
    write_file("A", "Keep");
    data().scan_banks();
    // A program is selected so that the renames below have something to act on and are refused
    // because of the name, not for want of a selection.
    data().select_program(0);
    for (const char* name : {"", ".", "..", "../Escape", "a/b", "a\\b", "line\nbreak", "tab\tname"})
    {
        EXPECT_FALSE(data().save_program("A", name)) << name;
        EXPECT_FALSE(data().create_program(name)) << name;
        EXPECT_FALSE(data().rename_selected_program(name)) << name;
    }
    // From inside bank folder A, \"../Escape\" would end up here, directly in the data folder.
    EXPECT_FALSE(data_folder().getChildFile("Escape.svprog").exists());
    // Only Keep may be left in the bank: no refused save or creation wrote a file, and no rename
    // made it vanish.
    EXPECT_EQ(data_folder().getChildFile("A").findChildFiles(juce::File::findFiles, false).size(), 1);
}

// 104 programs in A and 39 in B: the example of the absolute index; names sort naturally.
TEST_F(ProgramFiles, AbsoluteIndexCountsAcrossBanks)
{
    // 104 + 39 = 143 programs, so the valid absolute indices are 0 to 142.
    fill_bank("A", 104);
    fill_bank("B", 39);
    data().scan_banks();
    // Plain text order would give P0, P1, P10, P100 and so on, with P10 at index 2.
    EXPECT_EQ(data().get_program_names()[0][2], "P2");
    EXPECT_EQ(data().get_program_names()[0][10], "P10");

    data().select_bank(1);
    data().select_program(2);
    // Bank B starts after the 104 programs of A, so its index 2 is 104 + 2 = 106.
    EXPECT_EQ(data().get_current_program_absolute(), 106);
    // Back to bank A first, so that selecting 106 has to change the bank as well as the program.
    data().select_bank(0);
    data().select_program_absolute(106);
    EXPECT_EQ(data().get_current_bank(), 1);
    EXPECT_EQ(data().get_current_program(), 2);
    EXPECT_EQ(data().program_name_at(106), "P2");
    // 143 is one past the end. Asking for its name gives a marker text, and selecting it below
    // leaves the selection at 106.
    EXPECT_EQ(data().program_name_at(143), "ERROR");
    data().select_program_absolute(143);
    EXPECT_EQ(data().get_current_program_absolute(), 106);
}

TEST_F(ProgramFiles, NextAndPreviousWrapAroundTheBank)
{
    fill_bank("C", 3);
    write_file("D", "Only");
    data().scan_banks();
    // Banks count from 0, so C is 2 and D is 3; bank 4 has had no files written to it.
    data().select_bank(2);
    data().select_program(2);
    ASSERT_TRUE(data().next_program());
    EXPECT_EQ(data().get_current_program(), 0);
    ASSERT_TRUE(data().previous_program());
    EXPECT_EQ(data().get_current_program(), 2);

    data().select_bank(3);
    data().select_program(0);
    // With a single program, next wraps from 0 to 0 and reports success, while previous reports
    // false.
    EXPECT_TRUE(data().next_program());
    EXPECT_EQ(data().get_current_program(), 0);
    EXPECT_FALSE(data().previous_program());
    data().select_bank(4);
    EXPECT_FALSE(data().next_program());
}

TEST_F(ProgramFiles, RenameAndDeleteKeepTheFilesSafe)
{
    write_file("A", "Old");
    write_file("A", "New");
    data().scan_banks();
    // The names are sorted, so the index is looked up by name and not taken from the order of
    // writing.
    data().select_program(data().get_program_names()[0].indexOf("Old"));
    // New is already taken, so the rename succeeds under the next unique name, \"New - 1\", and
    // the existing file stays.
    ASSERT_TRUE(data().rename_selected_program("New"));
    EXPECT_FALSE(VelkoraSynthData::program_file("A", "Old").exists());
    EXPECT_TRUE(VelkoraSynthData::program_file("A", "New").existsAsFile());
    EXPECT_EQ(data().get_program_names()[0][data().get_current_program()], "New - 1");

    // Deleting moves the file to the trash, never over an earlier deleted file.
    ASSERT_TRUE(data().delete_selected_program());
    EXPECT_FALSE(VelkoraSynthData::program_file("A", "New - 1").exists());
    // Deleting clears the selection, which is why a second delete right after it has nothing to
    // act on and is refused.
    EXPECT_EQ(data().get_current_program(), -1);
    EXPECT_FALSE(data().delete_selected_program());
    // The same name once more, so that the second deletion meets a file of that name in the trash.
    // Two files there at the end show that both were kept.
    write_file("A", "New - 1");
    data().scan_banks();
    data().select_program(data().get_program_names()[0].indexOf("New - 1"));
    ASSERT_TRUE(data().delete_selected_program());
    EXPECT_EQ(data_folder().getChildFile("Trash").findChildFiles(juce::File::findFiles, false).size(), 2);
}

TEST_F(ProgramFiles, FactoryContentIsUnpackedOnlyOnce)
{
    data().unpack_factory_content_once();
    const juce::File marker = data_folder().getChildFile("version.cfg");
    ASSERT_TRUE(marker.existsAsFile());
    EXPECT_EQ(marker.loadFileAsString(), "1.1");
    const juce::File theme = data_folder().getChildFile("Themes").getChildFile("DARK.vkcol");
    ASSERT_TRUE(theme.existsAsFile());
    // The count over all banks is the baseline: a second unpacking that added copies under new
    // names would raise it.
    int programs = 0;
    for (const juce::StringArray& bank : data().get_program_names())
        programs += bank.size();

    // Removing a file the user might not want makes a repeated unpacking visible, since it would
    // bring the theme back.
    ASSERT_TRUE(theme.deleteFile());
    data().unpack_factory_content_once();
    EXPECT_FALSE(theme.exists()) << "a second start-up restores nothing";
    int again = 0;
    for (const juce::StringArray& bank : data().get_program_names())
        again += bank.size();
    EXPECT_EQ(again, programs);
}

TEST_F(ProgramFiles, ABankProgramLoadsIntoOneMorphSide)
{
    write_file("B", "Bright", "PROJECT-1.0", "FLT_0_cutoff=\"0.9\"");
    data().scan_banks();
    // The arguments are the group, the side (true for right), the bank and the program within it:
    // bank 1 is B and Bright is its only program.
    ASSERT_TRUE(data().load_program_to_morph_side(MORPH_GROUP_FILTERS, true, 1, 0));
    EXPECT_FLOAT_EQ(data().get_right_morph_data(MORPH_GROUP_FILTERS).get_flt(0).cutoff.get_value(), 0.9f);
    EXPECT_EQ(data().get_morph_source_name(MORPH_GROUP_FILTERS, true), "Bright");
    // Program 1 is past the end of bank B, and group 7 is past the four morph groups; both are
    // refused.
    EXPECT_FALSE(data().load_program_to_morph_side(MORPH_GROUP_FILTERS, true, 1, 1));
    EXPECT_FALSE(data().load_program_to_morph_side(7, false, 1, 0));
}

// Bounded random damage to a valid program file: every load either refuses
// or reads finite, in-range values, and the file on disk never changes.
TEST_F(ProgramFiles, DamagedProgramFilesNeverCrashOrChangeOnDisk)
{
    data().volume.set_value(0.3f);
    data().get_flt(0).cutoff.set_modulation_amount(0.5f);
    ASSERT_TRUE(data().save_program("A", "Valid"));
    const juce::String valid = VelkoraSynthData::program_file("A", "Valid").loadFileAsString();
    // The fixed seed gives the same sequence of damage on each run, so a failing round can be
    // repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round)
    {
        const std::string text = test::damaged(valid.toStdString(), random);
        const juce::File file = VelkoraSynthData::program_file("A", "Damaged");
        ASSERT_TRUE(test::write_bytes(file, text));
        // The result is ignored on purpose, as both outcomes are allowed. The data is not reset
        // between rounds, so each load starts from what the earlier ones left, and the checks
        // below hold after a refusal too.
        data().load_program("A", "Damaged");
        ASSERT_TRUE(test::holds_exactly(file, text));
        for (Parameter* parameter : data().get_all_parameters())
        {
            const ParameterInfo& info = parameter->get_info();
            ASSERT_TRUE(std::isfinite(parameter->get_value())) << info.name;
            ASSERT_GE(parameter->get_value(), info.min_value) << info.name;
            ASSERT_LE(parameter->get_value(), info.max_value) << info.name;
        }
    }
}

std::string repeated(const std::string& part, std::size_t count)
{
    std::string text;
    // Reserving the full size avoids repeated reallocation; the callers build texts of hundreds of
    // thousands of bytes.
    text.reserve(part.size() * count);
    for (std::size_t index = 0; index < count; ++index)
        text += part;
    return text;
}

// Program texts that would load (volume 0.25, in the morph copies too) if the
// parser survived them.
std::string program_text(const std::string& attributes, const std::string& content)
{
    const std::string volume = "SD_2_volume=\"0.25\"";
    std::string copies;
    for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
        for (const char* side : {"Left", "Right"})
            copies += "<" + std::string(side) + "MorphData_" + std::to_string(group) + " " + volume + "/>";
    // The extra attributes go on the root only, and the content follows the morph copies, still
    // inside the root.
    return "<?xml version=\"1.0\"?>\n<PROJECT-1.0 " + volume + " " + attributes + ">" + copies + content
           + "</PROJECT-1.0>\n";
}

std::string nested(std::size_t depth)
{
    // A depth of 2 gives <a><a></a></a>: the tags balance, so only the depth can be the reason for
    // a refusal.
    return repeated("<a>", depth) + repeated("</a>", depth);
}

// Files built to exhaust the parser (its stack by nesting or entities, the
// heap by size) or the reader (attribute lookups) are refused before parsing;
// files up to the limits still load.
TEST_F(ProgramFiles, ParserExhaustingFilesAreRefusedAndLeftAsTheyAre)
{
    constexpr std::size_t deep = 100000;
    // The value alone is as long as the largest allowed document, so the markup around it takes
    // the file over the limit.
    const std::string oversized_value(xml_limits::MAX_DOCUMENT_BYTES, '7');
    // The parser's entity reading jumps over the closing quote to the ';', so
    // each of these opens a level although it looks self-closing.
    const std::string depth_behind_entities = repeated("<a x=\"&z\"/>;\">", deep);
    struct Case
    {
        const char* name;
        std::string text;
        bool loads;
    };
    // The counted cases pass their limit because the root and the morph copies add elements and
    // attributes of their own. The last two stay within bounds: the root plus MAX_NESTING_DEPTH -
    // 1 nested elements makes exactly the depth limit, and cutting 1024 characters from the value
    // leaves room for the rest of the text, which takes fewer than 400.
    const std::vector<Case> cases = {
        {"nested 100000 levels", program_text({}, nested(deep)), false},
        {"over the size limit", program_text("pad=\"" + oversized_value + "\"", {}), false},
        {"self-referencing entity",
         "<!DOCTYPE PROJECT-1.0 [<!ENTITY a \"&a;\">]>" + program_text({}, "&a;"), false},
        {"nesting hidden behind entities", program_text({}, depth_behind_entities), false},
        {"too many sibling elements", program_text({}, repeated("<a/>", xml_limits::MAX_MARKUP_OPENINGS)), false},
        {"too many attributes", program_text(repeated(" a=\"1\"", xml_limits::MAX_ATTRIBUTES), {}), false},
        // The parser would loop for ever on text behind an instruction.
        {"instruction inside an element", program_text({}, "<?x?>text"), false},
        {"nested to the depth limit", program_text({}, nested(xml_limits::MAX_NESTING_DEPTH - 1)), true},
        {"a long file under the size limit", program_text("pad=\"" + oversized_value.substr(1024) + "\"", {}), true},
    };

    for (const Case& example : cases)
    {
        SCOPED_TRACE(example.name);
        // Each case starts from the factory sound, so that a volume of 0.25 can only come from its
        // own file, and the display name checked after a refusal is known.
        data().load_factory_default();
        std::vector<float> before;
        for (const Parameter* parameter : data().get_all_parameters())
            before.push_back(parameter->get_value());
        const juce::File file = VelkoraSynthData::program_file("A", "Hostile");
        ASSERT_TRUE(test::write_bytes(file, example.text));

        EXPECT_EQ(data().load_program("A", "Hostile"), example.loads);
        EXPECT_TRUE(test::holds_exactly(file, example.text));
        if (example.loads)
        {
            EXPECT_FLOAT_EQ(data().volume.get_value(), 0.25f);
            continue;
        }
        std::vector<float> after;
        for (const Parameter* parameter : data().get_all_parameters())
            after.push_back(parameter->get_value());
        // Compared exactly, over all parameters: a refused file must not leave even some of its
        // values behind.
        EXPECT_EQ(after, before);
        EXPECT_EQ(data().get_program_display_name(), "FACTORY DEFAULT (SCRATCH)");
    }
}
}  // namespace
}  // namespace velkora
