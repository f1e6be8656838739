// The shared constants keep the exact values the sound was tuned with, and the
// pan law keeps equal power across the field.

#include "common/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkora
{
namespace
{
using namespace engine_math;

// The literals the stages were written with; a changed constant changes every render.
static_assert(PI == 3.141592653589793);
static_assert(HALF_PI == 1.5707963267948966);
static_assert(TWO_PI == 6.283185307179586);
static_assert(PI_F == 3.14159265358979f);
static_assert(TWO_PI_F == 2.0f * 3.14159265358979f);
static_assert(EXP_CURVE_SPAN == 53.5982);
static_assert(EXP_CURVE_SPAN_F == 53.5982f);
static_assert(PAN_QUARTER_TURN == 1.5707963f);

TEST(EqualPowerPan, KeepsTheSummedPowerAtOneAcrossTheField)
{
    for (const float position : {-1.0f, -0.7f, -0.25f, 0.0f, 0.3f, 0.9f, 1.0f})
    {
        const PanGains gains = equal_power_pan(position);
        EXPECT_NEAR(gains.left * gains.left + gains.right * gains.right, 1.0f, 1e-6f) << position;
    }
}

TEST(EqualPowerPan, CentreIsThreeDecibelsDownOnBothSides)
{
    const PanGains gains = equal_power_pan(0.0f);
    EXPECT_FLOAT_EQ(gains.left, gains.right);
    EXPECT_NEAR(20.0f * std::log10(gains.left), -3.0103f, 1e-3f);
}

TEST(EqualPowerPan, HardPanLeavesTheFarSideAtTheFloorNotSilent)
{
    const PanGains left = equal_power_pan(-1.0f);
    EXPECT_FLOAT_EQ(left.left, 1.0f);
    EXPECT_EQ(left.right, PAN_GAIN_FLOOR);
    const PanGains right = equal_power_pan(1.0f);
    EXPECT_EQ(right.left, PAN_GAIN_FLOOR);
    EXPECT_FLOAT_EQ(right.right, 1.0f);
}

TEST(EqualPowerPan, MovesMonotonicallyTowardsTheSidePanned)
{
    float previous_right = 0.0f;
    for (int step = 0; step <= 20; ++step)
    {
        const PanGains gains = equal_power_pan(-1.0f + 0.1f * static_cast<float>(step));
        EXPECT_GE(gains.right, previous_right) << step;
        previous_right = gains.right;
    }
}
}  // namespace
}  // namespace velkora
