/*
 * Queues MIDI the synthesiser emits, stamped with the current time in seconds, the clock by which
 * the collector places messages within a block.
 */
#include "qf_AudioDeviceManager.h"

namespace velkora
{
qf_AudioDeviceManager::qf_AudioDeviceManager(RuntimeNotifyer* notifyer)
    : RuntimeListener(notifyer)
{
    collector.reset(get_sample_rate());
}

void qf_AudioDeviceManager::send_feedback_message(const juce::MidiMessage& message)
{
    juce::MidiMessage stamped(message);
    stamped.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    collector.addMessageToQueue(stamped);
}
}  // namespace velkora
