/*
 * Teaches parameters their MIDI controllers and hands later controller values to the parameter
 * that holds the number. The editor stores a target in atomics, and the next controller message
 * finds it there, assigns its number and goes back to waiting, so several targets can be taught in
 * a row. Learning itself never touches the highlight: it raises a flag, which refresh_highlights
 * acts on later. The list of assigned controls is separate from the learn state and serves link
 * lookups and the clearing feedback.
 */
#include "MidiLearnRouter.h"

#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"

#include <algorithm>

namespace velkora
{
namespace
{
// The editor highlights one component per target choice; a few spare slots
// keep clearing and refilling free of allocations.
constexpr std::size_t HIGHLIGHT_CAPACITY = 4;
}  // namespace

MidiLearnRouter::MidiLearnRouter(VelkoraSynthData& data, MidiFeedbackSink& owner)
    : synth_data(data)
    , processor(owner)
{
    highlighted_components.reserve(HIGHLIGHT_CAPACITY);
    // Learning appends on the audio thread, and a control is listed at most once.
    assigned_controls.reserve(synth_data.get_saveable_parameters().size());
}

MidiLearnRouter::~MidiLearnRouter() = default;

void MidiLearnRouter::set_highlight(LearnHighlight* highlight)
{
    look_and_feel.store(highlight);
}

void MidiLearnRouter::forget_targets()
{
    // The target goes first: handle_controller tests it alone, so once it is null a new message no
    // longer learns, whatever second_target still holds.
    target.store(nullptr);
    second_target.store(nullptr);
    waiting_for_target.store(false);
}

void MidiLearnRouter::clear_learn()
{
    forget_targets();
    clear_highlights();
}

void MidiLearnRouter::clear_highlights()
{
    // This call does what a pending request asks for, so the request is withdrawn even when
    // nothing is highlighted.
    highlight_clear_pending.store(false);
    if (highlighted_components.empty())
        return;
    // A component deleted since it was marked reads as null and is skipped. The list is emptied
    // below even when no highlight object is set.
    if (LearnHighlight* mark = look_and_feel.load())
        for (const auto& component : highlighted_components)
            if (component != nullptr)
                mark->clear_highlighted_component(component.getComponent());
    highlighted_components.clear();
}

// The exchange reads and resets the request in one step, so one raised by the audio thread just
// afterwards survives until the next tick.
void MidiLearnRouter::refresh_highlights()
{
    // A target chosen since the controller was learned keeps its highlight.
    if (highlight_clear_pending.exchange(false) && target.load() == nullptr)
        clear_highlights();
}

void MidiLearnRouter::forget_highlights()
{
    clear_highlights();
}

void MidiLearnRouter::highlight(juce::Component* component)
{
    if (component == nullptr)
        return;
    highlighted_components.push_back(component);
    if (LearnHighlight* mark = look_and_feel.load())
        mark->set_highlighted_component(component);
}

void MidiLearnRouter::toggle_learn()
{
    // Read before clear_learn, which resets both states it is derived from. From idle a toggle
    // starts waiting; while waiting or with a target chosen it ends learning.
    const bool was_active = is_learning();
    clear_learn();
    if (!was_active)
        waiting_for_target.store(true);
}

// Replaces an earlier choice together with its second target. Waiting ends here, but is_learning
// stays true because a target is now held.
void MidiLearnRouter::choose_target(Parameter& parameter, juce::Component* component)
{
    clear_learn();
    target.store(&parameter);
    highlight(component);
}

void MidiLearnRouter::choose_targets(Parameter& parameter, Parameter& second, juce::Component* component)
{
    clear_learn();
    // The second first: the audio thread reads the target, then the second.
    second_target.store(&second);
    target.store(&parameter);
    highlight(component);
}

// The result is that of the first parameter's assignment alone. The second gets the same number
// with the first as its link, by which unassign_others_of recognises and spares it.
bool MidiLearnRouter::learn_controller(int number)
{
    // Read once into a local, since the message thread can clear or replace the target while the
    // assignment runs.
    Parameter* const first = target.load();
    if (first == nullptr)
        return false;
    Parameter* const second = second_target.load();
    const bool assigned = first->get_midi_control().assign(number, nullptr, &processor);
    if (second != nullptr)
        second->get_midi_control().assign(number, first, &processor);
    forget_targets();
    // Usually the audio thread: the highlight is the message thread's, and the
    // editor's next refresh clears it.
    highlight_clear_pending.store(true);
    // forget_targets has just ended the waiting; switching it on again keeps learn mode open for
    // the next target.
    waiting_for_target.store(true);
    return assigned;
}

bool MidiLearnRouter::assign_controller(Parameter& parameter, int number)
{
    // Assigning comes first, so that a refused number leaves the other parameters' assignments as
    // they were.
    if (!parameter.get_midi_control().assign(number, nullptr, &processor))
        return false;
    unassign_others_of(parameter, number);
    return true;
}

void MidiLearnRouter::handle_controller(int channel, int number, int value)
{
    // Controller 7 on channel 2 becomes 7 + 128 = 135; on channel 1, or any other channel, it
    // stays 7.
    const int effective = channel == SECOND_CHANNEL ? number + MIDIControl::SECOND_CHANNEL_OFFSET : number;

    // The pointer is kept because learn_controller clears the target. The message is used up by
    // learning, even when the assignment fails, and its value is not passed to any control.
    if (Parameter* const learned = target.load())
    {
        if (learn_controller(effective))
            unassign_others_of(*learned, effective);
        return;
    }

    // Fetched once per message; the search then ends at the first control that reports the message
    // as handled.
    const float pickup_window = synth_data.midi_pickup_offset.get_value();
    for (Parameter* parameter : synth_data.get_saveable_parameters())
        if (parameter->get_midi_control().process_controller(effective, value, pickup_window))
            return;
}

void MidiLearnRouter::unassign_others_of(const Parameter& learned, int number)
{
    // One controller drives one parameter, plus the back knob learned with it.
    const juce::String& learned_id = learned.get_info().name;
    for (Parameter* parameter : synth_data.get_saveable_parameters())
    {
        // Say A has just learned 20 with B as its back knob, and C held 20 before: A is skipped as
        // the learned one, B because its link names A, and C loses its assignment.
        MIDIControl& control = parameter->get_midi_control();
        if (parameter != &learned && control.get_controller_number() == number
            && control.get_linked_parameter() != learned_id)
            control.unassign();
    }
}

void MidiLearnRouter::add_assigned(MIDIControl& control)
{
    if (std::find(assigned_controls.begin(), assigned_controls.end(), &control) == assigned_controls.end())
        assigned_controls.push_back(&control);
}

void MidiLearnRouter::remove_assigned(MIDIControl& control)
{
    // The remaining controls keep their order, which first_linked_to depends on; a control that is
    // not listed changes nothing.
    assigned_controls.erase(std::remove(assigned_controls.begin(), assigned_controls.end(), &control),
                            assigned_controls.end());
}

MIDIControl* MidiLearnRouter::first_linked_to(const juce::String& linked_parameter) const
{
    for (MIDIControl* control : assigned_controls)
        if (control->get_linked_parameter() == linked_parameter)
            return control;
    return nullptr;
}

void MidiLearnRouter::send_clearing_feedback()
{
    for (MIDIControl* control : assigned_controls)
        control->send_clearing_feedback();
}
}  // namespace velkora
