/*
 * These tests feed hand-written, foreign and randomly damaged MIDI patch files to load_midi_patch
 * and check what is left in the parameters and the router. A test writes the file under a
 * temporary home, calls load(), which also compares the file's bytes before and after, and then
 * inspects the controls. A load adds to the assignments already present instead of clearing them,
 * so a test that reloads in a loop must reset or account for earlier state.
 * expect_consistent_assignments() is the shared check that the parameters and the router's list
 * agree.
 */
#include "MidiLearnFixture.h"
#include "MidiPatchFile.h"
#include "support/TemporaryHome.h"

#include <algorithm>
#include <random>

namespace velkora
{
namespace
{
class MidiPatchFileTest : public test::MidiLearnFixture
{
protected:
    void write(const juce::String& text) { ASSERT_TRUE(file.replaceWithText(text, false, false, "\r\n")); }

    // As text, so that an empty file compares without touching a null buffer.
    std::string bytes() const
    {
        // A missing file leaves the block empty, so it reads as an empty string, the same as a
        // file of zero length.
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        return block.isEmpty() ? std::string() : std::string(static_cast<const char*>(block.getData()), block.getSize());
    }

    // Loads the file and checks that it was left as it was.
    void load()
    {
        const std::string before = bytes();
        load_midi_patch(file, data, sink);
        EXPECT_EQ(bytes(), before);
    }

    // What a load may leave behind, whatever the file held.
    void expect_consistent_assignments()
    {
        // Membership is checked in both directions: an assigned control must be in the router's
        // list and an unassigned one must not. The closing count then catches what the loop cannot
        // see, such as a control listed twice or one that belongs to no saveable parameter.
        std::size_t assigned = 0;
        for (Parameter* parameter : data.get_saveable_parameters())
        {
            const MIDIControl& control = parameter->get_midi_control();
            const auto& listed = router.get_assigned_controls();
            const bool in_list = std::find(listed.begin(), listed.end(), &control) != listed.end();
            EXPECT_EQ(in_list, control.is_assigned()) << parameter->get_info().name;
            if (!control.is_assigned())
                continue;
            ++assigned;
            EXPECT_TRUE(is_storable_controller_number(control.get_controller_number()))
                << control.get_controller_number();
            if (control.is_linked())
            {
                // A link is stored as a parameter name, so it has to match a saveable parameter or
                // it would point nowhere.
                const auto& all = data.get_saveable_parameters();
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Parameter* other)
                                        { return other->get_info().name == control.get_linked_parameter(); }))
                    << control.get_linked_parameter();
            }
        }
        EXPECT_EQ(assigned, router.get_assigned_controls().size());
    }

    test::TemporaryHome home;
    // Initialised from home, so it must stay declared after it.
    juce::File file = home.folder().getChildFile("patch.midi");
};

TEST_F(MidiPatchFileTest, EachEntryThatMakesNoSenseIsSkippedOnItsOwn)
{
    FLTData& second = data.get_flt(1);
    FLTData& third = data.get_flt(2);
    // This assignment exists before the load. The file gives the same parameter -1, and the
    // expected 40 below shows that a refused entry leaves the old assignment in place instead of
    // clearing it.
    third.cutoff.get_midi_control().assign(40, nullptr, &sink);
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
          "<MIDI-PATCH-1.0 FLT_0_cutoff_MIDI_NR=\"20\" FLT_0_resonance_MIDI_NR=\"999\"\r\n"
          "  FLT_0_output_MIDI_NR=\"-5\" FLT_0_pan_MIDI_NR=\"128\" FLT_0_distortion_MIDI_NR=\"0\"\r\n"
          "  FLT_1_cutoff_MIDI_NR=\"12abc\" FLT_1_resonance_MIDI_NR=\"255\" FLT_1_output_MIDI_NR=\"129\"\r\n"
          "  SD_2_glide_MIDI_NR=\"31\" SD_2_glide_MIDI_CTRL=\"SD_2_volume\" SD_2_volume_MIDI_NR=\"32\"\r\n"
          "  SD_2_volume_MIDI_CTRL=\"NOT_A_parameter\" FLT_2_cutoff_MIDI_NR=\"-1\" NOT_A_parameter_MIDI_NR=\"5\"\r\n"
          "  FLT_1_pan_MIDI_NR=\"1e2\" FLT_1_distortion_MIDI_NR=\"256\"/>\r\n");
    load();

    struct Case
    {
        Parameter& parameter;
        int number;
        const char* linked;
    };
    constexpr int none = MIDIControl::UNASSIGNED;
    // The numbers mark the edges: 0, 128, 256, 999 and negatives are refused, while 129 and 255
    // are taken. Text must be a plain whole number, so "12abc" is not read as 12 nor "1e2" as 100.
    // A bad link drops its whole entry: volume has the valid number 32 but stays unassigned
    // because its link names no parameter, while glide keeps 31 and its link.
    for (const Case& entry : {Case{cutoff, 20, ""}, Case{resonance, none, ""}, Case{data.get_flt(0).output, none, ""},
                              Case{data.get_flt(0).pan, none, ""}, Case{data.get_flt(0).distortion, none, ""},
                              Case{second.cutoff, none, ""}, Case{second.resonance, 255, ""},
                              Case{second.output, 129, ""}, Case{glide, 31, "SD_2_volume"}, Case{volume, none, ""},
                              Case{third.cutoff, 40, ""}, Case{second.pan, none, ""},
                              Case{second.distortion, none, ""}})
    {
        const MIDIControl& control = entry.parameter.get_midi_control();
        EXPECT_EQ(control.get_controller_number(), entry.number) << entry.parameter.get_info().name;
        EXPECT_EQ(control.get_linked_parameter(), entry.linked) << entry.parameter.get_info().name;
    }
    expect_consistent_assignments();
}

