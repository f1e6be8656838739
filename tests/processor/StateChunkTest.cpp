// The processor's state chunk and program calls: save, restore, refuse.

#include "VelkoraAudioProcessor.h"
#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace velkora
{
namespace
{
// Display name expected when no XML can be read from a chunk. XML that is readable but has the
// wrong root leaves the name as it was.
constexpr const char* error_name = "ERROR: Could not load patch!";

// The engine renders only under a play head.
class StillPlayHead : public juce::AudioPlayHead
{
public:
    // Returns a position that is present but has no fields set, which differs from an empty
    // Optional, meaning no position at all.
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
};

// Tests create their own processors as locals, often several at once, so that a chunk can move
// from one instance to another. They all share play_head, which is held by pointer and outlives
// them as a fixture member.
class StateChunk : public testing::Test
{
protected:
    std::unique_ptr<VelkoraAudioProcessor> make_processor()
    {
        auto processor = std::make_unique<VelkoraAudioProcessor>();
        processor->setPlayHead(&play_head);
        // prepareToPlay does not itself update the rate and block size that the JUCE base class
        // reports, so both calls are made with the same values.
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
        return processor;
    }

    static juce::MemoryBlock state_of(VelkoraAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }

    static juce::String xml_text_of(const juce::MemoryBlock& block)
    {
        // The result is null when the header is not recognised or the text does not parse. The
        // fallback text then shows up in the failure message instead of a null dereference.
        const auto root = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
        return root != nullptr ? root->toString() : "(unreadable)";
    }

    static juce::String modded_program_of(const juce::MemoryBlock& block)
    {
        // The two fallbacks keep a missing attribute apart from a chunk that cannot be read, and
        // both apart from an empty name.
        const auto root = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
        return root != nullptr ? root->getStringAttribute("MODDED_PROGRAM", "(absent)") : "(unreadable)";
    }

    // The chunk layout: magic, length, text, a zero byte.
    static juce::MemoryBlock wrap(const juce::String& text, int length_field)
    {
        // The length is passed in separately so that a test can state a false one. An honest
        // length counts the UTF-8 bytes without the closing zero, so a text of 10 bytes gives a
        // block of 4 + 4 + 10 + 1 = 19.
        juce::MemoryOutputStream out;
        out.writeInt(0x21324356);
        out.writeInt(length_field);
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte(0);
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock wrap(const juce::String& text)
    {
        return wrap(text, static_cast<int>(text.getNumBytesAsUTF8()));
    }

    // One second of a held note, left channel.
    static std::vector<float> render_note(VelkoraAudioProcessor& processor)
    {
        std::vector<float> left;
        // 94 blocks of 512 make 48128 samples, just over a second at 48 kHz. The note starts on
        // the first sample and gets no note-off, so it is still held when this returns, and a
        // second call on the same processor plays on top of it.
        for (int block = 0; block < 94; ++block)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)), 0);
            processor.processBlock(buffer, midi);
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return left;
    }

    // Every program attribute on the root and on the eight morph copies: the
    // copies matter, since loading re-applies the morphs.
    static juce::String program(const juce::String& root, const juce::String& attributes)
    {
        // Both sides of a group get the same attributes, so blending them gives the same value at
        // whatever position the morph stands. For group 0 the children are LeftMorphData_0 and
        // RightMorphData_0.
        juce::String children;
        for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
            for (const char* side : {"Left", "Right"})
                children += "<" + juce::String(side) + "MorphData_" + juce::String(group) + " " + attributes + "/>";
        return "<" + root + " " + attributes + ">" + children + "</" + root + ">";
    }

    test::TemporaryHome home;
    StillPlayHead play_head;
};

// Restoring puts a prefix in front of the name for display, but the next save writes the bare
// source name again. If the prefix were saved too, it would grow by one with each save and
// restore.
TEST_F(StateChunk, SaveRestoreSaveKeepsTheSourceProgramName)
{
    auto first = make_processor();
    VelkoraSynthData& data = *first->get_synth_data();
    data.set_program_display_name("Bass");
    data.get_flt(0).cutoff.set_value(0.63f);
    const juce::MemoryBlock saved = state_of(*first);
    EXPECT_EQ(modded_program_of(saved), "Bass");

    auto second = make_processor();
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(second->get_synth_data()->get_program_display_name(), "0RIGINAL WAS: Bass");
    EXPECT_FLOAT_EQ(second->get_synth_data()->get_flt(0).cutoff.get_value(), 0.63f);
    EXPECT_EQ(modded_program_of(state_of(*second)), "Bass");
    // A negative time stands for no restore yet, so zero or more shows that the restore was
    // recorded.
    EXPECT_GE(second->get_last_restore_time(), 0);
}

