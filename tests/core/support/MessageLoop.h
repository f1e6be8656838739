#pragma once

// A JUCE message loop for tests of timers and asynchronous updates. The first
// fixture that needs it creates the message manager on the test thread; it is
// deleted once, after the last test of the executable.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace velkora::test
{
class MessageManagerEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

inline testing::Environment* const message_manager_environment =
    testing::AddGlobalTestEnvironment(new MessageManagerEnvironment);

class MessageLoopTest : public testing::Test
{
protected:
    void SetUp() override { juce::MessageManager::getInstance(); }

    static void run_message_loop(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    // Dispatches messages until done answers true or the time is up; answers done.
    static bool run_message_loop_until(const std::function<bool()>& done, int timeout_ms)
    {
        constexpr int slice_ms = 5;
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeout_ms);
        while (!done() && juce::Time::getMillisecondCounter() < deadline)
            run_message_loop(slice_ms);
        return done();
    }
};
}  // namespace velkora::test
