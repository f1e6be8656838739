#pragma once

// A master synth data with a MIDI learn router, and a processor stand-in that
// records the controller feedback.

#include "MidiLearnRouter.h"
#include "data/VelkoraSynthData.h"
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"
#include "parameters/RuntimeNotifyer.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <vector>

namespace velkora::test
{
struct Feedback
{
    int controller;
    int value;

    bool operator==(const Feedback&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Feedback& feedback)
{
    return out << "cc " << feedback.controller << " = " << feedback.value;
}

// Channel 1 controller messages only; anything else is recorded as {-1, -1}.
inline Feedback to_feedback(const juce::MidiMessage& message)
{
    if (!message.isController() || message.getChannel() != 1)
        return {-1, -1};
    return {message.getControllerNumber(), message.getControllerValue()};
}

class RecordingSink : public MidiFeedbackSink
{
public:
    // Room enough that recording never allocates inside a counted scope.
    RecordingSink() { sent.reserve(1 << 14); }

    void send_feedback_message(const juce::MidiMessage& message) override { sent.push_back(to_feedback(message)); }
    AssignedControlList& get_assigned_controls() override { return *router; }

    MidiLearnRouter* router = nullptr;
    std::vector<Feedback> sent;
};

class MidiLearnFixture : public testing::Test
{
protected:
    MidiLearnFixture() { sink.router = &router; }

    // Chooses the target, then moves controller number on channel.
    void learn(Parameter& parameter, int channel, int number)
    {
        router.choose_target(parameter, nullptr);
        router.handle_controller(channel, number, 0);
    }

    // Every control of the stored parameters back to unassigned.
    void unassign_all()
    {
        for (Parameter* parameter : data.get_saveable_parameters())
            parameter->get_midi_control().unassign();
        sink.sent.clear();
    }

    RuntimeNotifyer notifyer;
    RecordingSink sink;
    VelkoraSynthData data{MASTER_DATA_ID, {.runtime_notifyer = &notifyer}};
    MidiLearnRouter router{data, sink};

    Parameter& cutoff = data.get_flt(0).cutoff;
    Parameter& resonance = data.get_flt(0).resonance;
    Parameter& modulate_cutoff = data.get_flt(0).modulate_cutoff;
    Parameter& volume = data.volume;
    Parameter& glide = data.glide;
};
}  // namespace velkora::test