// What is written is what is stored: a chunk restored and saved again comes out
// byte for byte the same, for the default sound, a moved one and every factory
// morph program with its copies.
TEST_F(StateChunk, SaveRestoreSaveIsByteIdentical)
{
    auto first = make_processor();
    VelkoraSynthData& data = *first->get_synth_data();
    std::vector<juce::MemoryBlock> chunks{state_of(*first)};
    // Seven decimals test whether the text form of a value carries enough digits to read back as
    // the same float; a shorter form would show up as a difference in the second save.
    data.get_flt(0).cutoff.set_value(0.6312345f);
    data.set_morph_position(1, 0.37f, true);
    chunks.push_back(state_of(*first));
    data.select_bank(1);
    for (int program = 0; program < data.get_program_count(1); ++program)
    {
        // Selecting only picks the program. The load that follows is what changes the sound, and
        // it must succeed or the chunk would repeat the previous one.
        data.select_program(program);
        ASSERT_TRUE(data.load_selected_program()) << program;
        chunks.push_back(state_of(*first));
    }
    // Random values from the host, as automation or a validator sets them.
    std::mt19937 random(11);
    // The generator has a fixed seed, so a failing chunk can be produced again. The values are in
    // the host's 0 to 1 scale, not in the parameters' own ranges.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 3; ++round)
    {
        for (int index = 0; index < first->getNumParameters(); ++index)
            first->setParameter(index, unit(random));
        // The chunk is taken from an instance that has been playing, not from one whose values
        // were just set. Earlier notes are still held, since render_note() does not release them.
        render_note(*first);
        chunks.push_back(state_of(*first));
    }
    ASSERT_GT(chunks.size(), 3u);
    for (std::size_t index = 0; index < chunks.size(); ++index)
    {
        const juce::MemoryBlock& saved = chunks[index];
        // A new instance for each chunk keeps values from an earlier restore from filling in for
        // something the current chunk fails to carry.
        auto second = make_processor();
        ASSERT_TRUE(second->restore_state(saved.getData(), static_cast<int>(saved.getSize())));
        const juce::MemoryBlock again = state_of(*second);
        EXPECT_TRUE(again == saved) << index << "\n" << xml_text_of(saved) << "\n" << xml_text_of(again);
    }
}

// The restored instance plays exactly what the saved one played.
TEST_F(StateChunk, ARestoredChunkRestoresTheSound)
{
    auto first = make_processor();
    VelkoraSynthData& data = *first->get_synth_data();
    // The arpeggiator is switched off so that the held note sounds steadily, and the filter and
    // oscillator are moved so that the result differs clearly from a fresh instance.
    data.get_arp().is_on.set_value(0.0f);
    data.get_flt(0).input_sustain[0].set_value(1.0f);
    data.get_flt(0).cutoff.set_value(0.45f);
    data.get_flt(0).resonance.set_value(0.8f);
    data.get_osc(0).wave.set_value(0.7f);
    // Saved before anything is rendered, so all three instances start their note without having
    // played before.
    const juce::MemoryBlock saved = state_of(*first);

    auto second = make_processor();
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // This is the control for the comparison. If the changed values could not be heard, the
    // restored instance would match even when nothing had been restored.
    auto untouched = make_processor();
    const std::vector<float> original = render_note(*first);
    const std::vector<float> restored = render_note(*second);
    const std::vector<float> fresh = render_note(*untouched);
    ASSERT_EQ(original.size(), restored.size());
    ASSERT_EQ(original.size(), fresh.size());
    // Values pass through decimal text and the morphs are re-applied, so the
    // match is close rather than bit for bit; a fresh instance is far off.
    double energy = 0.0;
    // Both errors are sums of squared differences from the original, divided by its energy below.
    // The restored one may reach 0.0001 of the energy, while the fresh one must exceed 0.01.
    double restored_error = 0.0;
    double fresh_error = 0.0;
    for (std::size_t i = 0; i < original.size(); ++i)
    {
        energy += static_cast<double>(original[i]) * original[i];
        restored_error += std::pow(static_cast<double>(restored[i]) - original[i], 2.0);
        fresh_error += std::pow(static_cast<double>(fresh[i]) - original[i], 2.0);
    }
    // Rules out silence, where the ratios would mean nothing and could divide by zero.
    EXPECT_GT(energy, 1.0);
    EXPECT_LT(restored_error / energy, 1e-4);
    EXPECT_GT(fresh_error / energy, 0.01);
    EXPECT_GT(fresh_error, 100.0 * restored_error);
}

