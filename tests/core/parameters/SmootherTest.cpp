/*
 * Checks how a Smoother sizes its window and averages over it. Each test sets a rate on a
 * RuntimeNotifyer before building the smoother on it, then compares sizes or means with
 * hand-worked values. A later rate change goes to the notifyer alone, and the smoother must
 * follow.
 */
#include "parameters/RuntimeNotifyer.h"
#include "parameters/Smoother.h"

#include <gtest/gtest.h>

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

// The size is rate × ms / 1000 with the fraction dropped, so 44.1 gives 44; results of 2 and 0
// rise to 3.
INSTANTIATE_TEST_SUITE_P(Cases, SmootherWindow,
                         testing::Values(WindowCase{44100.0, 1, 44}, WindowCase{1000.0, 2, 3},
                                         WindowCase{48000.0, 10, 480}, WindowCase{44100.0, 0, 3}));

TEST(Smoother, AveragesTheLastWindowOfSamples)
{
    RuntimeNotifyer runtime;
    runtime.set_sample_rate(1000.0);
    Smoother smoother(&runtime, 3);

    // Slots not yet written count as zero in the full divisor: 3 / 3 = 1.
    EXPECT_NEAR(smoother.add_and_get_mean(3.0f), 1.0f, tolerance);
    EXPECT_NEAR(smoother.add_and_get_mean(6.0f), 3.0f, tolerance);
    EXPECT_NEAR(smoother.add_and_get_mean(9.0f), 6.0f, tolerance);
    // The fourth sample pushes out the 3: (6 + 9 + 0) / 3 = 5.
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

    // The added slots must not dilute the mean: four 0.8s over ten slots would give 0.32.
    smoother.set_window_ms(10, false);
    EXPECT_EQ(smoother.get_window_size(), 10);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);

    smoother.set_window_ms(1, false);
    EXPECT_EQ(smoother.get_window_size(), 3);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);

    runtime.set_sample_rate(8000.0);
    EXPECT_EQ(smoother.get_window_size(), 8);
    EXPECT_NEAR(smoother.get_mean(), level, tolerance);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(smoother.add_and_get_mean(level), level, tolerance);
}
}  // namespace
}  // namespace velkora
