// Host automation on an audio thread against ramps and morphs on the message
// thread, as a host and the editor drive them at once. It checks the sound
// goes on; the ThreadSanitizer build (VELKORA_TSAN) is what checks the sharing.
#include "VelkoraAudioProcessor.h"
#include "common/ScopeBuffers.h"
#include "data/VelkoraSynthData.h"
#include "parameters/ChangeParamOverTime.h"
#include "parameters/Parameter.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace velkora
{
namespace
{
constexpr double sample_rate = 48000.0;
constexpr int block_frames = 256;
constexpr int audio_blocks = 600;  // 3.2 s of audio
constexpr int middle_c = 60;
constexpr int ramp_ms = 100;
constexpr int message_slice_ms = 2;

// A host transport that stands still, as most hosts report between songs.
class StoppedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return PositionInfo{}; }
};

class ThreadSafetyTest : public test::MessageLoopTest
{
protected:
    void SetUp() override
    {
        test::MessageLoopTest::SetUp();
        processor.setPlayHead(&play_head);
        processor.setRateAndBufferSizeDetails(sample_rate, block_frames);
        processor.prepareToPlay(sample_rate, block_frames);
    }
    void TearDown() override { processor.setPlayHead(nullptr); }

    test::TemporaryHome home;
    StoppedPlayHead play_head;
    VelkoraAudioProcessor processor;
};

TEST_F(ThreadSafetyTest, HostAutomationOnTheAudioThreadMeetsRampsAndMorphsOnTheMessageThread)
{
    VelkoraSynthData& data = *processor.get_synth_data();
    const int host_count = processor.getNumParameters();
    ASSERT_GT(host_count, 0);

    std::atomic<bool> audio_done{false};
    float loudest_late = 0.0f;
    bool all_finite = true;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, block_frames);
            for (int block = 0; block < audio_blocks; ++block)
            {
                juce::MidiBuffer midi;
                if (block % 100 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, middle_c + block / 100, 0.8f), 0);
                // Automation sweeps the host list, away from the volume's extremes.
                const int index = (block * 7) % host_count;
                processor.setParameter(index, 0.25f + 0.5f * static_cast<float>(block % 3) / 2.0f);
                processor.processBlock(buffer, midi);
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int frame = 0; frame < block_frames; ++frame)
                    {
                        const float sample = buffer.getSample(channel, frame);
                        all_finite = all_finite && std::isfinite(sample);
                        if (block >= audio_blocks - 100)
                            loudest_late = std::max(loudest_late, std::abs(sample));
                    }
            }
            audio_done = true;
        });

    int round = 0;
    while (!audio_done)
    {
        const int group = round % MORPH_GROUP_COUNT;
        data.set_morph_position(group, static_cast<float>(round % 10) / 10.0f, true);
        if (round % 5 == 0)
            data.copy_to_morph_side(group, round % 10 == 0, true);
        if (round % 7 == 0)
            ChangeParamOverTime::start_ramp(data.get_flt(0).cutoff, (round % 14 == 0) ? 0.8f : 0.4f, ramp_ms);
        if (round % 11 == 0)
            data.remorph_all_smoothly();
        run_message_loop(message_slice_ms);
        ++round;
    }
    audio.join();
    run_message_loop(ramp_ms);

    EXPECT_TRUE(all_finite);
    // The last note is still held: the sound went on through all of it.
    EXPECT_GT(loudest_late, 0.001f);
    EXPECT_GT(round, 10);
}
// The editor opens and closes the oscilloscope, reading its tracks as the
// painter does, while blocks write them.
TEST_F(ThreadSafetyTest, TheOscilloscopeOpensAndClosesWhileBlocksRender)
{
    // A number of rounds rather than of blocks: however fast the engine
    // renders, the editor gets the same number of opens and closes.
    constexpr int scope_rounds = 20;
    std::atomic<bool> editor_done{false};
    std::atomic<int> blocks_rendered{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, block_frames);
            for (int block = 0; !editor_done; ++block)
            {
                juce::MidiBuffer midi;
                if (block % 100 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, middle_c + (block / 100) % 24, 0.8f), 0);
                processor.processBlock(buffer, midi);
                ++blocks_rendered;
            }
        });

    int written_rounds = 0;
    for (int round = 0; round < scope_rounds; ++round)
    {
        auto scope = std::make_unique<ScopeBuffers>();
        processor.set_oscilloscope(scope.get());
        // Some blocks land while this scope is open.
        const int blocks_at_open = blocks_rendered.load();
        float seen = 0.0f;
        for (int look = 0; look < 5 || blocks_rendered.load() < blocks_at_open + 2; ++look)
        {
            run_message_loop(message_slice_ms);
            const EndlessSwitchBuffer& master = scope->master();
            const int position = master.get_write_position();
            for (int back = 1; back <= block_frames; ++back)
            {
                const int index = position - back;
                seen += std::abs(master.read(index)) + master.read_mark(index);
                for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
                    seen += std::abs(scope->tap(static_cast<ScopeBuffers::Tap>(tap)).read(index));
            }
        }
        processor.set_oscilloscope(nullptr);
        scope.reset();
        written_rounds += seen > 0.0f ? 1 : 0;
    }
    editor_done = true;
    audio.join();

    EXPECT_FALSE(processor.is_oscilloscope_open());
    EXPECT_GT(written_rounds, 0);
}
}  // namespace
}  // namespace velkora
