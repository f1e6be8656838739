/*
 * Drives the editor's controls with simulated mouse and key input and checks what reaches the
 * parameters, the MIDI learn router, the delay stage and the host listener. A click or drag writes
 * to its parameter at once, while switch colours, knobs whose value was set elsewhere and the end
 * of a learn highlight are checked after a refresher tick. The tests call timerCallback()
 * themselves for that tick, so they don't depend on real timer intervals. Parameters, router,
 * refresher and look and feel stay usable after the window is gone, and the tests that close the
 * editor rely on this.
 */
#include "EditorInput.h"

#include "MidiLearnRouter.h"
#include "Velkora_Ui_DualSlider.h"
#include "Velkora_Ui_PlaybackPanel.h"
#include "Velkora_Ui_Refresher.h"

#include "configs/EffectConfigs.h"
#include "effects/qf_Delay.h"
#include "voice/VelkoraSynthesiserVoice.h"

namespace velkora
{
namespace
{
using ControlsTest = test::EditorOnDesktopTest;

// The 3.2 s countdown, with room for a machine that is busy (or sanitized).
constexpr int COUNTDOWN_TIMEOUT_MS = 20000;
using test::GestureRecorder;

// The default of -1 differs from every code the tests expect, so a component on which no code was
// set fails the comparison instead of passing as code 0.
float colour_code(const juce::Component& component)
{
    return static_cast<float>(component.getProperties().getWithDefault(UiLookAndFeel::COLOUR_CODE, -1.0f));
}

// The theme index is compared on the control and on each of its children, because every component
// carries its own copy of the property.
TEST_F(ControlsTest, BuildsEveryControlInItsSectionsColours)
{
    ASSERT_EQ(editor->get_dual_sliders().size(), static_cast<std::size_t>(Velkora_Ui_Mainwindow::DUAL_SLIDER_COUNT));
    for (Velkora_Ui_DualSlider* control : editor->get_dual_sliders())
    {
        ASSERT_NE(control->get_front_parameter(), nullptr);
        SCOPED_TRACE(control->get_front_parameter()->get_info().name.toStdString());
        const int theme = control->get_config().get_colour_theme();
        EXPECT_EQ(static_cast<int>(control->getProperties()[UiLookAndFeel::THEME_INDEX]), theme);
        for (juce::Component* part : control->getChildren())
            EXPECT_EQ(static_cast<int>(part->getProperties()[UiLookAndFeel::THEME_INDEX]), theme);
        // Inside the window and not under another control.
        EXPECT_TRUE(editor->getLocalBounds().contains(control->getBounds()));
        // Hidden controls are skipped because two banks may share one place: the equaliser and the
        // effects are shown in turn.
        for (Velkora_Ui_DualSlider* other : editor->get_dual_sliders())
            if (other != control && other->isVisible() && control->isVisible())
            {
                EXPECT_FALSE(other->getBounds().intersects(control->getBounds()))
                    << other->get_front_parameter()->get_info().name;
            }
    }
}

TEST_F(ControlsTest, SwitchAndFilterTypeButtonsFollowTheirParameters)
{
    // One step of the arpeggiator and one morph switch stand for the two kinds of switch tested
    // here; both go through the same loop.
    Parameter& step = data().get_arp().step[3];
    Parameter& side = data().morph_switch_state[2];
    for (Parameter* parameter : {&step, &side})
    {
        SCOPED_TRACE(parameter->get_info().name.toStdString());
        juce::TextButton* button = editor->get_switch_button(*parameter);
        ASSERT_NE(button, nullptr);
        // Comparing with the state found at the start keeps the test independent of the
        // parameter's default. The second click below must bring that state back.
        const bool before = parameter->get_value_as_bool();
        click(*button);
        EXPECT_NE(parameter->get_value_as_bool(), before);
        // The click has already changed the parameter. The colour code is read after this tick,
        // which brings the button in line with the value.
        processor->get_refresher()->timerCallback();
        EXPECT_EQ(colour_code(*button), parameter->get_value_as_bool() ? 1.0f : 0.0f);
        click(*button);
        EXPECT_EQ(parameter->get_value_as_bool(), before);
    }

    struct TypeCase
    {
        int button;
        int value;
    };
    // The parameter values do not follow the order of the buttons, so the pairs are spelled out.
    // Neighbouring cases have different values (2, 5, 3, 1), so from the second case on a click
    // that did nothing would leave the previous value and fail.
    for (const TypeCase c :
         {TypeCase{Velkora_Ui_Mainwindow::HIGH_PASS, 2}, TypeCase{Velkora_Ui_Mainwindow::PASS, 5},
          TypeCase{Velkora_Ui_Mainwindow::BAND_PASS, 3}, TypeCase{Velkora_Ui_Mainwindow::LOW_PASS, 1}})
    {
        juce::TextButton* button = editor->get_filter_type_button(1, c.button);
        ASSERT_NE(button, nullptr);
        click(*button);
        EXPECT_EQ(data().get_flt(1).filter_type.get_value_as_int(), c.value);
        processor->get_refresher()->timerCallback();
        // The four types exclude each other: the clicked button must have code 1 and all the
        // others 0, including the one lit by the previous case.
        for (int other = 0; other < Velkora_Ui_Mainwindow::FILTER_TYPE_COUNT; ++other)
            EXPECT_EQ(colour_code(*editor->get_filter_type_button(1, other)), other == c.button ? 1.0f : 0.0f);
    }
}

// Each case names the knob to drag, a function that reads the value this drag should change, and
// the host index under which the gesture must be reported. A back knob edits either the modulation
// amount of the front parameter or a second parameter, and the two report differently.
TEST_F(ControlsTest, KnobDragsSetValuesAndReportGesturesOnTheRightHostIndex)
{
    GestureRecorder recorder;
    // The qualified call picks the base class's addListener, whatever the processor class itself
    // declares under that name.
    processor->juce::AudioProcessor::addListener(&recorder);

    struct Case
    {
        const char* what;
        Parameter* front;
        bool back_knob;
        std::function<float()> edited;  // what the drag changes
        int host_index;
    };
    Parameter& cutoff = data().get_flt(0).cutoff;
    Parameter& glide = data().glide;
    Parameter& velocity_glide = data().velocity_glide_time;
    // A modulation amount is reported one index above its parameter: if cutoff has host index n,
    // its front knob reports n and its back knob n + 1. A second parameter has a host index of its
    // own, so velocity glide is not counted from glide.
    const Case cases[] = {
        {"value", &cutoff, false,
         [&]
         {
             return cutoff.get_value();
         },
         cutoff.get_info().host_index},
        {"modulation", &cutoff, true,
         [&]
         {
             return cutoff.get_modulation_amount();
         },
         cutoff.get_info().host_index + 1},
        {"second parameter", &glide, true,
         [&]
         {
             return velocity_glide.get_value();
         },
         velocity_glide.get_info().host_index},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Velkora_Ui_DualSlider* control = editor->find_dual_slider(*c.front);
        ASSERT_NE(control, nullptr);
        // Both calls come before the drag, so that the knob under test is the one shown when the
        // mouse goes down.
        control->show_back_slider(c.back_knob);
        control->arrange_front_and_back();
        juce::Slider* knob = c.back_knob ? control->get_back_slider() : control->get_front_slider();
        ASSERT_NE(knob, nullptr);
        const float front_before = c.front->get_value();
        const float before = c.edited();
        // The double click of the previous case may have added gestures of its own, so the list
        // starts empty for each drag.
        recorder.gestures.clear();
        // Screen y grows downwards, so a negative distance drags the knob up and must raise the
        // value.
        drag(*knob, {0.0f, -60.0f});
        EXPECT_GT(c.edited(), before);
        if (c.back_knob)
        {
            EXPECT_EQ(c.front->get_value(), front_before) << "the back knob edits only its own value";
        }
        // The whole list is compared: one begin followed by one end, both on the expected index.
        // An extra gesture, a missing end or a gesture on the neighbouring index fails.
        EXPECT_EQ(recorder.gestures,
                  (std::vector<GestureRecorder::Gesture>{{c.host_index, true}, {c.host_index, false}}));

        // A double click returns to the initial value.
        double_click(*knob);
        // There are three targets for the reset: the front parameter's initial value, zero for a
        // modulation amount, and for a second parameter its own initial value, not that of the
        // front one.
        if (!c.back_knob)
            EXPECT_FLOAT_EQ(c.front->get_value(), c.front->get_info().init_value);
        else if (control->edits_modulation())
            EXPECT_FLOAT_EQ(c.front->get_modulation_amount(), 0.0f);
        else
            EXPECT_FLOAT_EQ(velocity_glide.get_value(), velocity_glide.get_info().init_value);
        // The cutoff control serves two cases, so each case puts the front knob back before the
        // next one starts.
        control->show_back_slider(false);
        control->arrange_front_and_back();
    }
    processor->juce::AudioProcessor::removeListener(&recorder);
}

// A change made elsewhere (host, MIDI) shows on the next tick, even one step of a
// knob with a thousand steps.
TEST_F(ControlsTest, KnobsFollowChangesMadeElsewhereDownToOneStep)
{
    Velkora_Ui_DualSlider* glide = editor->find_dual_slider(data().glide);
    ASSERT_NE(glide, nullptr);
    Parameter& velocity_glide = data().velocity_glide_time;
    juce::Slider* back = glide->get_back_slider();
    ASSERT_NE(back, nullptr);
    // The list is built before the loop changes anything, so both sums start from the same value
    // v: the knob has to show v + 1, then v + 2, and then the far jumps to 0 and 999.
    for (const float value : {velocity_glide.get_value() + 1.0f, velocity_glide.get_value() + 2.0f, 0.0f, 999.0f})
    {
        SCOPED_TRACE(value);
        velocity_glide.set_value(value);
        processor->get_refresher()->timerCallback();
        // Exact equality is intended: a tolerance, or a refresh that skips small differences,
        // could hide a change of a single step.
        EXPECT_EQ(back->getValue(), value);
    }
}

TEST_F(ControlsTest, TheModulationKnobRunsFromMinusOneToOne)
{
    Velkora_Ui_DualSlider* control = editor->find_dual_slider(data().get_flt(2).resonance);
    ASSERT_NE(control, nullptr);
    // The range below applies to back knobs that edit a modulation amount. A control with a second
    // parameter would fail here rather than give a misleading result on the range.
    ASSERT_TRUE(control->edits_modulation());
    EXPECT_EQ(control->get_back_slider()->getMinimum(), -1.0);
    EXPECT_EQ(control->get_back_slider()->getMaximum(), 1.0);
    EXPECT_EQ(control->get_back_slider()->getDoubleClickReturnValue(), 0.0);
}

TEST_F(ControlsTest, TypedFaderValuesAreSetAndTextThatIsNoNumberGivesZero)
{
    Parameter& sustain = data().get_flt(0).get_env().sustain;
    Velkora_Ui_DualSlider* control = editor->find_dual_slider(sustain);
    ASSERT_NE(control, nullptr);
    juce::Label* label = control->get_value_label();
    ASSERT_NE(label, nullptr) << "the envelope controls are faders with a value label";
    // Typed text counts as a percentage, so 40 is stored as 0.4 and 100 as 1.0. The text without a
    // number stands between the two, so that its 0 has to replace the 0.4 set just before and
    // can't be a leftover.
    for (const auto& [typed, expected] : {std::pair{"40", 0.4f}, std::pair{"abc", 0.0f}, std::pair{"100", 1.0f}})
    {
        SCOPED_TRACE(typed);
        // A window of the test's own has no keyboard focus, which would close
        // the editor at once: the text goes in through the label's own editor.
        label->showEditor();
        // The text editor exists between showEditor() and hideEditor(), so the pointer is fetched
        // anew for each text and not used afterwards.
        juce::TextEditor* text = label->getCurrentTextEditor();
        ASSERT_NE(text, nullptr);
        text->setText(typed, false);
        // Passing false keeps the typed contents, which is what sends them to the parameter; true
        // would discard them.
        label->hideEditor(false);
        EXPECT_NEAR(sustain.get_value(), expected, 1e-4f);
    }
}

// Two ways of reaching the back knobs: the bottom button swaps its own control, and holding shift
// swaps them all until it is released.
TEST_F(ControlsTest, TheBottomButtonSwapsKnobsAndShiftSwapsEveryControl)
{
    struct Case
    {
        Parameter* front;
        float back_code;
    };
    // The colour code tells what the back knob edits: 10 for cutoff, where it is the modulation
    // amount, and 9 for glide, where it is a second parameter. With the front knob shown the code
    // is 0 in both cases.
    for (const Case c : {Case{&data().get_flt(0).cutoff, 10.0f}, Case{&data().glide, 9.0f}})
    {
        Velkora_Ui_DualSlider* control = editor->find_dual_slider(*c.front);
        ASSERT_NE(control, nullptr);
        juce::TextButton* bottom = control->get_bottom_button();
        ASSERT_NE(bottom, nullptr);
        const juce::String front_name = control->get_config().get_front_name();
        const juce::String back_name = control->get_config().get_back_name();
        EXPECT_EQ(bottom->getButtonText(), front_name);
        EXPECT_EQ(colour_code(*bottom), 0.0f);
        click(*bottom);
        EXPECT_TRUE(control->is_back_slider_shown());
        EXPECT_EQ(bottom->getButtonText(), back_name);
        EXPECT_EQ(colour_code(*bottom), c.back_code);
        // Being shown is not enough: the knob at the back must also be disabled, so that just one
        // of the two takes input.
        EXPECT_TRUE(control->get_back_slider()->isEnabled());
        EXPECT_FALSE(control->get_front_slider()->isEnabled());
        click(*bottom);
        EXPECT_FALSE(control->is_back_slider_shown());
        EXPECT_EQ(bottom->getButtonText(), front_name);
        EXPECT_EQ(colour_code(*bottom), 0.0f);
    }

    // Holding the key sets the shift parameter, and the controls are expected to have swapped at
    // once, with no refresher tick in between.
    hold_modifiers(juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(data().shift.get_value_as_bool());
    for (Velkora_Ui_DualSlider* control : editor->get_dual_sliders())
        EXPECT_TRUE(control->is_back_slider_shown()) << control->get_front_parameter()->get_info().name;
    write_png(snapshot(), "main_window_shift_held");
    hold_modifiers({});
    EXPECT_FALSE(data().shift.get_value_as_bool());
    for (Velkora_Ui_DualSlider* control : editor->get_dual_sliders())
        EXPECT_FALSE(control->is_back_slider_shown()) << control->get_front_parameter()->get_info().name;
}

// The same button does two things, told apart by how long it is held. Released during the
// countdown it acts as a click and toggles recording; held to the end it requests a clear, and the
// release that follows must not toggle as well.
TEST_F(ControlsTest, FillHeldBrieflyTogglesAndHeldToTheEndClearsTheLooper)
{
    Velkora_Ui_DualSlider* looper = editor->find_dual_slider(data().record_release);
    ASSERT_NE(looper, nullptr);
    EventButton* fill = looper->get_top_button();
    ASSERT_NE(fill, nullptr);
    ASSERT_TRUE(fill->has_hold_handler());
    const juce::String caption = fill->getButtonText();
    qf_Delay& output_stage = processor->get_voice().get_output_stage();

    // A short press: the caption counts down, then comes back, and the switch toggles.
    const bool recording = data().record.get_value_as_bool();
    press_at(centre_of(*fill));
    ASSERT_NE(editor->get_chorus_cleaner(), nullptr);
    // Waiting for the countdown caption makes sure that the release falls inside the countdown and
    // not before its first caption.
    ASSERT_TRUE(run_until(
        [&]
        {
            return fill->getButtonText().startsWith("CLR ");
        },
        2000));
    release_at(centre_of(*fill));
    // The caption must be back as soon as the button is released, so no message loop runs before
    // this check. The toggle may arrive later and is awaited below.
    EXPECT_EQ(fill->getButtonText(), caption);
    ASSERT_TRUE(run_until(
        [&]
        {
            return data().record.get_value_as_bool() != recording;
        },
        2000));
    EXPECT_FALSE(output_stage.is_clear_pending());

    // Held to the end: cleared, the switch left as it is.
    const bool after_click = data().record.get_value_as_bool();
    press_at(centre_of(*fill));
    // The wait ends when the output stage has a clear pending, which is the sign that the
    // countdown ran to its end.
    ASSERT_TRUE(run_until(
        [&]
        {
            return output_stage.is_clear_pending();
        },
        COUNTDOWN_TIMEOUT_MS));
    // The button is still down here: the caption comes back when the countdown ends, without
    // waiting for the release.
    EXPECT_EQ(fill->getButtonText(), caption);
    release_at(centre_of(*fill));
    // A click that was still on its way would arrive in this time. Without the pause the check
    // below could pass before a wrong toggle had happened.
    run_message_loop(100);
    EXPECT_EQ(data().record.get_value_as_bool(), after_click);
}

TEST_F(ControlsTest, FillDraggedOffBeforeTheEndClearsNothing)
{
    EventButton* fill = editor->find_dual_slider(data().record_release)->get_top_button();
    qf_Delay& output_stage = processor->get_voice().get_output_stage();
    // The point lies 200 pixels above the centre of the button, clear of it.
    const juce::Point<float> away = centre_of(*fill) + juce::Point<float>(0.0f, -200.0f);
    press_at(centre_of(*fill));
    // The left button stays down during this move, so it is a drag off the button and not a
    // release.
    mouse(away, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE(run_until(
        [&]
        {
            // The pointer is tested before it is used. The condition holds both for a countdown
            // that stops early and for one that runs out, since neither may clear anything.
            return editor->get_chorus_cleaner() != nullptr && !editor->get_chorus_cleaner()->is_running();
        },
        COUNTDOWN_TIMEOUT_MS));
    EXPECT_FALSE(output_stage.is_clear_pending());
    release_at(away);
}

// The captions given here follow (32 - n) / 10 seconds: 2 gives 3.0, 12 gives 2.0 and 30 gives
// 0.2. Count 5 has no caption and returns an empty string.
TEST_F(ControlsTest, CountdownCaptionsCountTenthsDown)
{
    EXPECT_EQ(ChorusCleaner::caption_at(2), "CLR 3.0");
    EXPECT_EQ(ChorusCleaner::caption_at(4), "CLR 2.8");
    EXPECT_EQ(ChorusCleaner::caption_at(12), "CLR 2.0");
    EXPECT_EQ(ChorusCleaner::caption_at(30), "CLR 0.2");
    EXPECT_EQ(ChorusCleaner::caption_at(5), "");
}

// Follows one learning session through choosing a target, assigning a controller, choosing again
// and cancelling, and then a second one across the closing of the editor.
TEST_F(ControlsTest, LearningFromTheEditorAssignsTheClickedControl)
{
    MidiLearnRouter& router = processor->get_midi_learn_router();
    Parameter& pan = data().get_flt(1).pan;
    Velkora_Ui_DualSlider* control = editor->find_dual_slider(pan);
    ASSERT_NE(control, nullptr);
    const float value = pan.get_value();

    press_key(juce::KeyPress('M', juce::ModifierKeys::ctrlModifier, 'm'));
    ASSERT_TRUE(router.is_waiting_for_target());
    // While a target is awaited, a drag on a knob picks its parameter. The value saved above
    // proves that the same drag did not also turn the knob.
    drag(*control->get_front_slider(), {0.0f, -30.0f});
    EXPECT_EQ(router.learn_target(), &pan);
    EXPECT_EQ(pan.get_value(), value) << "learning chooses the target, it does not edit";
    EXPECT_EQ(look_and_feel().get_highlighted_component(), control->get_front_slider());
    write_png(snapshot(), "main_window_learn_target");

    router.handle_controller(1, 33, 100);
    EXPECT_EQ(pan.get_midi_control().get_controller_number(), 33);
    // The controller number is set during handle_controller(), but the highlight is taken away by
    // the refresher's next tick.
    processor->get_refresher()->timerCallback();
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);

    // A switch learns the same way; ESC ends learning.
    Parameter& step = data().get_arp().step[7];
    // No second Ctrl+M is needed: learning stays on after an assignment, so this click picks a new
    // target straight away.
    click(*editor->get_switch_button(step));
    EXPECT_EQ(router.learn_target(), &step);
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(router.is_waiting_for_target());
    EXPECT_EQ(router.learn_target(), nullptr);

    // Closing the editor with a target highlighted leaves nothing behind.
    press_key(juce::KeyPress('M', juce::ModifierKeys::ctrlModifier, 'm'));
    drag(*control->get_front_slider(), {0.0f, -10.0f});
    ASSERT_NE(look_and_feel().get_highlighted_component(), nullptr);
    // From here on the control pointers are dead, and only the router, the parameter and the look
    // and feel are used. The target parameter outlives its highlight: controller 34 still reaches
    // pan and replaces 33.
    editor.reset();
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);
    router.handle_controller(1, 34, 10);
    EXPECT_EQ(pan.get_midi_control().get_controller_number(), 34);
}

// A window with a learn target can close (a popup, later) while learning goes on.
TEST_F(ControlsTest, AHighlightedControlThatGoesLeavesLearningIntact)
{
    MidiLearnRouter& router = processor->get_midi_learn_router();
    {
        // The inner scope destroys this control while one of its sliders is highlighted. The
        // highlight must be gone right after that, without a tick, or the look and feel would keep
        // a pointer to a dead component.
        Velkora_Ui_DualSlider gone(*processor->get_refresher(), new VolumeConfig(data()));
        router.choose_target(data().volume, gone.get_front_slider());
        ASSERT_EQ(look_and_feel().get_highlighted_component(), gone.get_front_slider());
    }
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);
    Parameter& resonance = data().get_flt(0).resonance;
    // Choosing a target in the living window shows that learning still works from start to end
    // after the first target's component has gone.
    router.choose_target(resonance, editor->find_dual_slider(resonance)->get_front_slider());
    router.handle_controller(1, 40, 64);
    EXPECT_EQ(resonance.get_midi_control().get_controller_number(), 40);
    processor->get_refresher()->timerCallback();
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);
}

