/*
 * Passes sample rate and block size changes on to registered listeners. A listener copies both
 * values when built, then registers itself, and its destructor takes it off the list.
 */
#include "parameters/RuntimeNotifyer.h"

#include <algorithm>

namespace velkora
{
RuntimeListener::RuntimeListener(RuntimeNotifyer* owner)
    : notifyer(owner)
    , sample_rate(owner != nullptr ? owner->get_sample_rate() : RuntimeNotifyer::INITIAL_SAMPLE_RATE)
    , block_size(owner != nullptr ? owner->get_block_size() : RuntimeNotifyer::INITIAL_BLOCK_SIZE)
{
    // With a null owner the listener keeps the initial rate and size and is never registered.
    if (notifyer != nullptr)
        notifyer->add_listener(this);
}

RuntimeListener::~RuntimeListener()
{
    if (notifyer != nullptr)
        notifyer->remove_listener(this);
}

void RuntimeNotifyer::set_sample_rate(double rate)
{
    if (rate == sample_rate)
        return;
    // Stored before the loop, so a listener that asks the notifyer during its callback reads the
    // new rate.
    sample_rate = rate;
    for (RuntimeListener* listener : listeners)
    {
        listener->set_sample_rate(rate);
        listener->on_runtime_changed();
    }
}

void RuntimeNotifyer::set_block_size(int size)
{
    if (size == block_size)
        return;
    block_size = size;
    // Callbacks must not add or remove listeners, which would invalidate this iteration.
    for (RuntimeListener* listener : listeners)
    {
        listener->set_block_size(size);
        listener->on_runtime_changed();
    }
}

void RuntimeNotifyer::add_listener(RuntimeListener* listener)
{
    listeners.push_back(listener);
}

void RuntimeNotifyer::remove_listener(RuntimeListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
}  // namespace velkora
