/*
 * These tests drive the processor the way a host does, through the play head, block calls,
 * parameter indices and program list, and read the results from the voice, the runtime notifier
 * and the synth data. The fixture prepares one processor at 48 kHz with blocks of 512, and
 * process() pushes a buffer through it, bypassed or not. The play head is shared state: a test
 * edits its info between blocks to script what the host reports next.
 */
#include "VelkoraAudioProcessor.h"
#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"
#include "support/TemporaryHome.h"
#include "voice/VelkoraSynthesiserVoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkora
{
namespace
{
// Hands out a copy of info on each call, so a change made between blocks is seen at the next one.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Keeps the reports in the order they arrive, so that a test can check both which came and which
// did not.
class ReportCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        reports.push_back({index, value});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> reports;
};

class ProcessorTest : public testing::Test
{
protected:
    ProcessorTest()
    {
        processor.setPlayHead(&play_head);
        prepare(48000.0, 512);
    }
    // The processor holds the play head as a plain pointer, so it is detached before the members
    // are destroyed.
    ~ProcessorTest() override { processor.setPlayHead(nullptr); }

    // Both calls are needed: the first sets the rate and block size held by the JUCE base class,
    // the second lets the processor set itself up for them.
    void prepare(double rate, int block)
    {
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
    }

    void process(int frames, bool bypassed = false)
    {
        juce::AudioBuffer<float> buffer(2, frames);
        juce::MidiBuffer midi;
        if (bypassed)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
    }

    test::TemporaryHome home;
    ScriptedPlayHead play_head;
    VelkoraAudioProcessor processor;
};

TEST_F(ProcessorTest, BypassFadesOutOverThirtyMillisecondsAndBackIn)
{
    const OutputFade& fade = processor.get_voice().get_output_fade();
    EXPECT_EQ(fade.length, 1440);
    // The fade is 0.03 * 48000 = 1440 samples long, so four blocks of 360 cross it exactly. Two
    // bypassed blocks are 720 samples and stop halfway, at 0.5.
    for (int block = 0; block < 4; ++block)
        process(360);
    EXPECT_FLOAT_EQ(fade.value, 1.0f);

    process(360, true);
    process(360, true);
    EXPECT_NEAR(fade.value, 0.5f, 0.001f);
    process(360, true);
    process(360, true);
    EXPECT_FLOAT_EQ(fade.value, 0.0f);

    for (int block = 0; block < 4; ++block)
        process(360);
    EXPECT_FLOAT_EQ(fade.value, 1.0f);
}

TEST_F(ProcessorTest, AChangedRateWithoutPrepareIsRepairedBeforeTheNextBlock)
{
    // Only the base class learns of the new rate; prepareToPlay is left out on purpose. The next
    // block has to notice the mismatch, after which the fade length is 0.03 * 96000 = 2880.
    processor.setRateAndBufferSizeDetails(96000.0, 256);
    process(256);
    EXPECT_EQ(processor.get_runtime_notifyer().get_sample_rate(), 96000.0);
    EXPECT_EQ(processor.get_runtime_notifyer().get_block_size(), 256);
    EXPECT_EQ(processor.get_voice().get_output_fade().length, 2880);
}

TEST_F(ProcessorTest, ALoopingTransportKeepsItsOwnContinuousClock)
{
    play_head.info.setIsPlaying(true);
    play_head.info.setIsLooping(true);
    play_head.info.setTimeInSamples(1000);
    // The clock takes the host's 1000 as its start and has moved on by the block when it is read,
    // giving 1512. The next block adds another 512 although the host now says 0.
    process(512);
    EXPECT_EQ(processor.get_play_position().timeInSamples, 1512);

    // The host jumps back to its loop start; the engine's clock does not.
    play_head.info.setTimeInSamples(0);
    process(512);
    EXPECT_EQ(processor.get_play_position().timeInSamples, 2024);

    // Once stopped, the host's own position counts again, even with the loop flag still set. It is
    // taken as it stands, without the block added, as 777 shows below.
    play_head.info.setIsPlaying(false);
    process(512);
    EXPECT_EQ(processor.get_play_position().timeInSamples, 0);

    play_head.info.setIsLooping(false);
    play_head.info.setTimeInSamples(777);
    process(512);
    EXPECT_EQ(processor.get_play_position().timeInSamples, 777);
}

TEST_F(ProcessorTest, OnlyMonoOrStereoOutputsAreAccepted)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& [set, accepted] : {std::pair{juce::AudioChannelSet::mono(), true},
                                        {juce::AudioChannelSet::stereo(), true},
                                        {juce::AudioChannelSet::create5point1(), false}})
    {
        layout.outputBuses = {set};
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), accepted) << set.getDescription();
    }
}

TEST_F(ProcessorTest, ChangesFromInsideAreReportedButHostChangesNeverEchoBack)
{
    ReportCounter counter;
    static_cast<juce::AudioProcessor&>(processor).addListener(&counter);
    VelkoraSynthData& data = *processor.get_synth_data();
    const int cutoff_index = data.get_flt(0).cutoff.get_info().host_index;

    processor.setParameter(cutoff_index, 0.75f);
    // The index after a parameter's own is its modulation amount. The host's 0 to 1 is spread over
    // -1 to 1, so 0.25 becomes 2 * 0.25 - 1 = -0.5, and 0.5 is reported back as 0.75.
    processor.setParameter(cutoff_index + 1, 0.25f);
    EXPECT_FLOAT_EQ(data.get_flt(0).cutoff.get_value(), 0.75f);
    EXPECT_FLOAT_EQ(data.get_flt(0).cutoff.get_modulation_amount(), -0.5f);
    EXPECT_TRUE(counter.reports.empty());

    data.get_flt(0).cutoff.set_value(0.5f);
    data.get_flt(0).cutoff.set_modulation_amount(0.5f);
    // The automation path changes the value without a report, which is why three calls give two
    // entries.
    data.get_flt(0).cutoff.set_value_by_automation(0.25f);
    ASSERT_EQ(counter.reports.size(), 2u);
    EXPECT_EQ(counter.reports[0], (std::pair{cutoff_index, 0.5f}));
    EXPECT_EQ(counter.reports[1], (std::pair{cutoff_index + 1, 0.75f}));
    // counter is a local and goes before the fixture's processor, so it must be unregistered
    // first.
    static_cast<juce::AudioProcessor&>(processor).removeListener(&counter);
}

// A first start unpacks the factory banks: the host's list is bank A then bank B.
TEST_F(ProcessorTest, TheProgramListStartsWithTheFactoryBanks)
{
    const VelkoraSynthData& data = *processor.get_synth_data();
    const int bank_a = data.get_program_count(0);
    const int bank_b = data.get_program_count(1);
    EXPECT_GE(bank_a, 48);
    EXPECT_GE(bank_b, 16);
    EXPECT_EQ(processor.getNumPrograms(), bank_a + bank_b);
    // Host indices run on from one bank to the next, so bank_a, the size of the first, is the
    // first program of the second.
    EXPECT_EQ(processor.getProgramName(bank_a), data.get_program_names()[1][0]);
    EXPECT_EQ(processor.getProgramName(bank_a + bank_b), "ERROR");
    EXPECT_EQ(data.get_program_display_name(), "FACTORY DEFAULT (SCRATCH)");
    EXPECT_EQ(processor.getCurrentProgram(), -1);
    EXPECT_EQ(processor.getName(), "Velkora");
}
}  // namespace
}  // namespace velkora
