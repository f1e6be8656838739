/*
 * Exercises the link between a Parameter and its MIDIControl in both directions: controller moves
 * that set the parameter, and parameter changes that are sent back as controller feedback. A fake
 * serves as both the feedback sink and the list of assigned controls, so one object shows what was
 * sent and who is registered. Tests usually assign a control, empty the recorded messages with
 * take(), act, and then compare the exact sequence that follows. The order and number of messages
 * are therefore part of what is checked, not just the final value.
 */
#include "parameters/MIDIControl.h"
#include "parameters/Parameter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace velkora
{
namespace
{
// One recorded controller message. The defaulted comparison lets whole vectors of messages be
// compared in a single expectation.
struct Feedback
{
    int controller;
    int value;

    bool operator==(const Feedback&) const = default;
};

// GoogleTest picks this operator up when an expectation fails and prints readable controller and
// value pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Feedback& feedback)
{
    return out << "cc " << feedback.controller << " = " << feedback.value;
}

// Stands in for the processor and the router: records the feedback and keeps the list.
class FakeProcessor : public MidiFeedbackSink, public AssignedControlList
{
public:
    void send_feedback_message(const juce::MidiMessage& message) override
    {
        // These two checks run for each message in every test that uses the fake, so feedback must
        // leave on channel 1 even when the control is assigned to a number on the second channel.
        EXPECT_TRUE(message.isController());
        EXPECT_EQ(message.getChannel(), 1);
        sent.push_back({message.getControllerNumber(), message.getControllerValue()});
    }
    // Returning itself lets a control that only received the sink reach the list as well, which is
    // why assign() takes a single processor pointer.
    AssignedControlList& get_assigned_controls() override { return *this; }

    void add_assigned(MIDIControl& control) override
    {
        // A control that is assigned again must not appear twice; the reassignment test relies on
        // the size staying 1.
        if (std::find(assigned.begin(), assigned.end(), &control) == assigned.end())
            assigned.push_back(&control);
    }
    void remove_assigned(MIDIControl& control) override
    {
        // Removing a control that is not in the list leaves the vector as it was.
        assigned.erase(std::remove(assigned.begin(), assigned.end(), &control), assigned.end());
    }
    // The earliest assigned control wins when several share a link, and the result is null when
    // none matches.
    MIDIControl* first_linked_to(const juce::String& id) const override
    {
        for (MIDIControl* control : assigned)
            if (control->get_linked_parameter() == id)
                return control;
        return nullptr;
    }

    std::vector<Feedback> take()
    {
        // Copies and then clears, so each call returns only the messages sent since the previous
        // call.
        auto result = sent;
        sent.clear();
        return result;
    }

    std::vector<Feedback> sent;
    std::vector<MIDIControl*> assigned;
};

class MIDIControlTest : public testing::Test
{
protected:
    FakeProcessor processor;
    // The last argument gives cutoff a modulation amount of 0. pan is built without one, and the
    // back knob tests depend on that difference.
    Parameter cutoff{0.0f, 1.0f, 0.8f, 1000, "FLT_0_cutoff", "cutoff", 0.0f};
    Parameter pan{-1.0f, 1.0f, 0.0f, 2000, "FLT_0_pan", "pan"};
    BoolParameter hold{false, "FLT_0_hold", "hold"};
};

TEST(MIDIControlValues, FeedbackScalesValuesSwitchesAndModulationToSevenBits)
{
    Parameter speed(20.0f, 1000.0f, 20.0f, 9800, "SD_2_speed", "speed", 0.0f);
    struct Case
    {
        float value;
        int expected;
    };
    // Scaling truncates instead of rounding: 510 is halfway between 20 and 1000, so 0.5 * 127 =
    // 63.5 reports 63, and 27.8 gives 1.01, which reports 1.
    for (const auto& [value, expected] : {Case{20.0f, 0}, Case{1000.0f, 127}, Case{510.0f, 63}, Case{27.8f, 1}})
    {
        speed.set_value_silently(value);
        EXPECT_EQ(MIDIControl::value_feedback(speed), expected) << value;
    }
    // The amount range of -1 to 1 is first mapped to 0 to 1, so 0.5 becomes 0.75 * 127 = 95.25 and
    // reports 95.
    for (const auto& [amount, expected] : {Case{-1.0f, 0}, Case{0.0f, 63}, Case{1.0f, 127}, Case{0.5f, 95}})
    {
        speed.set_modulation_amount_silently(amount);
        EXPECT_EQ(MIDIControl::modulation_feedback(speed), expected) << amount;
    }

    BoolParameter toggle(true, "T_0_on", "on");
    EXPECT_EQ(MIDIControl::value_feedback(toggle), 127);
    // Inversion affects only what is reported. The stored state stays on here, yet the feedback
    // drops to 0.
    toggle.get_info().is_inverted = true;
    EXPECT_EQ(MIDIControl::value_feedback(toggle), 0);
    toggle.set_value(0.0f);
    EXPECT_EQ(MIDIControl::value_feedback(toggle), 127);
}

TEST(MIDIControlValues, SixtyThreeIsTheExactMiddleAndEveryValueReportsBackAsItself)
{
    EXPECT_EQ(MIDIControl::controller_position(63), 0.5f);
    // Below the middle the position is not simply value / 127: 62 lies above 62 / 127, which is
    // about 0.488, while 64 is the plain quotient.
    EXPECT_FLOAT_EQ(MIDIControl::controller_position(62), 0.49339488f);
    EXPECT_FLOAT_EQ(MIDIControl::controller_position(64), 64.0f / 127.0f);
    EXPECT_EQ(MIDIControl::controller_position(0), 0.0f);
    EXPECT_EQ(MIDIControl::controller_position(127), 1.0f);

    // A motor fader must not be pushed one step away from where it was set.
    FakeProcessor processor;
    Parameter speed(20.0f, 1000.0f, 20.0f, 9800, "SD_2_speed", "speed");
    speed.get_midi_control().assign(7, nullptr, &processor);
    for (int value = 0; value <= 127; ++value)
    {
        // A window of 1 lets each step through, so the loop tests the round trip from controller
        // to value and back without soft takeover getting in the way.
        EXPECT_TRUE(speed.get_midi_control().process_controller(7, value, 1.0f));
        EXPECT_EQ(processor.sent.back(), (Feedback{7, value}));
    }
}

TEST_F(MIDIControlTest, AssigningClearsTheOldControllerAndFeedbackFollowsTheParameterUntilUnassigned)
{
    MIDIControl& control = cutoff.get_midi_control();
    EXPECT_FALSE(control.is_assigned());
    // Without an assignment the change is stored but sent nowhere. The new value shows up only in
    // the message that assign() sends below.
    cutoff.set_value(0.5f);
    EXPECT_TRUE(processor.take().empty());

    EXPECT_TRUE(control.assign(20, nullptr, &processor));
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 63}}));
    EXPECT_EQ(processor.assigned, (std::vector<MIDIControl*>{&control}));

    // The old controller is zeroed before the new one gets the current value, and the channel
    // offset is stripped from the number that is sent.
    control.assign(21 + MIDIControl::SECOND_CHANNEL_OFFSET, nullptr, &processor);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 0}, {21, 63}}));
    EXPECT_EQ(processor.assigned.size(), 1u);

    // Only the value is reported while it is in front, so the modulation change adds no second
    // message.
    cutoff.set_value(1.0f);
    cutoff.set_modulation_amount(0.5f);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{21, 127}}));

    // The final 0 has to go out before the sink is dropped; afterwards the control has no way to
    // reach the device.
    control.unassign();
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{21, 0}}));
    EXPECT_TRUE(processor.assigned.empty());
    EXPECT_EQ(control.get_controller_number(), MIDIControl::UNASSIGNED);
    EXPECT_EQ(control.get_sink(), nullptr);
    cutoff.set_value(0.0f);
    EXPECT_TRUE(processor.take().empty());
}