// One chunk and its expected outcome. loads is both the answer of restore_state() and whether the
// cutoff moves to 0.91; display_name is checked separately, because a refusal may or may not
// change it.
struct ChunkCase
{
    const char* what;
    juce::MemoryBlock chunk;
    bool loads;
    juce::String display_name;
};

TEST_F(StateChunk, ChunksAreLoadedOrRefusedByTheirContent)
{
    const juce::String cutoff = "FLT_0_cutoff=\"0.91\"";
    const juce::String lead = program("PROJECT-1.0", "MODDED_PROGRAM=\"Lead\" " + cutoff);
    // wrap() gives 9 bytes here: magic, length 0 and the closing zero. Cutting to 8 leaves the
    // header with no text behind it.
    juce::MemoryBlock magic_only = wrap({}, 0);
    magic_only.setSize(8);
    const juce::MemoryBlock complete = wrap(lead);
    // The header takes 8 bytes and the next 30 end at MODDED_PROGRAM="L, inside the first
    // attribute value. The length field still states the full size.
    juce::MemoryBlock truncated = complete;
    // Inside the root's attribute list: no element can be recovered.
    truncated.setSize(8 + 30);
    // There are three outcomes. Without readable XML the chunk is refused and the error name
    // appears; with a readable but wrong root, case included, it is refused and the name stays;
    // otherwise it loads. A length of 100000 still loads, because the text that is there is
    // complete, while -5 is refused. A missing source name, or the long digit string, leaves the
    // display name alone.
    const std::vector<ChunkCase> cases{
        {"empty", juce::MemoryBlock(), false, error_name},
        {"magic and length only", magic_only, false, error_name},
        {"foreign bytes", juce::MemoryBlock("not a chunk at all", 18), false, error_name},
        {"negative length", wrap(lead, -5), false, error_name},
        {"text that is not XML", wrap("<<<"), false, error_name},
        {"cut inside the XML", truncated, false, error_name},
        {"another root", wrap(program("THEME-1.0", cutoff)), false, "untouched"},
        {"the root in other case", wrap(program("project-1.0", cutoff)), false, "untouched"},
        {"length beyond the data", wrap(lead, 100000), true, "0RIGINAL WAS: Lead"},
        {"older root", wrap(program("Sorvanta", "MODDED_PROGRAM=\"Old\" " + cutoff)), true, "0RIGINAL WAS: Old"},
        {"no source name", wrap(program("PROJECT-1.0", cutoff)), true, "untouched"},
        {"stand-in source name",
         wrap(program("PROJECT-1.0", "MODDED_PROGRAM=\"1234567899876543212433442424678\" " + cutoff)), true,
         "untouched"},
    };
    for (const ChunkCase& c : cases)
    {
        auto processor = make_processor();
        VelkoraSynthData& data = *processor->get_synth_data();
        data.set_program_display_name("untouched");
        const float before = data.get_flt(0).cutoff.get_value();
        // The default must differ from the value in the chunks, or a refused chunk could not be
        // told from a loaded one.
        ASSERT_NE(before, 0.91f);
        // The answer the CLAP wrapper passes on: taken exactly when it loads.
        EXPECT_EQ(processor->restore_state(c.chunk.getData(), static_cast<int>(c.chunk.getSize())), c.loads) << c.what;
        EXPECT_FLOAT_EQ(data.get_flt(0).cutoff.get_value(), c.loads ? 0.91f : before) << c.what;
        EXPECT_EQ(data.get_program_display_name(), c.display_name) << c.what;
        // The restore time is recorded for refused chunks as well as loaded ones.
        EXPECT_GE(processor->get_last_restore_time(), 0) << c.what;
    }
}

