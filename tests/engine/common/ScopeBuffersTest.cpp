// The oscilloscope's tracks: a rate or block change and a transport stop act in
// constant time on the audio thread, without allocating, and what they empty
// reads as silence.

#include "common/ScopeBuffers.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <ostream>
#include <vector>

namespace velkora
{
namespace
{
using test::count_allocations;

// Block length in samples for most resets and for the writes in write_blocks. It is also the last
// value of each written ramp, which the transport stop test reads back.
constexpr int block = 512;

// Starts at 1 by default so that no written sample is 0, which reads_empty could not tell from
// silence.
std::vector<float> ramp(int count, float first = 1.0f)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// Writes count samples in blocks, as the voice does, from the reference track's position.
void write_blocks(ScopeBuffers& scope, int count)
{
    const std::vector<float> values = ramp(block);
    const std::vector<float> marks(static_cast<std::size_t>(block), 1.0f);
    for (int done = 0; done < count; done += block)
    {
        const int position = scope.master().get_write_position();
        for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
            scope.tap(static_cast<ScopeBuffers::Tap>(tap)).write(position, values.data(), block);
        scope.master().write(position, values.data(), marks.data(), block);
    }
}

// Judges by what read() returns, not by the storage, so old samples that are no longer readable
// count as empty.
bool reads_empty(const EndlessBuffer& track)
{
    for (int index = 0; index < track.get_length(); ++index)
        if (track.read(index) != 0.0f)
            return false;
    return true;
}

TEST(EndlessBufferTest, WritesWrapAndOnlyTheWrittenHistoryReads)
{
    EndlessBuffer track;
    track.reset(1000.0, 10);  // 2010 samples
    ASSERT_EQ(track.get_length(), 2010);
    const std::vector<float> values = ramp(30);

    // The write crosses the end: values 1 to 10 land at 2000 to 2009, and 11 to 30 continue at 0
    // to 19, leaving the position at 20.
    track.write(2000, values.data(), 30);
    EXPECT_EQ(track.get_write_position(), 20);
    EXPECT_EQ(track.get_filled(), 30);
    EXPECT_EQ(track.read(2000), 1.0f);
    EXPECT_EQ(track.read(2009), 10.0f);
    EXPECT_EQ(track.read(0), 11.0f);
    EXPECT_EQ(track.read(19), 30.0f);
    // Never written, and outside the length.
    EXPECT_EQ(track.read(20), 0.0f);
    EXPECT_EQ(track.read(1999), 0.0f);
    EXPECT_EQ(track.read(2010), 0.0f);
    EXPECT_EQ(track.read(-1), 0.0f);

    track.clear();
    EXPECT_TRUE(reads_empty(track));
    // Writing one sample right after the old history would expose the 30 at index 19 if the clear
    // had not also forgotten how much was filled.
    track.write(20, values.data(), 1);
    EXPECT_EQ(track.read(20), 1.0f);
    EXPECT_EQ(track.read(19), 0.0f) << "the samples before the clear stay silent";
}

struct RateCase
{
    // length is the expected result: two seconds of samples plus one block, so 48000 Hz with 512
    // gives 2 * 48000 + 512 = 96512, capped at the capacity.
    double rate;
    int block_size;
    int length;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c)
{
    return out << c.rate << " Hz, block " << c.block_size;
}

// The parameter is a whole sequence of changes, run on one ScopeBuffers, so each case starts from
// the state the previous one left.
class ScopeRateTest : public testing::TestWithParam<std::vector<RateCase>>
{
};

TEST_P(ScopeRateTest, EachChangeResetsLengthAndPositionAndEmptiesTheHistoryWithoutAllocating)
{
    ScopeBuffers scope;
    scope.reset(22050.0, block);
    const int capacity = scope.master().get_capacity();
    for (const RateCase& c : GetParam())
    {
        SCOPED_TRACE(testing::Message() << c);
        write_blocks(scope, 3 * block);
        // Without history before the reset, the checks for emptiness below would prove nothing.
        ASSERT_FALSE(reads_empty(scope.master()));

        // The reset stands alone in the counted call, because the test's own vectors and messages
        // may allocate.
        const long allocations = count_allocations(
            [&]
            {
                scope.reset(c.rate, c.block_size);
            });
        EXPECT_EQ(allocations, 0);
        EXPECT_TRUE(scope.is_set_for(c.rate, c.block_size));
        EXPECT_EQ(scope.get_sample_rate(), c.rate);
        for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
        {
            const EndlessBuffer& track = scope.tap(static_cast<ScopeBuffers::Tap>(tap));
            EXPECT_EQ(track.get_length(), c.length);
            EXPECT_EQ(track.get_write_position(), 0);
            EXPECT_TRUE(reads_empty(track));
            EXPECT_EQ(track.get_capacity(), capacity);
        }
        EXPECT_EQ(scope.master().get_length(), c.length);
        EXPECT_TRUE(reads_empty(scope.master()));
        // Marks are stored beside the samples, so silent samples do not show that the marks were
        // emptied too.
        for (int index = 0; index < scope.master().get_length(); ++index)
            ASSERT_EQ(scope.master().read_mark(index), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ScopeRateTest,
    testing::Values(std::vector<RateCase>{{48000.0, 512, 96512}, {96000.0, 512, 192512}, {8000.0, 512, 16512}},
                    // Beyond the capacity the length stops at it: the storage never grows.
                    std::vector<RateCase>{{192000.0, 8192, EndlessBuffer::CAPACITY},
                                          {384000.0, 16384, EndlessBuffer::CAPACITY},
                                          {44100.0, 64, 88264}}));

TEST(ScopeBuffersTest, ATransportStopEmptiesAllButTheOscillatorsInConstantTime)
{
    ScopeBuffers scope;
    scope.reset(48000.0, block);
    write_blocks(scope, 4 * block);

    EXPECT_EQ(count_allocations(
                  [&]
                  {
                      scope.clear_after_transport_stop();
                  }),
              0);
    EXPECT_FALSE(reads_empty(scope.master()));
    EXPECT_FALSE(reads_empty(scope.tap(ScopeBuffers::OSC_2)));
    EXPECT_FALSE(reads_empty(scope.tap(ScopeBuffers::OSC_3)));
    // Relies on the enum order: a tap placed from FILTER_1 onwards is expected to be emptied by
    // the stop.
    for (int tap = ScopeBuffers::FILTER_1; tap < ScopeBuffers::TAP_COUNT; ++tap)
        EXPECT_TRUE(reads_empty(scope.tap(static_cast<ScopeBuffers::Tap>(tap)))) << "tap " << tap;

    // The tracks stay in step: the next block lands at the same position everywhere.
    write_blocks(scope, block);
    // Five blocks have been written, so the position is 2560 and index 2559 holds the ramp's last
    // value, 512.
    const int position = scope.master().get_write_position();
    for (int tap = 0; tap < ScopeBuffers::TAP_COUNT; ++tap)
    {
        const EndlessBuffer& track = scope.tap(static_cast<ScopeBuffers::Tap>(tap));
        EXPECT_EQ(track.get_write_position(), position);
        EXPECT_EQ(track.read(position - 1), static_cast<float>(block));
    }
    // The stop restarts the filled count but not the position: the filter tap holds one block,
    // while the master still holds all five.
    EXPECT_EQ(scope.tap(ScopeBuffers::FILTER_1).get_filled(), block);
    EXPECT_EQ(scope.master().get_filled(), 5 * block);
}
}  // namespace
}  // namespace velkora