TEST_F(MIDIControlTest, AFileAssignmentWithoutNumberOrProcessorDropsTheControl)
{
    MIDIControl& control = cutoff.get_midi_control();
    // The value 0.8 gives 101.6, which truncates to 101.
    control.assign_from_file(30, "", &processor);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{30, 101}}));
    EXPECT_EQ(processor.assigned.size(), 1u);

    // A valid number without a processor still counts as dropping the control: the old controller
    // 30 is zeroed through the old sink and nothing is sent for 31.
    control.assign_from_file(31, "", nullptr);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{30, 0}}));
    EXPECT_TRUE(processor.assigned.empty());
    cutoff.set_value(0.1f);
    EXPECT_TRUE(processor.take().empty());
}

TEST_F(MIDIControlTest, SoftTakeoverWaitsUntilTheKnobPassesTheValue)
{
    MIDIControl& control = cutoff.get_midi_control();
    control.assign(20, nullptr, &processor);
    processor.take();

    // At 0.8 with a window of 0.1, a knob at 0.2 moving up is ignored until 0.7.
    int first_taken = -1;
    // Sweeps upward from about 0.2 and stops at the first accepted step. 88 / 127 = 0.693 is still
    // 0.107 away from 0.8, while 89 / 127 = 0.701 is 0.099 away and falls inside the window.
    for (int value = 25; value <= 127 && first_taken < 0; ++value)
        if (control.process_controller(20, value, 0.1f))
            first_taken = value;
    EXPECT_EQ(first_taken, 89);
    EXPECT_FLOAT_EQ(cutoff.get_value(), 89.0f / 127.0f);
    // The taken change reports once as a change and once as the answer to the knob.
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 89}, {20, 89}}));

    // Taken over, it follows the knob step by step.
    EXPECT_TRUE(control.process_controller(20, 80, 0.1f));
    // The distance is now measured from the 0.701 just taken, so 0.630 is within 0.1 even though
    // it is far from the original 0.8.
    EXPECT_FLOAT_EQ(cutoff.get_value(), 80.0f / 127.0f);
    // Another controller number is not this control's.
    EXPECT_FALSE(control.process_controller(21, 80, 1.0f));

    // A window of 1 takes over wherever the knob is.
    EXPECT_TRUE(control.process_controller(20, 0, 1.0f));
    EXPECT_EQ(cutoff.get_value(), 0.0f);
}

