/*
 * Checks a Smoother's window length, its mean across resizes, and its batch call add_steady. The
 * first tests compare against hand-worked numbers; the last runs the same samples through a
 * Smoother and a deliberately simple model and compares the means bit for bit. Both must be
 * resized at the same sample and fed in the same order, since a mean depends on everything still
 * in the window.
 */
#include "parameters/RuntimeNotifyer.h"
#include "parameters/Smoother.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace velkora
{
namespace
{
constexpr float tolerance = 1e-6f;

struct WindowCase
{
    double sample_rate;
    int window_ms;
    int expected_samples;
};

class SmootherWindow : public testing::TestWithParam<WindowCase>
{
};

TEST_P(SmootherWindow, CoversTheMillisecondsAtTheRateWithAMinimumOfThree)
{
    const WindowCase& c = GetParam();
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(c.sample_rate);
    Smoother smoother(&runtime, c.window_ms);

    EXPECT_EQ(smoother.get_window_size(), c.expected_samples);
}

// At 44100 Hz one millisecond is 44.1 samples, giving 44; 2 ms at 1000 Hz is only 2 samples and 0
// ms is none, so both are raised to 3.
INSTANTIATE_TEST_SUITE_P(Cases, SmootherWindow,
                         testing::Values(WindowCase{44100.0, 1, 44}, WindowCase{1000.0, 2, 3},
                                         WindowCase{48000.0, 10, 480}, WindowCase{44100.0, 0, 3}));

TEST(Smoother, AveragesTheLastWindowOfSamples)
{
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(1000.0);
    Smoother smoother(&runtime, 3);

    // The window is 3 samples and starts as zeros, so the means are 3/3 = 1, 9/3 = 3 and 18/3 = 6;
    // the fourth sample pushes out the 3, leaving 15/3 = 5.
    EXPECT_NEAR(smoother.add_and_get_mean(3.0f), 1.0f, tolerance);
    EXPECT_NEAR(smoother.add_and_get_mean(6.0f), 3.0f, tolerance);
    EXPECT_NEAR(smoother.add_and_get_mean(9.0f), 6.0f, tolerance);
    EXPECT_NEAR(smoother.add_and_get_mean(0.0f), 5.0f, tolerance);
}

TEST(Smoother, MeanSurvivesWindowAndRateChanges)
{
    constexpr float level = 0.8f;
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(1000.0);
    Smoother smoother(&runtime, 4);
    for (int i = 0; i < 4; ++i)
        smoother.add_and_get_mean(level);
    // Moved off the start, so that a shrinking window must bring the write position back.
    smoother.add_and_get_mean(level);
    smoother.add_and_get_mean(level);

    smoother.set_window_ms(10, false);
    EXPECT_EQ(smoother.get_window_size(), 10);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);

    smoother.set_window_ms(1, false);
    EXPECT_EQ(smoother.get_window_size(), 3);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);

    // The 1 ms window stays in force, so the new rate alone makes it 8 samples; the 20 adds below
    // then wrap round it more than twice.
    runtime.set_sample_rate(8000.0);
    EXPECT_EQ(smoother.get_window_size(), 8);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(smoother.add_and_get_mean(level), level, tolerance);
}

struct SteadyCase
{
    std::string name;
    std::vector<float> samples;
    int window_ms;
    // Moves the window before this sample; -1 never.
    int resize_at;
    bool mostly_steady = false;
};

// The moving average without any shortcut: each sample swaps the oldest
// entry in the running sum, the window is re-summed whenever it comes round,
// and a new window is filled with the mean.
struct PlainMovingAverage
{
    explicit PlainMovingAverage(int size) { resize(size); }

    void resize(int size)
    {
        // Taken before the entries are replaced; the constructor arrives with no entries, where
        // dividing by the size would give NaN.
        const float mean = entries.empty() ? 0.0f : sum / static_cast<float>(entries.size());
        if (position >= size)
            position = 0;
        entries.assign(static_cast<std::size_t>(size), mean);
        sum = std::accumulate(entries.begin(), entries.end(), 0.0f);
    }
    float add(float sample)
    {
        // The old entry is subtracted before it is overwritten. The grouping of these float
        // operations affects rounding, and the test compares bits, so regrouping them can break
        // equality.
        sum += sample - entries[static_cast<std::size_t>(position)];
        entries[static_cast<std::size_t>(position)] = sample;
        if (++position >= static_cast<int>(entries.size()))
        {
            position = 0;
            // Summing afresh drops accumulated rounding error and lets the sum recover from
            // infinity: replacing INF by 0.5 gives inf - inf = NaN, which lasts until a wrap finds
            // finite entries.
            sum = std::accumulate(entries.begin(), entries.end(), 0.0f);
        }
        return sum / static_cast<float>(entries.size());
    }