TEST_F(ControlsTest, EditorButtonsOpenAndCloseAndEscapeClosesInOrder)
{
    // Otherwise the click on "SETUP" closes the popup by itself.
    data().auto_close_env_popup.set_value(0.0f);
    click(*editor->get_envelope_popup_button(data().get_flt(0).get_input_env(1)));
    EXPECT_NE(editor->get_envelope_popup(), nullptr);
    juce::TextButton* setup = editor->find_button("SETUP");
    ASSERT_NE(setup, nullptr);
    click(*setup);
    EXPECT_EQ(editor->get_open_editor_kind(), Velkora_Ui_Mainwindow::EDITOR_SETUP);
    // With popup and editor both open, one Escape closes one of them: first the popup, then the
    // editor.
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(editor->get_envelope_popup(), nullptr);
    EXPECT_NE(editor->get_open_editor(), nullptr);
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(editor->get_open_editor(), nullptr);

    juce::TextButton* osci = editor->find_button("OSCI");
    click(*osci);
    EXPECT_TRUE(data().is_osci_open.get_value_as_bool());
    click(*osci);
    EXPECT_FALSE(data().is_osci_open.get_value_as_bool());

    click(*editor->find_button("POLY >"));
    ASSERT_TRUE(editor->get_playback_panel()->isVisible());
    processor->get_refresher()->timerCallback();
    write_png(snapshot(), "main_window_playback_panel");
    click(*editor->find_button("POLY >"));
    EXPECT_FALSE(editor->get_playback_panel()->isVisible());
}

