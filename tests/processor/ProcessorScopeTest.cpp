// The processor's side of the oscilloscope: the tracks follow a new rate or
// block size and a transport stop from the block path, and a closed scope is
// left alone.
#include "VelkoraAudioProcessor.h"
#include "common/ScopeBuffers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velkora
{
namespace
{
constexpr int middle_c = 60;

// Reports whatever info holds at the time of the call, so a test starts or stops the transport by
// editing it between blocks.
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class ProcessorScopeTest : public testing::Test
{
protected:
    ProcessorScopeTest() { processor.setPlayHead(&play_head); }
    // scope is destroyed before processor, so the processor has to let go of it here, while both
    // still exist.
    ~ProcessorScopeTest() override
    {
        processor.set_oscilloscope(nullptr);
        processor.setPlayHead(nullptr);
    }

    // prepareToPlay doesn't store the rate and block size in the JUCE base class, so they are set
    // first for code that asks the processor for them.
    void prepare(double rate, int block)
    {
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
    }

    // The note starts on the first sample of the block and is never released, so it stays held
    // through the blocks that follow.
    void process(int frames, bool note_on = false)
    {
        juce::AudioBuffer<float> buffer(2, frames);
        juce::MidiBuffer midi;
        if (note_on)
            midi.addEvent(juce::MidiMessage::noteOn(1, middle_c, 0.8f), 0);
        processor.processBlock(buffer, midi);
    }

    // Comes first so that the temporary home is in place before the processor is constructed and
    // is removed only after it is gone.
    test::TemporaryHome home;
    TransportPlayHead play_head;
    VelkoraAudioProcessor processor;
    ScopeBuffers scope;
};

struct RateCase
{
    double rate;
    int block;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c)
{
    return out << c.rate << " Hz, block " << c.block;
}

// The third case keeps the rate of 8000 and changes only the block size, so a block change alone
// must also restart the tracks.
TEST_F(ProcessorScopeTest, EachRateOrBlockChangeStartsTheHistoryAgainAtTheNewLength)
{
    prepare(48000.0, 512);
    processor.set_oscilloscope(&scope);
    EXPECT_TRUE(processor.is_oscilloscope_open());
    process(512, true);

    for (const RateCase& c :
         {RateCase{96000.0, 512}, RateCase{8000.0, 512}, RateCase{8000.0, 256}, RateCase{44100.0, 1024}})
    {
        SCOPED_TRACE(testing::Message() << c);
        // Puts old samples into the tracks; without them, a fill of one block afterwards would not
        // prove that they were emptied.
        for (int block = 0; block < 3; ++block)
            process(512);
        prepare(c.rate, c.block);
        process(c.block);

        const int length = EndlessBuffer::length_for(c.rate, c.block);
        // Two seconds plus one block: 96000 Hz with 512 gives 192512 samples, 44100 Hz with 1024
        // gives 89224.
        EXPECT_EQ(length, static_cast<int>(2 * c.rate) + c.block);
        EXPECT_EQ(scope.get_sample_rate(), c.rate);
        // Only this block's samples: what came before was emptied.
        EXPECT_EQ(scope.master().get_length(), length);
        // One block is shorter than the track, so the position has not wrapped and equals the
        // samples written since the restart.
        EXPECT_EQ(scope.master().get_write_position(), c.block);
        EXPECT_EQ(scope.master().get_filled(), c.block);
        for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
        {
            const EndlessBuffer& track = scope.tap(static_cast<ScopeBuffers::Tap>(tap));
            EXPECT_EQ(track.get_length(), length);
            EXPECT_EQ(track.get_filled(), c.block);
            // The capacity stays the same in every case; only the length in use follows the rate
            // and block size.
            EXPECT_EQ(track.get_capacity(), EndlessBuffer::CAPACITY);
        }
    }
}

// The stop is the change from playing to not playing between two blocks, seen when the second one
// is processed.
TEST_F(ProcessorScopeTest, ATransportStopEmptiesAllButTheOscillatorTracks)
{
    constexpr int block = 512;
    prepare(48000.0, block);
    processor.set_oscilloscope(&scope);
    play_head.info.setIsPlaying(true);
    process(block, true);
    for (int count = 0; count < 5; ++count)
        process(block);

    play_head.info.setIsPlaying(false);
    process(block);
    // Cleared before the stop block rendered: only its samples are there.
    for (int tap = ScopeBuffers::FILTER_1; tap < ScopeBuffers::TAP_COUNT; ++tap)
        EXPECT_EQ(scope.tap(static_cast<ScopeBuffers::Tap>(tap)).get_filled(), block) << "tap " << tap;
    // One block with the note, five more and the stop block make 7 * 512 = 3584 samples, well
    // below the track length of 96512. The master track keeps its history through the stop, as the
    // oscillator tracks do.
    EXPECT_EQ(scope.master().get_filled(), 7 * block);
    EXPECT_EQ(scope.tap(ScopeBuffers::OSC_2).get_filled(), 7 * block);
    EXPECT_EQ(scope.tap(ScopeBuffers::OSC_3).get_filled(), 7 * block);

    // Standing still is no stop.
    process(block);
    // The stop block plus this one, 1024 samples; clearing again while stopped would leave 512.
    EXPECT_EQ(scope.tap(ScopeBuffers::MAIN_OUT).get_filled(), 2 * block);

    processor.set_oscilloscope(nullptr);
    EXPECT_FALSE(processor.is_oscilloscope_open());
    // The test keeps the scope alive after detaching it, so its position can be compared after
    // another block has run.
    const int position = scope.master().get_write_position();
    process(block);
    EXPECT_EQ(scope.master().get_write_position(), position) << "a closed scope is never written";
}

}  // namespace
}  // namespace velkora
