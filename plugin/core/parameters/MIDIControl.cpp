/*
 * Turns controller messages into parameter changes and reports the parameter's state back to the
 * controller. process_controller matches the number, converts the value to a 0 to 1 position, and
 * lets the side of the dual slider in front and the link decide whether a value or a modulation
 * amount is written. The assign methods and unassign change sink, number, link and the router's
 * list together. Feedback reads that same state and ends in send, which drops the message when
 * there is no sink or number.
 */
#include "parameters/MIDIControl.h"

#include "parameters/Parameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace velkora
{
namespace
{
constexpr int FEEDBACK_CHANNEL = 1;
constexpr int CENTRE_VALUE = 63;
// Controllers send 62 for "just below the centre"; this lands it there.
constexpr int BELOW_CENTRE_VALUE = 62;
// 62 becomes about 0.4934 instead of 62 / 127 = 0.4882, and to_step still reports it as 62.
constexpr float BELOW_CENTRE_SCALE = 0.007957982f;
constexpr float CENTRE_POSITION = 0.5f;
// A value a controller set must report back as the same step, although the
// round trip through the parameter's range loses a few bits.
constexpr float STEP_TOLERANCE = 0.001f;

float normalised_value(const Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    const float range = info.max_value - info.min_value;
    return range > 0.0f ? (parameter.get_value() - info.min_value) / range : 0.0f;
}

int to_step(float position)
{
    // The floor sends the centre back unchanged: 0.5 * 127 = 63.5 gives 63. NaN must be caught
    // before the cast to int, which is undefined for it.
    const float step = std::floor(position * static_cast<float>(MIDIControl::MAX_VALUE) + STEP_TOLERANCE);
    if (std::isnan(step))
        return 0;
    return static_cast<int>(std::clamp(step, 0.0f, static_cast<float>(MIDIControl::MAX_VALUE)));
}

bool is_switch(const Parameter& parameter)
{
    return parameter.get_info().type == BOOL_PARAM;
}
}  // namespace

MIDIControl::MIDIControl(Parameter& owner)
    : parameter(owner)
{
    // Joins the listener list now, but the callbacks do nothing until an assignment sets
    // registered.
    owner.add_listener(this);
}

MIDIControl::~MIDIControl() = default;

int MIDIControl::value_feedback(const Parameter& of)
{
    // Inversion swaps the two lights: an inverted switch that is on reports 0, and one that is off
    // reports 127.
    if (is_switch(of))
        return of.get_value_as_bool() != of.get_info().is_inverted ? MAX_VALUE : 0;
    return to_step(normalised_value(of));
}

int MIDIControl::modulation_feedback(const Parameter& of)
{
    // Maps -1 to 1 onto the knob: -1 gives 0, no offset gives 63, and 1 gives 127.
    return to_step((of.get_modulation_amount() + 1.0f) * 0.5f);
}

float MIDIControl::controller_position(int value)
{
    value = std::clamp(value, 0, MAX_VALUE);
    if (value == CENTRE_VALUE)
        return CENTRE_POSITION;
    if (value == BELOW_CENTRE_VALUE)
        return static_cast<float>(value) * BELOW_CENTRE_SCALE;
    return static_cast<float>(value) / static_cast<float>(MAX_VALUE);
}

bool MIDIControl::assign(int number, Parameter* first, MidiFeedbackSink* new_sink)
{
    // Must come before the exchange, so that the 0 goes to the old controller through the old
    // sink.
    send_clearing_feedback();
    MidiFeedbackSink* const old_sink = sink.exchange(new_sink);
    if (old_sink != nullptr && old_sink != new_sink)
        old_sink->get_assigned_controls().remove_assigned(*this);
    controller_number.store(number, std::memory_order_relaxed);
    // Shares the name's buffer: replacing it later on the audio thread frees nothing.
    linked_parameter = first != nullptr ? first->get_info().name : juce::String();
    if (new_sink != nullptr)
        new_sink->get_assigned_controls().add_assigned(*this);
    send_current_feedback();
    register_listener();
    return true;
}

void MIDIControl::assign_from_file(int number, const juce::String& linked, MidiFeedbackSink* new_sink)
{
    send_clearing_feedback();
    MidiFeedbackSink* const old_sink = sink.exchange(new_sink);
    controller_number.store(number, std::memory_order_relaxed);
    linked_parameter = linked;
    // Without a number or a sink there is nothing to follow, so the code below stops listening and
    // leaves both lists.
    if (number != UNASSIGNED && new_sink != nullptr)
    {
        if (old_sink != nullptr && old_sink != new_sink)
            old_sink->get_assigned_controls().remove_assigned(*this);
        new_sink->get_assigned_controls().add_assigned(*this);
        send_current_feedback();
        register_listener();
        return;
    }
    unregister_listener();
    for (MidiFeedbackSink* holder : {old_sink, new_sink})
        if (holder != nullptr)
            holder->get_assigned_controls().remove_assigned(*this);
}

void MIDIControl::unassign()
{
    if (MidiFeedbackSink* holder = get_sink())
        holder->get_assigned_controls().remove_assigned(*this);
    unregister_listener();
    // Needs the sink and number that the next lines reset; after them, send would drop the
    // message.
    send_clearing_feedback();
    sink.store(nullptr);
    controller_number.store(UNASSIGNED, std::memory_order_relaxed);
    linked_parameter = juce::String();
}

bool MIDIControl::process_controller(int number, int value, float pickup_window)
{
    // An unassigned control also holds -1, so the first test keeps an incoming -1 from matching
    // it.
    if (number == UNASSIGNED || number != get_controller_number())
        return false;

    if (number >= SECOND_CHANNEL_OFFSET)
    {
        // Second-channel numbers work only for switches, and the controller value is not read:
        // each accepted message flips the state.
        if (!is_switch(parameter))
            return false;
        parameter.toggle();
        return finish_change();
    }

    const float position = controller_position(value);
    if (is_switch(parameter))
    {
        // The centre value 63 lands exactly on 0.5 and switches off; 64 is the first value that
        // switches on.
        parameter.toggle(position > CENTRE_POSITION);
        return finish_change();
    }

    const bool front = is_back_in_front();
    if (front && is_linked())
    {
        // Controls that share a link move one common target, the parameter of the first in the
        // router's list, or this one's own if none is found.
        MIDIControl* lead = this;
        if (MidiFeedbackSink* holder = get_sink())
            if (MIDIControl* found = holder->get_assigned_controls().first_linked_to(linked_parameter))
                lead = found;
        return take_position(lead->parameter, position, pickup_window) && finish_change();
    }
    if (front)
    {
        if (!parameter.has_modulation())
            return false;
        // 0 gives -1, 63 gives 0 and 127 gives 1. The pickup window is compared in these units,
        // with both ends excluded, so a window of 0 takes nothing.
        const float amount = 2.0f * position - 1.0f;
        const float current = parameter.get_modulation_amount();
        if (!(current - pickup_window < amount && amount < current + pickup_window))
            return false;
        parameter.set_modulation_amount(amount);
        return finish_change();
    }
    if (is_linked())
        return false;
    return take_position(parameter, position, pickup_window) && finish_change();
}

bool MIDIControl::take_position(Parameter& target, float position, float pickup_window)
{
    // Soft takeover: the knob must come near the value before it moves it.
    const float current = normalised_value(target);
    // With a value at half its range and a window of 0.1, controller values 51 to 76 are taken.
    // Written as a negation so that a NaN is refused.
    if (!(current - pickup_window <= position && position <= current + pickup_window))
        return false;
    const ParameterInfo& info = target.get_info();
    target.set_value(info.min_value + (info.max_value - info.min_value) * position);
    return true;
}

bool MIDIControl::finish_change()
{
    send_value_feedback();
    return true;
}

void MIDIControl::set_back_in_front(bool state)
{
    back_in_front.store(state, std::memory_order_relaxed);
    send_current_feedback();
}

void MIDIControl::send(int value)
{
    MidiFeedbackSink* const target = get_sink();
    const int number = get_controller_number();
    if (target == nullptr || number == UNASSIGNED)
        return;
    // The offset comes off again: number 148 is sent as controller 20.
    target->send_feedback_message(
        juce::MidiMessage::controllerEvent(FEEDBACK_CHANNEL, number % SECOND_CHANNEL_OFFSET, value));
}

void MIDIControl::send_value_feedback()
{
    send(value_feedback(parameter));
}

void MIDIControl::send_modulation_feedback()
{
    send(modulation_feedback(parameter));
}

void MIDIControl::send_clearing_feedback()
{
    send(0);
}

void MIDIControl::send_current_feedback()
{
    // A linked control reports its value only while the back is in front. An unlinked one reports
    // its value for the front side, and for the back its modulation amount, if it has one.
    const bool front = is_back_in_front();
    if (is_linked())
    {
        if (front)
            send_value_feedback();
    }
    else if (!front)
    {
        send_value_feedback();
    }
    else if (parameter.has_modulation())
    {
        send_modulation_feedback();
    }
}

void MIDIControl::on_value_changed(Parameter* changed)
{
    // The value is shown only when both flags agree, the same cases in which send_current_feedback
    // sends it.
    if (!is_registered() || changed != &parameter || is_back_in_front() != is_linked())
        return;
    send_value_feedback();
    // Twice on purpose for switches, so their lights follow even if one message is lost.
    if (is_switch(parameter))
        send_value_feedback();
}

void MIDIControl::on_modulation_changed(Parameter* changed)
{
    if (is_registered() && changed == &parameter && is_back_in_front())
        send_modulation_feedback();
}
}  // namespace velkora
