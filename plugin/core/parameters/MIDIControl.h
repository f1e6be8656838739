#pragma once

#include "parameters/ParameterListener.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace juce
{
class MidiMessage;
}

namespace velkora
{
class MIDIControl;
class Parameter;

// The controls that hold a controller assignment; the MIDI learn router keeps them.
class AssignedControlList
{
public:
    virtual ~AssignedControlList() = default;

    // Learning runs on the audio thread: adding must not allocate, and a control
    // already in the list keeps its place.
    virtual void add_assigned(MIDIControl& control) = 0;
    virtual void remove_assigned(MIDIControl& control) = 0;
    // The first assigned control learned together with the parameter of this id, or null.
    virtual MIDIControl* first_linked_to(const juce::String& linked_parameter) const = 0;
};

// The processor as seen by a control: its MIDI output and the router's list.
class MidiFeedbackSink
{
public:
    virtual ~MidiFeedbackSink() = default;

    // Queues a message for the MIDI output; safe from any thread.
    virtual void send_feedback_message(const juce::MidiMessage& message) = 0;
    virtual AssignedControlList& get_assigned_controls() = 0;
};

// A parameter's controller assignment: decides whether an incoming controller
// value is taken (soft takeover; front or back knob of a dual slider), applies
// it, and sends the parameter's state back to the controller.
//
// It follows its parameter from construction on and ignores it while not
// registered, so assigning on the audio thread never grows a listener list.
class MIDIControl : public ParameterListener
{
public:
    static constexpr int UNASSIGNED = -1;
    // controller_number = this + n for controller n on MIDI channel 2.
    static constexpr int SECOND_CHANNEL_OFFSET = 128;
    static constexpr int MAX_VALUE = 127;

    explicit MIDIControl(Parameter& owner);
    ~MIDIControl() override;

    MIDIControl(const MIDIControl&) = delete;
    MIDIControl& operator=(const MIDIControl&) = delete;

    // first is the parameter this one was learned together with (it then is
    // the back parameter of first's dual slider), or null. Answers true.
    bool assign(int number, Parameter* first, MidiFeedbackSink* sink);
    void assign_from_file(int number, const juce::String& linked, MidiFeedbackSink* sink);
    void unassign();

    // value 0 to 127; pickup_window 0 to 1. Answers whether the message was taken.
    bool process_controller(int number, int value, float pickup_window);

    void set_back_in_front(bool state);
    bool is_back_in_front() const { return back_in_front.load(std::memory_order_relaxed); }

    int get_controller_number() const { return controller_number.load(std::memory_order_relaxed); }
    bool is_assigned() const { return get_controller_number() != UNASSIGNED; }
    const juce::String& get_linked_parameter() const { return linked_parameter; }
    bool is_linked() const { return linked_parameter.isNotEmpty(); }
    Parameter& get_parameter() const { return parameter; }
    MidiFeedbackSink* get_sink() const { return sink.load(std::memory_order_relaxed); }

    // Controller values as the feedback reports them.
    static int value_feedback(const Parameter& parameter);
    static int modulation_feedback(const Parameter& parameter);
    // Where a controller value puts the knob, 0 to 1.
    static float controller_position(int value);

    void send_value_feedback();
    void send_modulation_feedback();
    void send_clearing_feedback();
    // What the controller shows for the side of the dual slider in front.
    void send_current_feedback();

    void on_value_changed(Parameter* changed) override;
    void on_modulation_changed(Parameter* changed) override;

private:
    void send(int value);
    void register_listener() { registered.store(true, std::memory_order_relaxed); }
    void unregister_listener() { registered.store(false, std::memory_order_relaxed); }
    bool is_registered() const { return registered.load(std::memory_order_relaxed); }
    bool take_position(Parameter& target, float position, float pickup_window);
    bool finish_change();

    Parameter& parameter;
    std::atomic<int> controller_number{UNASSIGNED};
    juce::String linked_parameter;
    std::atomic<bool> back_in_front{false};
    std::atomic<MidiFeedbackSink*> sink{nullptr};
    std::atomic<bool> registered{false};
};
}  // namespace velkora
