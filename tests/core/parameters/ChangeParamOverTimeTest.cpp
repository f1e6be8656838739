/*
 * Runs timed parameter ramps on a live message loop and checks their steps, end value and
 * lifetime. Tests start a ramp, pump the loop while listeners record or react to the steps, and
 * then inspect the parameter. A null running_ramp in the parameter's runtime info is the shared
 * sign that no ramp is active, so waiting for the end means pumping the loop until that pointer
 * clears.
 */
#include "RecordingListener.h"
#include "parameters/ChangeParamOverTime.h"
#include "parameters/Parameter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <memory>

namespace velkora
{
namespace
{
using test::Heard;
using test::RecordingListener;

constexpr int one_second_ms = 1000;
// Five times the longest ramp used here, which leaves room for late timer ticks.
constexpr int generous_timeout_ms = 5000;

// Lets a test run code from inside a ramp step. Ramp steps arrive as automation changes, so this
// one callback is enough.
class ReactingListener : public ParameterListener
{
public:
    void on_value_set_by_automation(Parameter* parameter) override
    {
        // Tests clear react from within the callback, and later steps must then pass without
        // effect.
        if (react)
            react(parameter);
    }

    std::function<void(Parameter*)> react;
};

class ChangeParamOverTimeTest : public test::MessageLoopTest
{
protected:
    static bool ramp_running(const Parameter& parameter)
    {
        return parameter.get_runtime_info().running_ramp != nullptr;
    }
    static bool run_until_ramp_ends(const Parameter& parameter)
    {
        return run_message_loop_until([&parameter] { return !ramp_running(parameter); }, generous_timeout_ms);
    }
};

TEST_F(ChangeParamOverTimeTest, OneSecondTakesFiftyStepsAndEndsExactlyOnTheTarget)
{
    // Whole-number steps on the first; the second's increment is inexact in float.
    Parameter whole(0.0f, 100.0f, 0.0f, 100, "T_0_whole", "T_whole");
    // The increment is 0.6 / 50 = 0.012, so fifty additions may miss 0.7 by a rounding error.
    Parameter fraction(0.0f, 1.0f, 0.1f, 1000, "T_0_fraction", "T_fraction");
    RecordingListener whole_listener;
    RecordingListener fraction_listener;
    whole.add_listener(&whole_listener);
    fraction.add_listener(&fraction_listener);
    const auto started = juce::Time::getMillisecondCounter();

    ChangeParamOverTime::start_ramp(whole, 50.0f, one_second_ms);
    ChangeParamOverTime::start_ramp(fraction, 0.7f, one_second_ms);
    // The first step happens inside start_ramp, before the loop runs: 50 / 50 steps moves the
    // value from 0 to 1.
    ASSERT_EQ(whole_listener.events.size(), 1u);
    EXPECT_EQ(whole.get_value(), 1.0f);

    ASSERT_TRUE(run_until_ramp_ends(whole));
    ASSERT_TRUE(run_until_ramp_ends(fraction));
    // With the first step made at once, 49 intervals of 20 ms remain, about 980 ms; 900 allows for
    // timer tolerance. The unsigned difference stays right even if the counter wraps.
    EXPECT_GE(juce::Time::getMillisecondCounter() - started, 900u);

    ASSERT_EQ(whole_listener.events.size(), 50u);
    for (std::size_t step = 0; step < whole_listener.events.size(); ++step)
    {
        EXPECT_EQ(whole_listener.events[step].kind, Heard::set_by_automation);
        EXPECT_EQ(whole_listener.events[step].value, static_cast<float>(step + 1));
    }
    // Compared exactly, because the ramp must finish on the target itself and not on the
    // accumulated sum.
    EXPECT_EQ(fraction.get_value(), 0.7f);
    EXPECT_EQ(fraction_listener.events.back().value, 0.7f);
}

TEST_F(ChangeParamOverTimeTest, SecondRampReplacesTheFirst)
{
    Parameter parameter(0.0f, 100.0f, 0.0f, 100, "T_0_motor", "T_motor");
    RecordingListener listener;
    parameter.add_listener(&listener);

    ChangeParamOverTime::start_ramp(parameter, 100.0f, one_second_ms);
    run_message_loop(100);
    const float reached = parameter.get_value();
    ASSERT_GT(reached, 0.0f);

    // Cleared before the second start, as that call already makes the first downward step.
    listener.events.clear();
    ChangeParamOverTime::start_ramp(parameter, 0.0f, 100);
    ASSERT_TRUE(run_until_ramp_ends(parameter));
    const auto heard_by_the_end = listener.events.size();
    // Ten more step periods, long enough for a surviving first ramp to show itself as extra
    // events.
    run_message_loop(200);

    // Five steps down and perhaps the landing; the first ramp never pushes up again.
    EXPECT_EQ(listener.events.size(), heard_by_the_end);
    EXPECT_GE(listener.events.size(), 5u);
    EXPECT_LE(listener.events.size(), 6u);
    for (std::size_t step = 1; step < listener.events.size(); ++step)
        EXPECT_LT(listener.events[step].value, listener.events[step - 1].value);
    EXPECT_EQ(parameter.get_value(), 0.0f);
}

TEST_F(ChangeParamOverTimeTest, AListenerMayStartANewRampFromInsideAStep)
{
    Parameter parameter(0.0f, 100.0f, 0.0f, 100, "T_0_motor", "T_motor");
    ReactingListener listener;
    parameter.add_listener(&listener);
    listener.react = [&listener](Parameter* notifying)
    {
        // Steps of 2 reach 10 on the fifth one. The replacement then takes two steps, 10 to 5 to
        // 0, while the old ramp's step is still on the call stack.
        if (notifying->get_value() >= 10.0f)
        {
            listener.react = nullptr;
            ChangeParamOverTime::start_ramp(*notifying, 0.0f, 40);
        }
    };

    ChangeParamOverTime::start_ramp(parameter, 100.0f, one_second_ms);
    ASSERT_TRUE(run_until_ramp_ends(parameter));

    EXPECT_EQ(parameter.get_value(), 0.0f);
}

TEST_F(ChangeParamOverTimeTest, ARampStartedOnTheLastStepKeepsRunning)
{
    Parameter parameter(0.0f, 100.0f, 0.0f, 100, "T_0_motor", "T_motor");
    ReactingListener listener;
    parameter.add_listener(&listener);
    // Knocks every step back to 0, so that the landing on the target is a change
    // of its own; the finished ramp announces it after letting go of the parameter.
    listener.react = [&listener](Parameter* notifying)
    {
        // A non-null ramp marks an ordinary step; null marks the landing announcement, the moment
        // this test wants to start the next ramp.
        if (notifying->get_runtime_info().running_ramp != nullptr)
        {
            notifying->set_value_silently(0.0f);
            return;
        }
        listener.react = nullptr;
        ChangeParamOverTime::start_ramp(*notifying, 3.0f, 40);
    };

    ChangeParamOverTime::start_ramp(parameter, 5.0f, 40);
    ASSERT_TRUE(run_until_ramp_ends(parameter));

    // The new ramp goes from 5 by way of 4 to 3. If the finished ramp's clean-up removed it, the
    // value would stop short of 3.
    EXPECT_EQ(parameter.get_value(), 3.0f);
}

// Has no expectation: a ramp that outlived its parameter would touch freed memory during the five
// step periods pumped afterwards.
TEST_F(ChangeParamOverTimeTest, DestroyingTheParameterEndsItsRamp)
{
    auto parameter = std::make_unique<Parameter>(0.0f, 100.0f, 0.0f, 100, "T_0_motor", "T_motor");
    ChangeParamOverTime::start_ramp(*parameter, 100.0f, one_second_ms);

    parameter.reset();
    run_message_loop(100);
}
}  // namespace
}  // namespace velkora