TEST_F(MIDIControlTest, SwitchesTurnOnAboveTheMiddleAndToggleFromChannelTwo)
{
    MIDIControl& control = hold.get_midi_control();
    control.assign(40, nullptr, &processor);
    processor.take();

    // Accepted with a window of 0, so soft takeover does not hold back switches.
    EXPECT_TRUE(control.process_controller(40, 64, 0.0f));
    EXPECT_TRUE(hold.get_value_as_bool());
    // Twice from the change, once as the answer to the knob.
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{40, 127}, {40, 127}, {40, 127}}));
    // 63 maps to exactly 0.5, which counts as off; a switch needs a position above the middle to
    // turn on.
    EXPECT_TRUE(control.process_controller(40, 63, 0.0f));
    EXPECT_FALSE(hold.get_value_as_bool());

    // Inverted switches report on as 0.
    hold.get_info().is_inverted = true;
    // Discards the messages of the previous move, which were produced by turning the switch off.
    processor.take();
    control.process_controller(40, 127, 0.0f);
    EXPECT_EQ(processor.take().back(), (Feedback{40, 0}));

    constexpr int channel_two = MIDIControl::SECOND_CHANNEL_OFFSET + 40;
    control.assign(channel_two, nullptr, &processor);
    // On the second channel each message flips the switch whatever its value, including 0, so a
    // button that sends 0 on release flips it again.
    for (int value : {0, 127, 5})
    {
        const bool before = hold.get_value_as_bool();
        EXPECT_TRUE(control.process_controller(channel_two, value, 0.0f));
        EXPECT_NE(hold.get_value_as_bool(), before) << value;
    }
    // After the reassignment the plain number 40 no longer matches, even with the widest window.
    EXPECT_FALSE(control.process_controller(40, 127, 1.0f));

    // On channel 2 only switches play.
    cutoff.get_midi_control().assign(channel_two, nullptr, &processor);
    EXPECT_FALSE(cutoff.get_midi_control().process_controller(channel_two, 127, 1.0f));
    EXPECT_FLOAT_EQ(cutoff.get_value(), 0.8f);
}