// Bounded random damage to a saved chunk never crashes and never leaves a
// non-finite or out-of-range value behind.
TEST_F(StateChunk, DamagedChunksNeverCrash)
{
    auto source = make_processor();
    source->get_synth_data()->get_flt(2).resonance.set_value(0.9f);
    const juce::MemoryBlock valid = state_of(*source);
    // One processor takes all the rounds, so each chunk lands on whatever the earlier ones left
    // behind, and a bad value that lingers is caught later too.
    auto processor = make_processor();
    std::mt19937 random(5);
    for (int round = 0; round < 150; ++round)
    {
        juce::MemoryBlock chunk = valid;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int edit = 0; edit < edits && chunk.getSize() > 0; ++edit)
        {
            // About one edit in five shortens the chunk, possibly to nothing. The loop's size
            // check then ends the edits, which also keeps the modulo from dividing by zero.
            if (random() % 5 == 0)
                chunk.setSize(random() % chunk.getSize());
            else
                static_cast<unsigned char*>(chunk.getData())[random() % chunk.getSize()] =
                    static_cast<unsigned char>(random());
        }
        // Whether the chunk is taken or refused does not matter here; either way the values must
        // stay finite and within their limits.
        processor->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
        for (Parameter* parameter : processor->get_synth_data()->get_all_parameters())
        {
            const ParameterInfo& info = parameter->get_info();
            ASSERT_TRUE(std::isfinite(parameter->get_value())) << info.name;
            ASSERT_GE(parameter->get_value(), info.min_value) << info.name;
            ASSERT_LE(parameter->get_value(), info.max_value) << info.name;
        }
    }
}

TEST_F(StateChunk, HostProgramCallsFollowTheBanksAndWaitAfterARestore)
{
    // The files are written before the processor is made, so that they are on disk when it builds
    // its program lists.
    const juce::File bank = VelkoraSynthData::bank_folder("A");
    ASSERT_TRUE(bank.getChildFile("First.svprog").replaceWithText(program("PROJECT-1.0", "FLT_0_cutoff=\"0.91\"")));
    ASSERT_TRUE(bank.getChildFile("Second.svprog").replaceWithText(program("PROJECT-1.0", "FLT_0_cutoff=\"0.1\"")));
    auto processor = make_processor();
    VelkoraSynthData& data = *processor->get_synth_data();
    // The host's list begins with this bank, so a position in it serves directly as a host program
    // index.
    const int first = data.get_program_names()[0].indexOf("First");
    ASSERT_GE(first, 0);
    EXPECT_EQ(processor->getProgramName(first), "First");
    // The count is one past the last valid index.
    EXPECT_EQ(processor->getProgramName(processor->getNumPrograms()), "ERROR");

    processor->setCurrentProgram(first);
    EXPECT_EQ(processor->getCurrentProgram(), first);
    EXPECT_FLOAT_EQ(data.get_flt(0).cutoff.get_value(), 0.91f);

    // Right after a restore the host's program change is ignored.
    const juce::MemoryBlock saved = state_of(*processor);
    // The restore starts the hold-off period. Had the next program change gone through, the cutoff
    // would be 0.1 and the current program second.
    processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const int second = data.get_program_names()[0].indexOf("Second");
    processor->setCurrentProgram(second);
    EXPECT_EQ(processor->getCurrentProgram(), first);
    EXPECT_FLOAT_EQ(data.get_flt(0).cutoff.get_value(), 0.91f);

    // Renaming reaches the disk: the program's file takes the new name and the old one is gone.
    processor->changeProgramName(first, "Renamed");
    EXPECT_TRUE(bank.getChildFile("Renamed.svprog").existsAsFile());
    EXPECT_FALSE(bank.getChildFile("First.svprog").exists());
}

// The millisecond counter wraps after about 49 days; a restore just before the
// wrap still holds host program changes off just after it, and only then.
TEST_F(StateChunk, RestoreTimeSurvivesTheCounterWrapping)
{
    auto processor = make_processor();
    const int restore_ms = processor->get_synth_data()->get_restore_time_ms();
    // The check at 0x100 after the wrap lies 0x200, or 512 ms, after the restore, so the period
    // has to be longer than that for it to hold.
    ASSERT_GT(restore_ms, 0x200);
    const auto within = [restore_ms](juce::int64 last, juce::uint32 now)
    { return VelkoraAudioProcessor::is_within_restore_time(last, now, restore_ms); };
    // -1 means there was no restore. The last time is 64 bits wide so that this value cannot be
    // confused with a reading of the 32-bit counter.
    EXPECT_FALSE(within(-1, 0));
    // 256 ms before the wrap. Elapsed time has to be taken modulo 2^32: from here to 0x100 is
    // 0x200, whereas a plain comparison would see the clock run backwards.
    constexpr juce::uint32 before_wrap = 0xFFFFFF00u;
    const auto span = static_cast<juce::uint32>(restore_ms);
    EXPECT_TRUE(within(before_wrap, before_wrap + 0x10u));
    EXPECT_TRUE(within(before_wrap, 0x100u));
    // The end is exclusive: once exactly restore_ms has passed, the hold-off is over.
    EXPECT_FALSE(within(before_wrap, before_wrap + span));
    EXPECT_FALSE(within(before_wrap, before_wrap + span + 0x1000u));
}
}  // namespace
}  // namespace velkora