TEST_F(MidiPatchFileTest, AMissingForeignOrBrokenFileChangesNothing)
{
    cutoff.get_midi_control().assign(40, nullptr, &sink);
    const std::string entry = "FLT_0_resonance_MIDI_NR=\"20\"";
    // The fourth text loses its last two characters and so ends in the middle of the value, at "2.
    // The last one needs its explicit length of 5, since a plain C string would stop at the first
    // zero byte.
    for (const std::string& text : {std::string(), std::string("not xml at all"), "<OTHER-ROOT " + entry + "/>",
                                    "<MIDI-PATCH-1.0 " + entry.substr(0, entry.size() - 2),
                                    std::string("\xff\xfe<\0\0", 5)})
    {
        // The empty text stands for a missing file, not for one with no content.
        if (text.empty())
            file.deleteFile();
        else
            ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        load();
        EXPECT_EQ(cutoff.get_midi_control().get_controller_number(), 40) << text;
        EXPECT_FALSE(resonance.get_midi_control().is_assigned()) << text;
    }
}

TEST_F(MidiPatchFileTest, RandomlyDamagedFilesNeverCrashAndAreNeverRewritten)
{
    learn(cutoff, 1, 20);
    learn(modulate_cutoff, 2, 20);
    // This adds an entry that involves two parameters, so the damage below can also hit link
    // attributes.
    router.choose_targets(volume, glide, nullptr);
    router.handle_controller(1, 31, 0);
    learn(data.midi_pickup_offset, 1, 127);
    ASSERT_TRUE(save_midi_patch(file, data));
    const std::string valid = bytes();
    ASSERT_GT(valid.size(), 100u);

    std::mt19937 random(20240611u);
    // Returns 0 to limit - 1, so limit must be at least 1; zero would wrap round to the largest
    // size. The loop's empty() check and the size() + 1 used for inserting keep to that.
    auto below = [&random](std::size_t limit)
    { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random); };
    const std::vector<std::string> junk = {"\"", "<", "/>", "=", "999", "-5", "&#0;", "\xff\xfe", "_MIDI_NR=\"",
                                           "SD_2_volume", "\r\n", "<MIDI-PATCH-1.0>", std::string(1, '\0')};

    constexpr int mutations = 400;
    for (int round = 0; round < mutations; ++round)
    {
        std::string text = valid;
        const std::size_t edits = 1 + below(4);
        for (std::size_t edit = 0; edit < edits && !text.empty(); ++edit)
        {
            switch (below(3))
            {
                case 0:
                    // The mask runs from 1 to 255, because XOR with 0 would leave the byte as it
                    // was.
                    text[below(text.size())] ^= static_cast<char>(1 + below(255));
                    break;
                case 1:
                    text.resize(below(text.size()));
                    break;
                default:
                    text.insert(below(text.size() + 1), junk[below(junk.size())]);
                    break;
            }
        }
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        // Without this, assignments from an earlier round would survive a refused file and hide
        // what the current one did.
        unassign_all();
        load();
        expect_consistent_assignments();
        // The helpers record failures without ending the test, so the loop stops here at the first
        // bad round and prints the text that caused it.
        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round << ": " << text;
            return;
        }
    }
}
}  // namespace
}  // namespace velkora
