/*
 * Calls the router directly and checks assignments, parameter values and the feedback it sends. A
 * test picks a target with choose_target() or choose_targets(); the next handle_controller()
 * assigns the controller, and later calls with the same channel and number play it. Assignments
 * build up in the router and the synth data during a test, so later steps depend on earlier ones.
 * The highlight test has its own fixture and follows the component passed along with the target.
 */
#include "MidiLearnFixture.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
namespace
{
using test::Feedback;

class MidiLearnRouterTest : public test::MidiLearnFixture
{
protected:
    MIDIControl& control_of(Parameter& parameter) { return parameter.get_midi_control(); }
};

TEST_F(MidiLearnRouterTest, TheNextControllerIsLearnedWithoutPlayingItThenItPlays)
{
    router.toggle_learn();
    EXPECT_TRUE(router.is_waiting_for_target());
    router.choose_target(cutoff, nullptr);
    EXPECT_FALSE(router.is_waiting_for_target());
    EXPECT_EQ(router.learn_target(), &cutoff);

    // Played, a value of 127 would move the cutoff to 1.0, so an unchanged value shows that the
    // learned message was used up.
    const float before = cutoff.get_value();
    router.handle_controller(1, 20, 127);
    EXPECT_EQ(control_of(cutoff).get_controller_number(), 20);
    EXPECT_EQ(cutoff.get_value(), before);
    EXPECT_EQ(router.learn_target(), nullptr);
    // Learning goes on to wait for another target, so several parameters can be assigned in a row.
    EXPECT_TRUE(router.is_waiting_for_target());
    EXPECT_EQ(router.get_assigned_controls(), (std::vector<MIDIControl*>{&control_of(cutoff)}));

    router.handle_controller(1, 20, 127);
    EXPECT_EQ(cutoff.get_value(), 1.0f);
    // While no target is chosen there is nothing to assign, and the answer is false.
    EXPECT_FALSE(router.learn_controller(21));

    // Learning is active while waiting or with a target; toggling ends either.
    router.toggle_learn();
    EXPECT_FALSE(router.is_waiting_for_target());
    router.choose_target(cutoff, nullptr);
    router.toggle_learn();
    EXPECT_EQ(router.learn_target(), nullptr);
    EXPECT_FALSE(router.is_waiting_for_target());
}

TEST_F(MidiLearnRouterTest, LearningAControllerInUseMovesItButChannelTwoIsAnotherController)
{
    learn(resonance, 1, 20);
    learn(modulate_cutoff, 2, 20);
    // This takes controller 20 on channel 1 away from the resonance. The assignment from channel 2
    // has the same number but is left alone.
    learn(cutoff, 1, 20);

    EXPECT_FALSE(control_of(resonance).is_assigned());
    EXPECT_EQ(control_of(modulate_cutoff).get_controller_number(), 20 + MIDIControl::SECOND_CHANNEL_OFFSET);
    // The resonance has left the list and the cutoff was added at the end, so the order is that of
    // learning.
    EXPECT_EQ(router.get_assigned_controls(),
              (std::vector<MIDIControl*>{&control_of(modulate_cutoff), &control_of(cutoff)}));

    sink.sent.clear();
    const float resonance_before = resonance.get_value();
    router.handle_controller(1, 20, 0);
    EXPECT_EQ(cutoff.get_value(), 0.0f);
    EXPECT_EQ(resonance.get_value(), resonance_before);
    EXPECT_FALSE(modulate_cutoff.get_value_as_bool());
    // The resonance has lost its controller, so this change must send nothing: both messages below
    // come from the cutoff's move.
    resonance.set_value(0.9f);
    EXPECT_EQ(sink.sent, (std::vector<Feedback>{{20, 0}, {20, 0}}));

    // Channel 2 toggles the switch whatever the value, and leaves the cutoff alone.
    router.handle_controller(2, 20, 0);
    EXPECT_TRUE(modulate_cutoff.get_value_as_bool());
    EXPECT_EQ(cutoff.get_value(), 0.0f);
}

TEST_F(MidiLearnRouterTest, ADualSliderLearnsItsBackParameterWhichPlaysWhileInFront)
{
    router.choose_targets(volume, glide, nullptr);
    router.handle_controller(1, 30, 0);
    EXPECT_EQ(control_of(volume).get_controller_number(), 30);
    EXPECT_EQ(control_of(glide).get_controller_number(), 30);
    // The link runs one way: the glide stores the volume's name, while the volume itself is not
    // linked.
    EXPECT_EQ(control_of(glide).get_linked_parameter(), volume.get_info().name);
    EXPECT_FALSE(control_of(volume).is_linked());

    const float glide_before = glide.get_value();
    router.handle_controller(1, 30, 127);
    // With the front knob in front, only the volume follows the shared controller.
    EXPECT_EQ(volume.get_value(), 1.0f);
    EXPECT_EQ(glide.get_value(), glide_before);

    // The volume has no modulation to play, so the back knob takes the controller.
    control_of(volume).set_back_in_front(true);
    control_of(glide).set_back_in_front(true);
    router.handle_controller(1, 30, 0);
    EXPECT_EQ(glide.get_value(), 0.0f);
    EXPECT_EQ(volume.get_value(), 1.0f);

    // Relearning the front keeps its own back knob; another parameter takes both.
    learn(volume, 1, 30);
    // The glide is linked to the volume, so it does not count as another user of controller 30.
    // The cutoff below has no such link, and both lose the controller to it.
    EXPECT_TRUE(control_of(glide).is_assigned());
    learn(cutoff, 1, 30);
    EXPECT_FALSE(control_of(volume).is_assigned());
    EXPECT_FALSE(control_of(glide).is_assigned());
    EXPECT_EQ(router.get_assigned_controls(), (std::vector<MIDIControl*>{&control_of(cutoff)}));
}

TEST_F(MidiLearnRouterTest, LearningAndPlayingAllocateNothingOnTheAudioThread)
{
    long allocations = 0;
    // The rounds use channel 1 with controller 20, channel 2 with 21, then channel 1 with 20
    // again. The last one plays with the back knobs in front, so that path is counted too.
    for (int round = 0; round < 3; ++round)
    {
        const int channel = 1 + round % 2;
        const int number = 20 + round % 2;
        // All four learn the same controller in turn, so each learn after the first also has to
        // take it from the parameter before.
        for (Parameter* parameter : {&cutoff, &resonance, &modulate_cutoff, &volume})
        {
            router.choose_target(*parameter, nullptr);
            // Choosing the target stays outside the count: only handle_controller() is held to
            // zero allocations.
            allocations += test::count_allocations([&] { router.handle_controller(channel, number, 64); });
            control_of(*parameter).set_back_in_front(round == 2);
            allocations += test::count_allocations(
                [&]
                {
                    // Steps of 7 give 19 values, from 0 to 126.
                    for (int value = 0; value <= 127; value += 7)
                        router.handle_controller(channel, number, value);
                });
        }
        router.choose_targets(volume, glide, nullptr);
        allocations += test::count_allocations([&] { router.handle_controller(channel, number + 10, 64); });
    }
    EXPECT_EQ(allocations, 0);
    // Guards against an empty pass: without any feedback, the zero above would prove little.
    EXPECT_FALSE(sink.sent.empty());
}

// Both calls go into one list, true for set and false for clear, so a test can compare their order
// as well.
class RecordingHighlight : public LearnHighlight
{
public:
    void set_highlighted_component(juce::Component* component) override { events.emplace_back(true, component); }
    void clear_highlighted_component(juce::Component* component) override { events.emplace_back(false, component); }

