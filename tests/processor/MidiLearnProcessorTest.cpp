/*
 * Runs MIDI learn through a whole processor: controllers go in with an audio block and the
 * feedback is read from the same MIDI buffer. A test chooses a target on the router, sends a
 * controller through process() to learn it, then calls process() again to play it or to collect
 * feedback. create_processor() and destroy_processor() also let a test replace the processor while
 * the temporary home stays, which shows what is kept on disk.
 */
#include "MidiLearnFixture.h"
#include "MidiPatchFile.h"
#include "VelkoraAudioProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velkora
{
namespace
{
using test::Feedback;

// The position it answers has no fields filled in and is not playing, so the transport stands
// still.
class StillPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
};

class MidiLearnProcessorTest : public testing::Test
{
protected:
    MidiLearnProcessorTest() { create_processor(); }
    ~MidiLearnProcessorTest() override { destroy_processor(); }

    void create_processor()
    {
        processor = std::make_unique<VelkoraAudioProcessor>();
        processor->setPlayHead(&play_head);
        processor->setRateAndBufferSizeDetails(48000.0, 256);
        processor->prepareToPlay(48000.0, 256);
    }

    void destroy_processor()
    {
        // The processor holds a plain pointer to the play head, so it is cleared before the
        // processor goes. The null check allows a second call after the processor is already gone.
        if (processor != nullptr)
            processor->setPlayHead(nullptr);
        processor.reset();
    }

    // One block with these channel 1 controller messages in; answers the MIDI out.
    std::vector<Feedback> process(std::initializer_list<std::pair<int, int>> controllers = {}, int channel = 1)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (const auto& [number, value] : controllers)
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, number, value), 0);
        // The block is processed in place: what midi holds afterwards is the output, not the
        // controllers put in above.
        processor->processBlock(buffer, midi);
        std::vector<Feedback> out;
        for (const auto metadata : midi)
            out.push_back(test::to_feedback(metadata.getMessage()));
        return out;
    }

    // These look up the current processor at each call. A reference kept from before
    // destroy_processor() dangles afterwards and must be fetched again.
    VelkoraSynthData& data() const { return *processor->get_synth_data(); }
    MidiLearnRouter& router() const { return processor->get_midi_learn_router(); }
    Parameter& cutoff() const { return data().get_flt(0).cutoff; }
    MIDIControl& control_of(Parameter& parameter) const { return parameter.get_midi_control(); }

    // Declared first, the temporary home exists before the constructor creates the processor and
    // is removed only after the processor is destroyed.
    test::TemporaryHome home;
    StillPlayHead play_head;
    std::unique_ptr<VelkoraAudioProcessor> processor;
};

TEST_F(MidiLearnProcessorTest, ControllersInTheBlockAreLearnedAndPlayedWithFeedbackOnTheMidiOutput)
{
    router().choose_target(cutoff(), nullptr);
    // Learning does not move the cutoff, so the feedback must show the value it has now, not the 0
    // that was sent.
    const int shown = MIDIControl::value_feedback(cutoff());
    EXPECT_EQ(process({{20, 0}}), (std::vector<Feedback>{{20, shown}}));

    // Playing the controller answers with the new value twice, where learning answered once.
    EXPECT_EQ(process({{20, 127}}), (std::vector<Feedback>{{20, 127}, {20, 127}}));
    EXPECT_EQ(cutoff().get_value(), 1.0f);
    EXPECT_TRUE(process().empty());
}

TEST_F(MidiLearnProcessorTest, BankSelectAndThePedalsAreNeverLearned)
{
    for (int number : {0, 64, 66, 67})
    {
        router().choose_target(cutoff(), nullptr);
        process({{number, 127}});
        EXPECT_FALSE(control_of(cutoff()).is_assigned()) << number;
        // A refused controller does not end learning: the target stays and waits for a usable one.
        EXPECT_EQ(router().learn_target(), &cutoff()) << number;
    }
}

TEST_F(MidiLearnProcessorTest, AProgramLoadShowsEachControllerWhatIsInFront)
{
    VelkoraSynthData& synth = data();
    Parameter& resonance = synth.get_flt(0).resonance;
    router().choose_target(cutoff(), nullptr);
    process({{20, 0}});
    router().choose_target(resonance, nullptr);
    process({{21, 0}});
    // With its back in front, the resonance must answer with its modulation amount instead of its
    // value.
    control_of(resonance).set_back_in_front(true);
    router().choose_targets(synth.volume, synth.glide, nullptr);
    process({{22, 0}});
    // An empty block takes out feedback still waiting, so that the next one shows only what the
    // program load caused.
    process();

    synth.load_factory_default();
    // The volume's back knob is not in front, so the glide stays dark.
    EXPECT_EQ(process(), (std::vector<Feedback>{{20, MIDIControl::value_feedback(cutoff())},
                                                {21, MIDIControl::modulation_feedback(resonance)},
                                                {22, MIDIControl::value_feedback(synth.volume)}}));
}

TEST_F(MidiLearnProcessorTest, AssignmentsOutliveTheProcessorInPatchMidi)
{
    VelkoraSynthData& synth = data();
    router().choose_target(cutoff(), nullptr);
    process({{20, 0}});
    router().choose_targets(synth.volume, synth.glide, nullptr);
    process({{31, 0}});
    router().choose_target(synth.midi_pickup_offset, nullptr);
    // Controllers on channel 2 are stored 128 higher, so number 5 becomes the 133 expected below.
    process({{5, 0}}, 2);
    // The file is read only once the processor is gone, so anything written during its destruction
    // is included.
    destroy_processor();

    const juce::String text = midi_patch_file().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE(text.contains("<MIDI-PATCH-1.0 ")) << text;
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    // Program parameters come first, then the global ones.
    EXPECT_LT(text.indexOf("FLT_0_cutoff_MIDI_NR=\"20\""), text.indexOf("SD_2_midi_pickup_offset_MIDI_NR=\"133\""));
    // The back parameter's entry names the front parameter it is linked to.
    EXPECT_TRUE(text.contains("SD_2_glide_MIDI_CTRL=\"SD_2_volume\"")) << text;

    create_processor();
    VelkoraSynthData& restored = data();
    EXPECT_EQ(control_of(cutoff()).get_controller_number(), 20);
    EXPECT_EQ(control_of(restored.volume).get_controller_number(), 31);
    EXPECT_EQ(control_of(restored.glide).get_controller_number(), 31);
    EXPECT_EQ(control_of(restored.glide).get_linked_parameter(), "SD_2_volume");
    EXPECT_EQ(control_of(restored.midi_pickup_offset).get_controller_number(), 133);
    // Cutoff, volume, glide and pickup offset: the glide counts separately although it shares
    // controller 31 with the volume.
    EXPECT_EQ(router().get_assigned_controls().size(), 4u);

    // The restored assignment must also play, not just be listed.
    process({{20, 127}});
    EXPECT_EQ(cutoff().get_value(), 1.0f);
}
}  // namespace
}  // namespace velkora