TEST_F(ControlsTest, ShortcutsToggleAnimationsOverlayAndCredits)
{
    struct Case
    {
        char key;
        std::function<bool()> state;
    };
    const Case cases[] = {
        {'E',
         [&]
         {
             return data().animate_envs.get_value_as_bool();
         }},
        {'R',
         [&]
         {
             return data().animate_sliders.get_value_as_bool();
         }},
        {'W',
         [&]
         {
             return editor->get_overlay()->isVisible();
         }},
        {'I',
         [&]
         {
             return editor->get_credits()->isVisible();
         }},
        {'A',
         [&]
         {
             return editor->get_credits()->isVisible();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const bool before = c.state();
        // The key code is the capital letter and the text character the small one, as a key press
        // with Ctrl and without shift gives them.
        const juce::KeyPress key(c.key, juce::ModifierKeys::ctrlModifier, juce::CharacterFunctions::toLowerCase(c.key));
        press_key(key);
        EXPECT_NE(c.state(), before);
        press_key(key);
        EXPECT_EQ(c.state(), before);
    }
}

TEST_F(ControlsTest, ResetStartsThePatternOverAndEndsForcedStates)
{
    // A forced state is set first, so that the reset has something to end.
    data().arp_on_always.set_value(1.0f);
    click(*editor->find_button("RESET"));
    EXPECT_FALSE(data().arp_on_always.get_value_as_bool());
    EXPECT_FALSE(data().arp_off_always.get_value_as_bool());
    // The program note went to the keyboard state, on and off.
    EXPECT_FALSE(processor->isNoteOn(1, 36 + data().arp_note_offset.get_value_as_int()));

    // A value of 5 makes sure that the click has to change something; the button for single speed
    // stores 0.
    data().get_arp().speed_multi.set_value(5.0f);
    click(*editor->find_button("x1"));
    EXPECT_EQ(data().get_arp().speed_multi.get_value_as_int(), 0);
}

TEST_F(ControlsTest, TheEqBankTakesThePlaceOfTheEffects)
{
    Velkora_Ui_DualSlider* band = editor->find_dual_slider(data().get_eq().velocity[0]);
    Velkora_Ui_DualSlider* room = editor->find_dual_slider(data().get_verb().room);
    ASSERT_NE(band, nullptr);
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(band->isVisible());
    EXPECT_TRUE(room->isVisible());
    click(*editor->find_button("EQ"));
    EXPECT_TRUE(band->isVisible());
    EXPECT_FALSE(room->isVisible());
    // The bank buttons have codes of their own: 5 for the bank on show and 4 for the other. They
    // are read before the tick, so the click itself must set them.
    EXPECT_EQ(colour_code(*editor->find_button("EQ")), 5.0f);
    EXPECT_EQ(colour_code(*editor->find_button("FX")), 4.0f);
    processor->get_refresher()->timerCallback();
    write_png(snapshot(), "main_window_eq_bank");
    click(*editor->find_button("FX"));
    EXPECT_TRUE(room->isVisible());
}

// Opening and closing the whole window while notes play and a learn target is set.
TEST_F(ControlsTest, OpensAndClosesRepeatedlyWhileNotesPlay)
{
    // The processor hands back its active editor if there is one, so the fixture's window has to
    // go before the loop can create its own.
    editor.reset();
    prepare_to_play(256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // The note gets no note-off, and the buffer is cleared after the first block, so a single note
    // sounds through all the cycles.
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window(processor->createEditorIfNeeded());
        auto* main_window = dynamic_cast<Velkora_Ui_Mainwindow*>(window.get());
        ASSERT_NE(main_window, nullptr);
        // Every third window closes with a target chosen in it. The last cycle is 99, a multiple
        // of 3, so the check for a leftover highlight follows directly after such a window.
        if (cycle % 3 == 0)
            processor->get_midi_learn_router().choose_target(
                data().volume, main_window->find_dual_slider(data().volume)->get_front_slider());
        processor->processBlock(buffer, midi);
        midi.clear();
        processor->get_refresher()->timerCallback();
    }
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);
    // Each window has to take all of its entries out of the refresher; a leftover from any one of
    // the 100 cycles would show in this count.
    EXPECT_EQ(processor->get_refresher()->registered_count(), 0);
    float peak = 0.0f;
    // The peak is taken over 20 blocks, 5120 samples, so a single quiet block does not decide the
    // result.
    for (int block = 0; block < 20; ++block)
    {
        processor->processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, 256));
    }
    EXPECT_GT(peak, 0.001f) << "the note plays on";
}
}  // namespace
}  // namespace velkora
