#pragma once

#include "parameters/RuntimeNotifyer.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce
{
class AudioProcessorEditor;
}

namespace velkora
{
class VelkoraSynthData;

// The outlet for MIDI the synthesiser emits itself (controller feedback):
// messages are queued with a time stamp from any thread and handed to the host
// at the end of the next block. Its collector follows the runtime sample rate.
class qf_AudioDeviceManager : public RuntimeListener
{
public:
    explicit qf_AudioDeviceManager(RuntimeNotifyer* notifyer);

    virtual juce::AudioProcessorEditor* get_active_editor() const = 0;
    virtual VelkoraSynthData* get_synth_data() const = 0;

    // Queues a message for the plug-in's MIDI output; safe from any thread.
    void send_feedback_message(const juce::MidiMessage& message);

protected:
    juce::MidiMessageCollector collector;
};
}  // namespace velkora
