#pragma once

#include "parameters/MIDIControl.h"
#include "voice/MidiControllerHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace velkora
{
class Parameter;
class VelkoraSynthData;

// How the editor marks the learn target; the look and feel implements it.
// Called on the message thread; they repaint the component.
class LearnHighlight
{
public:
    virtual ~LearnHighlight() = default;

    virtual void set_highlighted_component(juce::Component* component) = 0;
    virtual void clear_highlighted_component(juce::Component* component) = 0;
};

// MIDI learn for one processor: the learn state, the controls that hold an
// assignment and the highlighted target. The editor chooses targets on the
// message thread, which alone touches the highlight; controller messages
// arrive on the audio thread, which only marks the highlight for clearing.
class MidiLearnRouter : public MidiControllerHandler, public AssignedControlList
{
public:
    // Controller n on MIDI channel 2 is learned as number n + 128.
    static constexpr int SECOND_CHANNEL = 2;

    MidiLearnRouter(VelkoraSynthData& synth_data, MidiFeedbackSink& processor);
    ~MidiLearnRouter() override;

    MidiLearnRouter(const MidiLearnRouter&) = delete;
    MidiLearnRouter& operator=(const MidiLearnRouter&) = delete;

    // Null until an editor provides one.
    void set_highlight(LearnHighlight* highlight);

    void clear_learn();
    void toggle_learn();
    void choose_target(Parameter& parameter, juce::Component* component);
    // second is learned together with parameter: the back knob of its dual slider.
    void choose_targets(Parameter& parameter, Parameter& second, juce::Component* component);
    Parameter* learn_target() const { return target.load(); }
    Parameter* second_learn_target() const { return second_target.load(); }
    bool is_waiting_for_target() const { return waiting_for_target.load(); }
    // Waiting for a target or holding one: the editor's clicks choose instead of edit.
    bool is_learning() const { return is_waiting_for_target() || learn_target() != nullptr; }
    // Assigns the number to the target(s); false without a target. Any thread.
    bool learn_controller(int number);
    // The editor's controller box: the number to this parameter alone, as a
    // learned controller would be, taking it from any other. Any thread.
    bool assign_controller(Parameter& parameter, int number);
    // Message thread, on the editor's tick: clears a highlight whose controller was learned.
    void refresh_highlights();
    // Message thread, when the editor closes: no highlighted component survives it.
    void forget_highlights();

    void handle_controller(int channel, int number, int value) override;

    void add_assigned(MIDIControl& control) override;
    void remove_assigned(MIDIControl& control) override;
    MIDIControl* first_linked_to(const juce::String& linked_parameter) const override;
    const std::vector<MIDIControl*>& get_assigned_controls() const { return assigned_controls; }

    // Tells every controller that its assignment is released.
    void send_clearing_feedback();

private:
    void forget_targets();
    void clear_highlights();
    void highlight(juce::Component* component);
    void unassign_others_of(const Parameter& learned, int number);

    VelkoraSynthData& synth_data;
    MidiFeedbackSink& processor;
    std::atomic<LearnHighlight*> look_and_feel{nullptr};
    std::atomic<bool> waiting_for_target{false};
    std::atomic<Parameter*> target{nullptr};
    std::atomic<Parameter*> second_target{nullptr};
    std::atomic<bool> highlight_clear_pending{false};
    // Weak: a highlighted control may go (a window closes) before learning ends.
    std::vector<juce::Component::SafePointer<juce::Component>> highlighted_components;
    std::vector<MIDIControl*> assigned_controls;
};
}  // namespace velkora
