#include "message_thread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velkora::clap_wrapper::message_thread
{
namespace
{
// How long a process that exits with instances still alive waits for the loop.
constexpr auto EXIT_WAIT_LIMIT = std::chrono::milliseconds(2000);
constexpr auto EXIT_WAIT_STEP = std::chrono::milliseconds(5);
constexpr const char* THREAD_NAME = "JUCE messages";  // Linux keeps 15 characters

class Controller
{
public:
    void retain(int& references)
    {
        const std::lock_guard lock(mutex);
        ++references;
        if (!thread.joinable() && instance_references > 0)
            start();
    }

    void release(int& references)
    {
        const std::lock_guard lock(mutex);
        if (references > 0)
            --references;
        if (thread.joinable() && entry_references == 0 && instance_references == 0)
            stop();
    }

    // Static destruction: the host exits (or unloads us) without the orderly
    // calls. Stop the loop so it does not run into destroyed statics, but leave
    // JUCE alone, since live processors may still use it.
    ~Controller()
    {
        const std::unique_lock lock(mutex, std::try_to_lock);
        if (!lock.owns_lock() || !thread.joinable())
            return;
        if (thread.get_id() == std::this_thread::get_id())
        {
            thread.detach();
            return;
        }
        shut_juce_down = false;
        request_quit();
        for (auto waited = std::chrono::milliseconds(0); !finished && waited < EXIT_WAIT_LIMIT;
             waited += EXIT_WAIT_STEP)
            std::this_thread::sleep_for(EXIT_WAIT_STEP);
        if (finished)
            thread.join();
        else
            thread.detach();
    }

    int entry_references = 0;
    int instance_references = 0;

private:
    void start()
    {
        finished = false;
        shut_juce_down = true;
        loop_started = false;
        quit_posted = false;
        thread = std::thread(
            [this]
            {
                juce::Thread::setCurrentThreadName(THREAD_NAME);
                // Creating the MessageManager here makes this the message thread.
                juce::initialiseJuce_GUI();
                loop_started = true;
                loop_started.notify_all();
                juce::MessageManager::getInstance()->runDispatchLoop();
                // The stopping thread may still be inside its post call, which
                // touches the message queue that shutting down deletes.
                quit_posted.wait(false);
                if (shut_juce_down)
                    juce::shutdownJuce_GUI();
                finished = true;
            });
        loop_started.wait(false);
    }

    void stop()
    {
        request_quit();
        thread.join();
    }

    void request_quit()
    {
        // Stopping from the message thread itself, because stopDispatchLoop()
        // touches the MessageManager after posting, which may be gone by then.
        juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        quit_posted = true;
        quit_posted.notify_all();
    }

    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> shut_juce_down{true};
    std::atomic<bool> finished{false};
    std::atomic<bool> loop_started{false};
    std::atomic<bool> quit_posted{false};
};

Controller& controller()
{
    static Controller instance;
    return instance;
}
}  // namespace

void retain_entry()
{
    auto& shared = controller();
    shared.retain(shared.entry_references);
}

void release_entry()
{
    auto& shared = controller();
    shared.release(shared.entry_references);
}

void retain_instance()
{
    auto& shared = controller();
    shared.retain(shared.instance_references);
}

void release_instance()
{
    auto& shared = controller();
    shared.release(shared.instance_references);
}
}  // namespace velkora::clap_wrapper::message_thread