    std::vector<std::pair<bool, juce::Component*>> events;
};

class MidiLearnHighlightTest : public test::MessageLoopTest
{
protected:
    test::RecordingSink sink;
    RuntimeNotifyer notifyer;
    VelkoraSynthData data{MASTER_DATA_ID, {.runtime_notifyer = &notifyer}};
    // Declared last because it is built from data and sink, and so it is also destroyed before
    // them.
    MidiLearnRouter router{data, sink};
};

TEST_F(MidiLearnHighlightTest, TheChosenComponentIsHighlightedUntilItsControllerIsLearned)
{
    // This fixture does not connect the two itself. The sink dereferences this pointer when asked
    // for the assigned controls, so it is set before the router is used.
    sink.router = &router;
    RecordingHighlight highlight;
    router.set_highlight(&highlight);
    juce::Component first;
    juce::Component second;

    router.choose_target(data.volume, &first);
    router.choose_targets(data.volume, data.glide, &second);
    router.handle_controller(1, 30, 0);
    router.clear_learn();

    using Event = std::pair<bool, juce::Component*>;
    // The first component is cleared before the second is set. The second is cleared exactly once,
    // although both learning and clear_learn() come after it.
    EXPECT_EQ(highlight.events, (std::vector<Event>{{true, &first}, {false, &first}, {true, &second},
                                                    {false, &second}}));
    // The highlight is local to the test while the router belongs to the fixture, so it is
    // detached before it goes out of scope.
    router.set_highlight(nullptr);
}
}  // namespace
}  // namespace velkora