namespace velkora
{
namespace
{
// The audio thread may not delete a ramp; it asks, and the next tick obeys.
TEST_F(ChangeParamOverTimeTest, AStopRequestedFromAnotherThreadEndsTheRampAtItsNextTick)
{
    Parameter parameter(0.0f, 1.0f, 0.0f, 1000, "T_0_ramped", "T_ramped");
    ChangeParamOverTime::start_ramp(parameter, 1.0f, one_second_ms);
    // Joined at once, so the request is in place before the loop delivers another tick.
    std::thread([&parameter] { parameter.get_runtime_info().ramp_stop_requested.store(true); }).join();

    EXPECT_TRUE(run_until_ramp_ends(parameter));
    const float stopped_at = parameter.get_value();
    // Each step adds 0.02, so 0.2 would take ten steps; a ramp that obeys promptly stays far
    // below.
    EXPECT_LT(stopped_at, 0.2f);
    run_message_loop(60);
    EXPECT_EQ(parameter.get_value(), stopped_at);

    // A new ramp is not hit by the old request.
    ChangeParamOverTime::start_ramp(parameter, 1.0f, 100);
    EXPECT_TRUE(run_until_ramp_ends(parameter));
    EXPECT_EQ(parameter.get_value(), 1.0f);
}
}  // namespace
}  // namespace velkora