TEST_F(MIDIControlTest, WithTheBackKnobInFrontAnUnlinkedControlPlaysTheModulationAmount)
{
    MIDIControl& control = cutoff.get_midi_control();
    control.assign(20, nullptr, &processor);
    // The 101 comes from assign() reporting the value 0.8. Bringing the back in front then reports
    // the modulation amount 0 as 63.
    control.set_back_in_front(true);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 101}, {20, 63}}));

    // A strict window: an amount exactly at the edge is not taken.
    EXPECT_FALSE(control.process_controller(20, 127, 1.0f));
    // Distance is measured in amounts from -1 to 1. 127 means an amount of 1.0, exactly 1.0 away
    // from 0, and is refused; 95 means about 0.496 and fits within 0.6.
    EXPECT_TRUE(control.process_controller(20, 95, 0.6f));
    EXPECT_FLOAT_EQ(cutoff.get_modulation_amount(), 2.0f * 95.0f / 127.0f - 1.0f);
    EXPECT_FLOAT_EQ(cutoff.get_value(), 0.8f);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 95}, {20, 101}}));

    // Value changes are not reported while the modulation is in front.
    cutoff.set_value(0.1f);
    EXPECT_TRUE(processor.take().empty());

    // Without a modulation amount there is nothing behind.
    pan.get_midi_control().assign(21, nullptr, &processor);
    pan.get_midi_control().set_back_in_front(true);
    processor.take();
    // Refused even with a window of 1, and no answer is sent to the knob either.
    EXPECT_FALSE(pan.get_midi_control().process_controller(21, 64, 1.0f));
    EXPECT_TRUE(processor.take().empty());
}

TEST_F(MIDIControlTest, ALinkedControlPlaysTheBackParameterOnlyWhileItIsInFront)
{
    // pan is the back knob of the cutoff's dual slider, learned together with it.
    MIDIControl& back = pan.get_midi_control();
    // Linking stores the id of the front parameter. Nothing is sent on assignment because pan sits
    // behind the cutoff at this point.
    back.assign(20, &cutoff, &processor);
    EXPECT_EQ(back.get_linked_parameter(), "FLT_0_cutoff");
    EXPECT_TRUE(processor.take().empty());

    EXPECT_FALSE(back.process_controller(20, 127, 1.0f));
    // pan itself does change; only its feedback is held back, and it goes out once pan comes to
    // the front.
    pan.set_value(0.5f);
    EXPECT_TRUE(processor.take().empty());

    back.set_back_in_front(true);
    // 0.5 in the range -1 to 1 is position 0.75, so 95.25 truncates to 95.
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 95}}));
    // Coming to the front does not skip soft takeover: a knob at the bottom is too far from pan's
    // 0.5 for a window of 0.2.
    EXPECT_FALSE(back.process_controller(20, 0, 0.2f));
    EXPECT_TRUE(back.process_controller(20, 127, 1.0f));
    EXPECT_EQ(pan.get_value(), 1.0f);
    EXPECT_FLOAT_EQ(cutoff.get_value(), 0.8f);
    EXPECT_EQ(processor.take(), (std::vector<Feedback>{{20, 127}, {20, 127}}));
}
}  // namespace
}  // namespace velkora