    std::vector<float> entries;
    int position = 0;
    float sum = 0.0f;
};

// Samples taken in by add_steady wherever it takes them, and the others by
// add_and_get_mean, must give every mean the plain moving average gives.
class SmootherSteady : public testing::TestWithParam<SteadyCase>
{
};

TEST_P(SmootherSteady, GivesTheMeansOfSampleBySampleAdds)
{
    const SteadyCase& c = GetParam();
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(1000.0);
    Smoother steady(&runtime, c.window_ms);
    PlainMovingAverage reference(steady.get_window_size());
    // Bits tell -0.0 from 0.0 and let a NaN mean match; float equality does neither.
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    const int count = static_cast<int>(c.samples.size());
    int taken_steadily = 0;
    for (int i = 0; i < count;)
    {
        if (i == c.resize_at)
        {
            steady.set_window_ms(c.window_ms * 3, false);
            reference.resize(steady.get_window_size());
        }
        // Ends the batch at the resize, so that i lands exactly on resize_at: with 23, no batch
        // crosses sample 23, where the window goes from 7 to 21 samples.
        const int to = c.resize_at > i ? c.resize_at : count;
        float mean = 0.0f;
        const int taken = steady.add_steady(c.samples.data() + i, to - i, mean);
        ASSERT_LE(taken, to - i);
        for (int k = 0; k < taken; ++k)
        {
            // One mean stands for the whole batch, so the reference must give it for each sample
            // taken.
            ASSERT_EQ(bits(reference.add(c.samples[static_cast<std::size_t>(i + k)])), bits(mean))
                << "sample " << i + k;
        }
        taken_steadily += taken;
        i += taken;
        // A batch that stopped short leaves its next sample to the ordinary add. This also
        // advances i when nothing was taken, so the loop ends and the resize happens once.
        if (i < to)
        {
            const float sample = c.samples[static_cast<std::size_t>(i)];
            ASSERT_EQ(bits(reference.add(sample)), bits(steady.add_and_get_mean(sample)))
                << "sample " << i;
            ++i;
        }
    }
    // The smoothers agree afterwards too.
    for (float after : {0.25f, 0.25f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f})
    {
        EXPECT_EQ(bits(reference.add(after)), bits(steady.add_and_get_mean(after)));
    }
    // Where the window holds one value for long, most samples go the quick way.
    if (c.mostly_steady)
    {
        EXPECT_GT(taken_steadily, count / 2);
    }
}

std::vector<float> repeated(std::initializer_list<std::pair<float, int>> runs)
{
    std::vector<float> samples;
    for (const auto& [value, times] : runs)
        samples.insert(samples.end(), static_cast<std::size_t>(times), value);
    return samples;
}

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Short runs, such as 5 samples of 0.3 in a window of 10, never fill the window, so it stays mixed
// until they leave. The nextafter run differs from 0.7 by a single float step, so treating nearly
// equal values as equal would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmootherSteady,
    testing::Values(SteadyCase{"held", repeated({{0.7f, 200}}), 10, -1, true},
                    SteadyCase{"changes", repeated({{0.7f, 30}, {0.3f, 5}, {0.7f, 40}, {0.0f, 30}}), 10, -1},
                    SteadyCase{"signed_zeros", repeated({{0.0f, 20}, {-0.0f, 20}, {0.0f, 3}, {-0.0f, 40}}), 5, -1},
                    SteadyCase{"not_finite", repeated({{INF, 20}, {0.5f, 20}, {NOT_A_NUMBER, 20}, {0.5f, 30}}), 5, -1},
                    SteadyCase{"resized", repeated({{0.6f, 100}}), 7, 23, true},
                    SteadyCase{"shortest_window", repeated({{0.9f, 40}, {0.1f, 2}, {0.9f, 40}}), 1, -1},
                    SteadyCase{"uniform_values_return",
                               repeated({{0.7f, 30}, {0.3f, 30}, {0.7f, 30}, {std::nextafter(0.7f, 1.0f), 30}, {0.7f, 30}}),
                               5, -1, true}),
    [](const testing::TestParamInfo<SteadyCase>& info) { return info.param.name; });
}  // namespace
}  // namespace velkora
