/*
 * Checks how a notifyer spreads the sample rate and block size to its registered listeners. The
 * logging listener writes each callback into a shared log, so the order across listeners and
 * callbacks is visible. Listeners register in their constructor and leave in their destructor.
 */
#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkora
{
namespace
{
class LoggingRuntimeListener : public RuntimeListener
{
public:
    LoggingRuntimeListener(RuntimeNotifyer* notifyer, std::string listener_name, std::vector<std::string>& shared_log)
        : RuntimeListener(notifyer)
        , name(std::move(listener_name))
        , log(shared_log)
    {
    }

    void set_sample_rate(double rate) override
    {
        // The base class stores the value, so it has to run for on_runtime_changed to see the new
        // rate.
        RuntimeListener::set_sample_rate(rate);
        log.push_back(name + " rate " + std::to_string(static_cast<int>(rate)));
    }
    void set_block_size(int size) override
    {
        RuntimeListener::set_block_size(size);
        log.push_back(name + " block " + std::to_string(size));
    }
    // Sees both values as already stored.
    void on_runtime_changed() override
    {
        log.push_back(name + " changed " + std::to_string(static_cast<int>(sample_rate)) + "/" +
                      std::to_string(block_size));
    }

private:
    std::string name;
    std::vector<std::string>& log;
};

TEST(RuntimeNotifyer, TellsEachListenerInOrderAndIgnoresUnchangedValues)
{
    RuntimeNotifyer notifyer;
    std::vector<std::string> log;
    LoggingRuntimeListener first(&notifyer, "first", log);
    LoggingRuntimeListener second(&notifyer, "second", log);

    notifyer.set_sample_rate(44100.0);
    notifyer.set_sample_rate(44100.0);
    notifyer.set_block_size(256);
    notifyer.set_block_size(256);

    // One listener gets both its callbacks before the next listener is told. The block size reads
    // 1 until it is set, and repeating a value adds nothing to the log.
    EXPECT_EQ(log, (std::vector<std::string>{"first rate 44100", "first changed 44100/1", "second rate 44100",
                                             "second changed 44100/1", "first block 256",
                                             "first changed 44100/256", "second block 256",
                                             "second changed 44100/256"}));
}

TEST(RuntimeNotifyer, ListenersStartFromTheNotifyerOrTheDefaultsAndLeaveOnDestruction)
{
    RuntimeNotifyer notifyer;
    notifyer.set_sample_rate(48000.0);
    notifyer.set_block_size(64);
    std::vector<std::string> log;

    LoggingRuntimeListener unregistered(nullptr, "alone", log);
    // Without a notifyer the listener falls back to its own defaults.
    EXPECT_EQ(unregistered.get_sample_rate(), 22050.0);
    EXPECT_EQ(unregistered.get_block_size(), 1);

    {
        // The stored values are taken over at construction without any callback, which the empty
        // log at the end confirms.
        LoggingRuntimeListener registered(&notifyer, "registered", log);
        EXPECT_EQ(registered.get_sample_rate(), 48000.0);
        EXPECT_EQ(registered.get_block_size(), 64);
        EXPECT_EQ(notifyer.get_listeners().size(), 1u);
    }
    EXPECT_TRUE(notifyer.get_listeners().empty());

    notifyer.set_block_size(128);
    EXPECT_TRUE(log.empty());
}
}  // namespace
}  // namespace velkora
