// The sequencer against its frozen per-sample form: every stretch, step
// sample and step number the same, for tempos, rates, swing, shifts and
// clock positions drawn widely, driven the way the voice drives it.

#include "ReferenceArpSequencer.h"
#include "sequencer/ArpSequencer.h"
#include "common/RuntimeInfo.h"

#include "data/ARPData.h"
#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace velkora
{
namespace
{
class ArpSequencerReference : public testing::Test
{
protected:
    // Draws a new grid: tempo, rate and the three grid settings.
    void draw_grid()
    {
        std::uniform_real_distribution<double> log_bpm(std::log(0.5), std::log(2000.0));
        std::uniform_real_distribution<double> rate(8000.0, 192000.0);
        std::uniform_int_distribution<int> speed(-15, 15);
        std::uniform_int_distribution<int> shuffle(-1, 17);
        std::uniform_int_distribution<int> fine(-6, 6);
        std::uniform_int_distribution<int> pick(0, 9);
        // Now and then a tempo of the common whole values, where steps meet whole samples.
        info.bpm = pick(random) < 3 ? static_cast<double>(60 + 10 * pick(random)) : std::exp(log_bpm(random));
        notifyer.set_sample_rate(pick(random) < 3 ? 48000.0 : rate(random));
        data.speed_multi.set_value(static_cast<float>(speed(random)));
        data.shuffle.set_value(static_cast<float>(shuffle(random)));
        data.fine_offset.set_value(static_cast<float>(fine(random)));
    }

    void restart(std::int64_t clock, std::int64_t position)
    {
        info.arp_clock = clock;
        sequencer.set_start_position(position);
        reference.set_start_position(position);
        sequencer.reset();
        reference.reset();
        EXPECT_EQ(sequencer.get_step_sample(), reference.get_step_sample());
    }

    // Runs blocks of random size, each split at the step starts as the voice
    // does (asking again from the step's own sample), comparing every call.
    void run_blocks(int blocks, int largest_block)
    {
        std::uniform_int_distribution<int> size(1, largest_block);
        for (int b = 0; b < blocks; ++b)
        {
            const int count = size(random);
            int position = 0;
            int remaining = count;
            int calls = 0;
            while (remaining > 0)
            {
                const int got = sequencer.advance(position, remaining);
                const int expected = reference.advance(position, remaining);
                ASSERT_EQ(got, expected) << "block " << b << " at " << position;
                ASSERT_EQ(sequencer.get_step_sample(), reference.get_step_sample());
                ASSERT_EQ(sequencer.get_current_step(), reference.get_current_step());
                remaining -= got;
                position += got;
                // Every call but the one asked again at a step start makes progress.
                ASSERT_LT(++calls, 2 * count + 4);
            }
            info.arp_clock += count;
        }
    }

    std::mt19937_64 random{16};
    RuntimeNotifyer notifyer;
    RuntimeInfo info;
    ARPData data{nullptr, &notifyer};
    ArpSequencer sequencer{&notifyer, info, data};
    test::ReferenceArpSequencer reference{&notifyer, info, data};
};

TEST_F(ArpSequencerReference, RandomGridsAndPositionsMatchThePerSampleWalk)
{
    // Clocks around the origin (the restart ahead of the clock: negative
    // positions on the grid), far along, and near 2^52 and 2^61, where a
    // double no longer holds every product of clock and rate exactly.
    constexpr std::int64_t far_clocks[] = {0, 1'234'567'890'123, (std::int64_t{1} << 52) - 40'000,
                                           (std::int64_t{1} << 61) - 40'000};
    std::uniform_int_distribution<std::int64_t> offset(-30'000, 30'000);
    std::uniform_int_distribution<int> largest_block(1, 4);
    constexpr int block_limits[] = {1, 7, 64, 512, 4096};
    for (int trial = 0; trial < 400; ++trial)
    {
        SCOPED_TRACE(trial);
        draw_grid();
        const std::int64_t clock = far_clocks[trial % 4] + offset(random);
        restart(clock, clock + offset(random) / 2);
        run_blocks(60, block_limits[(trial / 4 + largest_block(random)) % 5]);
        if (HasFatalFailure())
            return;
        // A tempo change and a restart in mid-run keep both in step.
        draw_grid();
        run_blocks(30, 512);
        restart(info.arp_clock, info.arp_clock - offset(random));
        run_blocks(30, 700);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ArpSequencerReference, FastGridsAndLongSwingsMatchThePerSampleWalk)
{
    // Steps a few samples long (every call finds a change) and swing
    // countdowns longer than a block, across block boundaries.
    for (const double bpm : {20000.0, 5e5, 3.0, 1e-3})
        for (const int shuffle : {0, 12, 15, 99})
        {
            SCOPED_TRACE(bpm);
            info.bpm = bpm;
            notifyer.set_sample_rate(44100.0);
            data.speed_multi.set_value(15.0f);
            data.shuffle.set_value(static_cast<float>(shuffle));
            data.fine_offset.set_value(-5.0f);
            restart(1000, 1500);
            run_blocks(200, 300);
            data.speed_multi.set_value(-15.0f);
            run_blocks(200, 300);
            if (HasFatalFailure())
                return;
        }
}
}  // namespace
}  // namespace velkora
