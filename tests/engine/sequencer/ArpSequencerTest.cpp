// Where the sequencer starts its steps, driven the way the voice drives it:
// one clock value per block, stretches ending at each step.

#include "sequencer/ArpSequencer.h"
#include "common/RuntimeInfo.h"

#include "data/ARPData.h"
#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace velkora
{
namespace
{
constexpr double grid_rate = 44100.0;

struct StepStart
{
    std::int64_t sample;
    int step;

    bool operator==(const StepStart&) const = default;
};

class ArpSequencerTest : public testing::Test
{
protected:
    ArpSequencerTest() { notifyer.set_sample_rate(grid_rate); }

    // Runs blocks of the given sizes in turn (the last repeats) until the
    // clock has moved by total samples, and returns every step start.
    std::vector<StepStart> run(std::int64_t total, const std::vector<int>& block_sizes)
    {
        std::vector<StepStart> starts;
        std::size_t next_size = 0;
        for (std::int64_t done = 0; done < total;)
        {
            const int count =
                static_cast<int>(std::min<std::int64_t>(block_sizes[next_size], total - done));
            next_size = std::min(next_size + 1, block_sizes.size() - 1);
            int position = 0;
            int remaining = count;
            while (remaining > 0)
            {
                const int stretch = sequencer.advance(position, remaining);
                EXPECT_GE(stretch, 0);
                EXPECT_LE(stretch, remaining);
                remaining -= stretch;
                if (sequencer.step_begins())
                {
                    EXPECT_EQ(sequencer.get_step_sample(), stretch);
                    starts.push_back({info.arp_clock + position + stretch, sequencer.get_current_step()});
                }
                position += stretch;
            }
            info.arp_clock += count;
            done += count;
        }
        return starts;
    }

    std::vector<StepStart> run(std::int64_t total, int block = 512) { return run(total, std::vector<int>{block}); }

    // Where the pattern restarts, as a key does.
    void restart_at(std::int64_t clock)
    {
        info.arp_clock = clock;
        sequencer.set_start_position(clock);
        sequencer.reset();
    }

    RuntimeNotifyer notifyer;
    RuntimeInfo info;
    ARPData data{nullptr, &notifyer};
    ArpSequencer sequencer{&notifyer, info, data};
};

// Where step k of a grid of 11025 / 2 samples starts after a restart at
// origin: the sample before the one that reaches the step, step 0 at the restart.
std::int64_t sixteenth(std::int64_t origin, std::int64_t k)
{
    return k == 0 ? origin : origin + (11025 * k + 1) / 2 - 1;
}

TEST_F(ArpSequencerTest, SixteenthsAt120BpmLieOnTheHalfSampleGridWithoutDrift)
{
    // From the clock's origin and far along it, where a product of the step
    // rate and the clock would no longer round onto whole steps.
    for (const std::int64_t origin : {std::int64_t{0}, std::int64_t{1'234'567'890'123}})
    {
        SCOPED_TRACE(origin);
        restart_at(origin);
        constexpr std::int64_t steps = 3000;
        const auto starts = run(sixteenth(0, steps) + 1);
        ASSERT_EQ(starts.size(), steps + 1);
        for (std::int64_t k = 0; k <= steps; ++k)
        {
            ASSERT_EQ(starts[static_cast<std::size_t>(k)].sample, sixteenth(origin, k)) << "step " << k;
            ASSERT_EQ(starts[static_cast<std::size_t>(k)].step, k);
        }
    }
}

struct WholeStepCase
{
    double bpm;
    double rate;
    int speed_multi;
    std::int64_t step_length;
};

std::ostream& operator<<(std::ostream& out, const WholeStepCase& c)
{
    return out << c.bpm << " bpm, " << c.rate << " Hz, speed " << c.speed_multi;
}

class WholeSampleSteps : public ArpSequencerTest, public testing::WithParamInterface<WholeStepCase>
{
};

TEST_P(WholeSampleSteps, StartOneSampleBeforeEachMultipleOfTheStepLength)
{
    // Steps that end on whole samples are where rounding would show first.
    const WholeStepCase& c = GetParam();
    notifyer.set_sample_rate(c.rate);
    info.bpm = c.bpm;
    data.speed_multi.set_value(static_cast<float>(c.speed_multi));
    restart_at(0);
    constexpr std::int64_t steps = 200;
    const auto starts = run(steps * c.step_length - 1);
    ASSERT_EQ(starts.size(), steps);
    for (std::int64_t k = 1; k < steps; ++k)
        ASSERT_EQ(starts[static_cast<std::size_t>(k)].sample, k * c.step_length - 1) << "step " << k;
}

INSTANTIATE_TEST_SUITE_P(Table, WholeSampleSteps,
                         testing::Values(WholeStepCase{150.0, 44100.0, 2, 1470},
                                         WholeStepCase{128.0, 48000.0, -4, 28125},
                                         WholeStepCase{120.0, 192000.0, 15, 1500},
                                         WholeStepCase{60.0, 8000.0, -15, 32000}));

struct GridCase
{
    const char* name;
    int speed_multi;
    int shuffle;
    int fine_offset;
    std::vector<std::int64_t> first_starts;  // from a restart at sample 0
};

class GridSettings : public ArpSequencerTest, public testing::WithParamInterface<GridCase>
{
};

TEST_P(GridSettings, MoveTheStepStarts)
{
    const GridCase& grid = GetParam();
    data.speed_multi.set_value(static_cast<float>(grid.speed_multi));
    data.shuffle.set_value(static_cast<float>(grid.shuffle));
    data.fine_offset.set_value(static_cast<float>(grid.fine_offset));
    restart_at(0);

    const auto starts = run(grid.first_starts.back() + 1);
    std::vector<std::int64_t> samples;
    for (const StepStart& start : starts)
        samples.push_back(start.sample);
    EXPECT_EQ(samples, grid.first_starts);
    for (std::size_t k = 0; k < starts.size(); ++k)
        EXPECT_EQ(starts[k].step, static_cast<int>(k));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridSettings,
    testing::Values(GridCase{"Sixteenths", 0, 0, 0, {0, 5512, 11024, 16537}},
                    GridCase{"HalfSpeedEighths", -1, 0, 0, {0, 11024, 22049}},
                    GridCase{"DoubleSpeed", 1, 0, 0, {0, 2756, 5512, 8268, 11024}},
                    GridCase{"SixteenTimesSlowerOneStepPerBar", -15, 0, 0, {0, 88199, 176399}},
                    // Half a step (2756 samples) late on every odd step only.
                    GridCase{"SwingHalfAStep", 0, 12, 0, {0, 8268, 11024, 19293, 22049}},
                    // The grid half a step earlier: the restart sits in the middle of step 0.
                    GridCase{"FineOffsetHalfEarlier", 0, 0, 4, {0, 2756, 8268, 13781}},
                    // Half a step later: step 0 of the shifted grid comes after the restart.
                    GridCase{"FineOffsetHalfLater", 0, 0, -4, {2756, 8269, 13781, 19294}}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST_F(ArpSequencerTest, ARestartCountsTheGridStepAtItsStartAsNewWhateverItsNumber)
{
    // The clock stood in grid step 0 before, and again after the restart.
    restart_at(0);
    run(1000);
    restart_at(2000);
    const auto starts = run(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], (StepStart{2000, 0}));
}

TEST_F(ArpSequencerTest, BlocksOfAnySizeFindTheStepsOfOneLongBlock)
{
    data.shuffle.set_value(12.0f);
    data.fine_offset.set_value(-3.0f);
    data.speed_multi.set_value(1.0f);
    constexpr std::int64_t total = 200'000;
    restart_at(777);
    const auto whole = run(total, static_cast<int>(total));
    ASSERT_GT(whole.size(), 50u);

    std::mt19937 random(42);
    std::uniform_int_distribution<int> size(1, 700);
    std::vector<int> sizes(2000);
    for (int& s : sizes)
        s = size(random);
    // Swing countdowns and shifted grids run across block boundaries; with
    // one-sample blocks every step falls on a block's first sample.
    for (const auto& blocks : {sizes, std::vector<int>{1}, std::vector<int>{16}})
    {
        restart_at(777);
        EXPECT_EQ(run(total, blocks), whole);
    }
}

TEST_F(ArpSequencerTest, AStepOnTheFirstSampleOfABlockStartsThereOnce)
{
    // Step 2 starts at 11024 = 689 blocks of 16.
    restart_at(0);
    run(11024, 16);
    EXPECT_EQ(sequencer.advance(0, 16), 0);
    EXPECT_TRUE(sequencer.step_begins());
    EXPECT_EQ(sequencer.get_current_step(), 2);
    // The voice asks again from the same sample once it has started the step.
    EXPECT_EQ(sequencer.advance(0, 16), 16);
    EXPECT_FALSE(sequencer.step_begins());
}

class UnusableTempo : public ArpSequencerTest, public testing::WithParamInterface<double>
{
};

TEST_P(UnusableTempo, StartsNoStepAndReturnsTheWholeStretch)
{
    info.bpm = GetParam();
    restart_at(0);
    EXPECT_TRUE(run(100'000).empty());
}

INSTANTIATE_TEST_SUITE_P(Tempos, UnusableTempo,
                         testing::Values(0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::denorm_min()));

TEST_F(ArpSequencerTest, ExtremeTemposRatesAndSettingsStayWithinTheStretch)
{
    // The checks inside run() hold for every stretch; nothing may trap or hang.
    for (const double rate : {8000.0, 192000.0})
        for (const double bpm : {1e-6, 1.0, 1e6, 1e300})
            for (const int speed : {-15, 15})
                for (const int shuffle : {15, 99})
                    for (const int fine : {-5, 5})
                    {
                        notifyer.set_sample_rate(rate);
                        info.bpm = bpm;
                        data.speed_multi.set_value(static_cast<float>(speed));
                        data.shuffle.set_value(static_cast<float>(shuffle));
                        data.fine_offset.set_value(static_cast<float>(fine));
                        restart_at(std::numeric_limits<std::int64_t>::max() / 4);
                        for (const StepStart& start : run(2048, 256))
                            EXPECT_GE(start.step, 0) << "no pattern step for a negative count";
                    }
}
}  // namespace
}  // namespace velkora
