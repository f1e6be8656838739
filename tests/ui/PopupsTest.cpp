/*
 * Opens the envelope, modulator, option and MIDI learn popups by click, hover or remote parameter,
 * then checks where they stand, what they show and which data they edit. The editor's getters
 * answer null for a closed popup, and addresses of data objects tell which envelope or modulator
 * an open one works on. Where a test writes values behind the interface's back, it calls tick to
 * run the refresher before it looks at the result. The background and control searches work from
 * the current layout, so they are made at the moment they are needed.
 */
#include "EditorInput.h"

#include "MidiLearnRouter.h"
#include "Velkora_Ui_DualSlider.h"
#include "Velkora_Ui_ENVPopup.h"
#include "Velkora_Ui_MFOPopup.h"
#include "Velkora_Ui_MainwindowPopup.h"
#include "Velkora_Ui_OptionPopup.h"
#include "Velkora_Ui_Refresher.h"

#include "configs/ConfigTexts.h"

#include <algorithm>

namespace velkora
{
namespace
{
class PopupsTest : public test::EditorOnDesktopTest
{
protected:
    // Runs the refresher's callback by hand, so a test decides when an update happens instead of
    // waiting for a timer.
    void tick() { processor->get_refresher()->timerCallback(); }

    // Hands out the live envelope, so writes change the sound's data and its address can be
    // compared with the one a popup edits. Both indexes count from 0.
    ENVData& input_env(int filter, int input) const { return data().get_flt(filter).get_input_env(input); }

    // Null when no popup is open, since a dynamic_cast of null stays null.
    Velkora_Ui_ENVPopup* envelope_popup() const
    {
        return dynamic_cast<Velkora_Ui_ENVPopup*>(editor->get_envelope_popup());
    }
    Velkora_Ui_MFOPopup* mfo_popup() const { return dynamic_cast<Velkora_Ui_MFOPopup*>(editor->get_mfo_popup()); }

    // A point of the window where nothing but the window itself is.
    juce::Point<float> background_point() const
    {
        // Samples a grid of every seventh pixel. getComponentAt answers the deepest component at a
        // point, so getting the editor itself means that no child, open popups included, covers
        // it.
        for (int y = 5; y < editor->getHeight(); y += 7)
            for (int x = 5; x < editor->getWidth(); x += 7)
                if (editor->getComponentAt(x, y) == editor.get())
                    return {static_cast<float>(x), static_cast<float>(y)};
        // ADD_FAILURE is used because the fatal assertions return without a value, which a
        // function with a result can't do. The test goes on with the origin as its point.
        ADD_FAILURE() << "no free background";
        return {};
    }

    Velkora_Ui_DualSlider* control_editing(const Parameter& front) const
    {
        return editor->find_dual_slider(front);
    }
    // The control a popup button belongs to: the one right above it.
    Velkora_Ui_DualSlider* control_above(const juce::Component& button) const
    {
        // Of the visible sliders that start higher than the button and are centred within half
        // their width of it, the one reaching lowest wins. A slider 40 wide centred at 100 accepts
        // button centres from 81 to 119. The result is null when none fits. Positions are relative
        // to the parent, so this holds for components sharing one.
        Velkora_Ui_DualSlider* nearest = nullptr;
        for (Velkora_Ui_DualSlider* slider : editor->get_dual_sliders())
            if (slider->isVisible() && slider->getY() < button.getY()
                && std::abs(slider->getBounds().getCentreX() - button.getBounds().getCentreX()) < slider->getWidth() / 2
                && (nearest == nullptr || slider->getBottom() > nearest->getBottom()))
                nearest = slider;
        return nearest;
    }
};

// The fallback of -1 keeps a button that was never given a code apart from one that is off (0) or
// lit (1).
float colour_code(const juce::Component& component)
{
    return static_cast<float>(component.getProperties().getWithDefault(UiLookAndFeel::COLOUR_CODE, -1.0f));
}

TEST_F(PopupsTest, PopupButtonOpensThenClosesAndGlowsWhileOpen)
{
    // The popup is a function because it doesn't exist yet when the table is built; it has to be
    // asked for again after every click.
    struct Case
    {
        juce::TextButton* button;
        std::function<juce::Component*()> popup;
    };
    const Case cases[] = {
        {editor->get_envelope_popup_button(input_env(1, 2)), [this] { return editor->get_envelope_popup(); }},
        {editor->get_envelope_popup_button(data().get_eq().get_band_env(4)),
         [this] { return editor->get_envelope_popup(); }},
        {editor->get_mfo_popup_button(data().get_lfo(0)), [this] { return editor->get_mfo_popup(); }},
        {editor->get_mfo_popup_button(data().get_mfo(3)), [this] { return editor->get_mfo_popup(); }},
    };
    // The second case clicks the button of an equaliser band, so that section has to be showing
    // before the loop starts.
    editor->show_eq(true);
    for (const Case& c : cases)
    {
        ASSERT_NE(c.button, nullptr);
        click(*c.button);
        ASSERT_NE(c.popup(), nullptr);
        EXPECT_EQ(colour_code(*c.button), 1.0f);
        // Under the button, its pointer under the button's centre, inside the window.
        const juce::Rectangle<int> popup = c.popup()->getBounds();
        EXPECT_EQ(popup.getY(), c.button->getBottom());
        EXPECT_TRUE(editor->getLocalBounds().contains(popup));
        // Casting to a reference throws if the popup is no panel, so no null check is needed.
        const auto& panel = dynamic_cast<const Velkora_Ui_PopupPanel&>(*c.popup());
        // Pixels per design unit, since the pointer is given in design units. With a design width
        // of 300 drawn 150 wide, a pointer at 100 lies 50 pixels from the popup's left edge. One
        // pixel of tolerance covers rounding to whole pixels.
        const float unit = static_cast<float>(popup.getWidth()) / static_cast<float>(panel.get_design_width());
        EXPECT_NEAR(static_cast<float>(popup.getX()) + panel.get_pointer() * unit,
                    static_cast<float>(c.button->getBounds().getCentreX()), 1.0f);
        // The same button now closes the popup, and its glow must go out without a tick.
        click(*c.button);
        EXPECT_EQ(c.popup(), nullptr);
        EXPECT_EQ(colour_code(*c.button), 0.0f);
    }
}

TEST_F(PopupsTest, PopupsArePlacedAgainOnEveryResize)
{
    juce::TextButton& button = *editor->get_envelope_popup_button(input_env(0, 0));
    click(button);
    // Multiplying before dividing matters in whole numbers: 7 / 10 on its own would be 0 and
    // shrink the editor to nothing.
    editor->setSize(editor->getWidth() * 7 / 10, editor->getHeight() * 7 / 10);
    ASSERT_NE(editor->get_envelope_popup(), nullptr);
    // The button's position is read again here, because the resize has moved it as well.
    EXPECT_EQ(editor->get_envelope_popup()->getY(), button.getBottom());
    EXPECT_NEAR(editor->get_envelope_popup()->getWidth(),
                Velkora_Ui_ENVPopup::DESIGN_WIDTH * editor->getWidth() / 1465.0f, 1.0f);
}

TEST_F(PopupsTest, AutoCloseDecidesWhetherAClickElsewhereClosesThePopup)
{
    // The pass that leaves the popup open comes first and has to clean up after itself.
    for (const bool auto_close : {false, true})
    {
        SCOPED_TRACE(auto_close);
        data().auto_close_env_popup.set_value(auto_close ? 1.0f : 0.0f);
        click(*editor->get_envelope_popup_button(input_env(0, 1)));
        ASSERT_NE(editor->get_envelope_popup(), nullptr);
        // A click inside the popup never closes it.
        click(envelope_popup()->get_slider(Velkora_Ui_ENVPopup::SHAPE));
        ASSERT_NE(editor->get_envelope_popup(), nullptr);
        // Searched for while the popup is open, so the point can't lie underneath it.
        const juce::Point<float> at = background_point();
        press_at(at);
        release_at(at);
        // One check for both passes: the popup must still be there exactly when closing is off.
        EXPECT_EQ(editor->get_envelope_popup() != nullptr, !auto_close);
        // An unrelated control closes it as well.
        if (!auto_close)
        {
            // Without this the next pass would click the button of an open popup, which closes it
            // instead of opening it.
            press_key(juce::KeyPress(juce::KeyPress::escapeKey));
            continue;
        }
        // The modulator popup obeys the same setting as the envelope popup, although the setting's
        // name mentions only envelopes.
        click(*editor->get_mfo_popup_button(data().get_mfo(0)));
        click(*control_editing(data().get_flt(0).cutoff)->get_front_slider());
        EXPECT_EQ(editor->get_mfo_popup(), nullptr);
    }
}

TEST_F(PopupsTest, AutoSwitchFollowsAClickOnASibling)
{
    for (const bool auto_switch : {true, false})
    {
        SCOPED_TRACE(auto_switch);
        data().auto_switch_env_popup.set_value(auto_switch ? 1.0f : 0.0f);
        click(*editor->get_envelope_popup_button(input_env(2, 0)));
        ASSERT_NE(envelope_popup(), nullptr);
        // The sibling is another input of the same filter. Its control is found from the position
        // of its popup button.
        Velkora_Ui_DualSlider* sibling = control_above(*editor->get_envelope_popup_button(input_env(2, 2)));
        ASSERT_NE(sibling, nullptr);
        click(*sibling->get_front_slider());
        ASSERT_NE(envelope_popup(), nullptr);
        // Compares addresses, not values: two envelopes may hold equal values and still be
        // different ones.
        EXPECT_EQ(&envelope_popup()->get_envelope(), auto_switch ? &input_env(2, 2) : &input_env(2, 0));
        EXPECT_EQ(colour_code(*editor->get_envelope_popup_button(input_env(2, 2))), auto_switch ? 1.0f : 0.0f);
        // Closes the popup for the next pass, which opens it again with the same button.
        press_key(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_EQ(editor->get_envelope_popup(), nullptr);
    }
    // Morph oscillators are siblings through their morph sliders.
    click(*editor->get_mfo_popup_button(data().get_mfo(0)));
    // The loop's last pass left the setting off. It needs to be on only by the time the sibling is
    // clicked, not when the popup opens.
    data().auto_switch_env_popup.set_value(1.0f);
    // The popup opened on modulator 0 and has to move to 2, the index of the morph slider clicked.
    click(*control_editing(data().morph_state[2])->get_front_slider());
    ASSERT_NE(mfo_popup(), nullptr);
    EXPECT_EQ(&mfo_popup()->get_modulator(), &data().get_mfo(2));
}

TEST_F(PopupsTest, EnvelopeLabelsShowTimesOffAndUnlimited)
{
    ENVData& envelope = input_env(0, 0);
    click(*editor->get_envelope_popup_button(envelope));
    // The reference is good only as long as this popup stays open.
    Velkora_Ui_ENVPopup& popup = *envelope_popup();
    // Three values with special texts: a decay of 0 reads "OFF", a retrigger of 1 reads "UNLTD" on
    // the sustain time label, and a sustain of 0.5 reads as the percentage 50. The labels follow
    // on the tick.
    envelope.decay.set_value(0.0f);
    envelope.retrigger.set_value(1.0f);
    envelope.sustain.set_value(0.5f);
    tick();
    EXPECT_EQ(popup.get_value_label(Velkora_Ui_ENVPopup::DECAY).getText(), "OFF");
    EXPECT_EQ(popup.get_value_label(Velkora_Ui_ENVPopup::SUSTAIN_TIME).getText(), "UNLTD");
    EXPECT_EQ(popup.get_value_label(Velkora_Ui_ENVPopup::SUSTAIN).getText(), "50");
    EXPECT_NEAR(popup.get_slider(Velkora_Ui_ENVPopup::SUSTAIN).getValue(), 0.5, 1.0e-6);

    // Typed milliseconds come back as the same text.
    juce::Label& attack = popup.get_value_label(Velkora_Ui_ENVPopup::ATTACK);
    // Types through the label's own editor. setText is told not to notify, and hideEditor(false)
    // keeps the typed text instead of discarding it, which is what commits the value.
    attack.showEditor();
    ASSERT_NE(attack.getCurrentTextEditor(), nullptr);
    attack.getCurrentTextEditor()->setText("250", false);
    attack.hideEditor(false);
    // The text was turned into a parameter value, so converting that back may miss 250 by a
    // fraction of a millisecond.
    EXPECT_NEAR(config_texts::exp_time_ms(envelope.attack.get_value()), 250.0f, 1.0f);
    EXPECT_EQ(attack.getText(), "250ms");
    // The fader wrote the remote control as well.
    EXPECT_FLOAT_EQ(data().midi_env_attack.get_value(), envelope.attack.get_value());
}

TEST_F(PopupsTest, CurveIsSimulatedFromTheValuesAndDrawnInTheTrackColour)
{
    // Attack, decay and release are well above zero so that each phase has a visible length. The
    // sustain level of 0.4 can be told from both the peak at 1 and the end at 0.
    ENVData& envelope = data().get_eq().get_band_env(2);
    envelope.attack.set_value(0.2f);
    envelope.decay.set_value(0.3f);
    envelope.sustain.set_value(0.4f);
    envelope.retrigger.set_value(1.0f);
    envelope.release.set_value(0.3f);
    editor->show_eq(true);
    click(*editor->get_envelope_popup_button(envelope));
    ASSERT_NE(envelope_popup(), nullptr);
    Velkora_Ui_ENVPopup& popup = *envelope_popup();
    // Keep the render ahead of reading the curve: it is the step that makes the popup paint. The
    // image also serves the column count further down.
    const juce::Image image = ui_test::render(popup);
    const std::vector<float>& curve = popup.get_curve();
    ASSERT_GT(curve.size(), 100u);
    EXPECT_NEAR(*std::max_element(curve.begin(), curve.end()), 1.0f, 1.0e-3f);
    EXPECT_NEAR(curve.back(), 0.0f, 1.0e-3f);
    // The held sustain shows as a flat stretch at its level in the middle.
    const std::size_t peak = static_cast<std::size_t>(std::max_element(curve.begin(), curve.end()) - curve.begin());
    const std::size_t attack_samples = peak;
    // Searching from the back makes this a count from the end, not an index: if the last sample at
    // the sustain level were number 900 of 1000, counted from 0, the result would be 99.
    const std::size_t release_start = static_cast<std::size_t>(
        std::find_if(curve.rbegin(), curve.rend(), [](float v) { return std::abs(v - 0.4f) < 1.0e-4f; })
        - curve.rbegin());
    EXPECT_GT(release_start, 0u);
    EXPECT_GT(attack_samples, 0u);
    // The curve holds four samples per millisecond, so a peak at sample 400 means an attack of 100
    // ms. The tolerance of 3 ms is 12 samples.
    const float attack_ms = static_cast<float>(attack_samples) / 4.0f;
    EXPECT_NEAR(attack_ms, config_texts::exp_time_ms(0.2f), 3.0f);

    const SectionTheme& theme = look_and_feel().theme_of(popup);
    const juce::Colour track(theme.colours[SectionTheme::VALUE_SLIDER_TRACK_COLOUR]);
    const juce::Rectangle<int> area = popup.get_curve_area();
    // Every column of the view has its bar.
    int columns = 0;
    // Looks at strips one pixel wide and leaves out the outermost column on either side. In an
    // area 200 wide that makes 198 strips, of which 196 must contain the track colour.
    for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
        columns += ui_test::count_pixels_near(image, track, {x, area.getY(), 1, area.getHeight()}, 8) > 0 ? 1 : 0;
    EXPECT_GE(columns, area.getWidth() - 4);
    // The envelope itself was only read.
    EXPECT_FLOAT_EQ(envelope.attack.get_value(), 0.2f);
    write_png(snapshot(), "popup_envelope_with_curve");
}

TEST_F(PopupsTest, RemoteControlsReachTheOpenPopupsData)
{
    // Both popups stay open together, so the remote values below have one envelope and one
    // modulator to reach.
    click(*editor->get_envelope_popup_button(input_env(1, 0)));
    click(*editor->get_mfo_popup_button(data().get_lfo(1)));
    // The remote parameters belong to no particular envelope or modulator. The tick passes their
    // values to whatever the open popups are editing.
    data().midi_env_release.set_value(0.7f);
    data().midi_lfo_wave.set_value(0.25f);
    data().midi_lfo_speed.set_value(9.0f);
    tick();
    EXPECT_FLOAT_EQ(input_env(1, 0).release.get_value(), 0.7f);
    EXPECT_FLOAT_EQ(data().get_lfo(1).wave.get_value(), 0.25f);
    EXPECT_EQ(data().get_lfo(1).speed.get_value_as_int(), 9);
    // The knob shows speed 9 as a note length, not as the number.
    EXPECT_EQ(mfo_popup()->get_slider(Velkora_Ui_MFOPopup::SPEED).getProperties()[UiLookAndFeel::KNOB_TEXT].toString(),
              "1/3@th");
    // Other envelopes keep theirs.
    EXPECT_NE(input_env(1, 1).release.get_value(), 0.7f);
}

TEST_F(PopupsTest, CopyAndPasteCarryAWholeGroup)
{
    ENVData& from = input_env(0, 0);
    ENVData& to = input_env(0, 1);
    // Two fields are changed, so a paste that carried only one of them would be noticed.
    from.attack.set_value(0.61f);
    from.shape.set_value(-0.5f);
    click(*editor->get_envelope_popup_button(from));
    click(envelope_popup()->get_copy_button());
    // Clicking another envelope's button while the popup is open moves the popup there. The
    // assertion guards the paste, which would otherwise land in the source.
    click(*editor->get_envelope_popup_button(to));
    ASSERT_EQ(&envelope_popup()->get_envelope(), &to);
    click(envelope_popup()->get_paste_button());
    EXPECT_FLOAT_EQ(to.attack.get_value(), 0.61f);
    EXPECT_FLOAT_EQ(to.shape.get_value(), -0.5f);

    LFOData& lfo = data().get_lfo(2);
    click(*editor->get_mfo_popup_button(lfo));
    // One step up and two down: from 5 the speed goes to 6 and ends at 4. The start value
    // therefore has to lie at least one step from either end of its range.
    const int speed = lfo.speed.get_value_as_int();
    click(mfo_popup()->get_faster_button());
    EXPECT_EQ(lfo.speed.get_value_as_int(), speed + 1);
    click(mfo_popup()->get_slower_button());
    click(mfo_popup()->get_slower_button());
    EXPECT_EQ(lfo.speed.get_value_as_int(), speed - 1);
    tick();
    write_png(snapshot(), "popup_modulator");
}

TEST_F(PopupsTest, MfoWaveViewShowsOneCycleFromSineToSquare)
{
    LFOData& lfo = data().get_lfo(0);
    // With no phase offset the drawn cycle starts at the middle level, which the checks below rely
    // on.
    lfo.phase.set_value(0.0f);
    click(*editor->get_mfo_popup_button(lfo));
    for (const float wave : {0.0f, 1.0f})
    {
        lfo.wave.set_value(wave);
        tick();
        // Renders again after each change of wave, before the samples are read.
        ui_test::render(*mfo_popup());
        const std::vector<float>& cycle = mfo_popup()->get_wave();
        ASSERT_GT(cycle.size(), 50u);
        // One cycle: rises from the middle to the top and falls to the bottom once.
        EXPECT_NEAR(cycle.front(), 0.5f, 0.05f);
        EXPECT_NEAR(*std::max_element(cycle.begin(), cycle.end()), 1.0f, 0.02f);
        EXPECT_NEAR(*std::min_element(cycle.begin(), cycle.end()), 0.0f, 0.02f);
        const std::size_t quarter = cycle.size() / 4;
        // Half a quarter is an eighth of the cycle. There the sine has reached 0.5 + 0.5 *
        // sin(45°), about 0.85, which is under 0.9, while the square must already be above 0.95.
        const float at_quarter = cycle[quarter / 2];
        // The square is at its top long before the sine is.
        if (wave == 1.0f)
            EXPECT_GT(at_quarter, 0.95f);
        else
            EXPECT_LT(at_quarter, 0.9f);
    }
}

TEST_F(PopupsTest, RemotePopupNumbersOpenAndCloseTheRightPopup)
{
    // The choice tells which of the two popups is meant, and the opener is the button that should
    // glow. It is a function so that the button is looked up only after the tick.
    struct Case
    {
        Parameter& choice;
        int number;
        std::function<juce::TextButton*()> opener;  // null: closed
    };
    // Envelope numbers run from 1 to 9 over the filter inputs, three to a filter, so 9 is input 2
    // of filter 2, and from 11 to 17 over the bands. Modulator numbers are 1 to 4 and 6 to 8 for
    // the two kinds. The closing numbers stand after opening ones on purpose: each has to close a
    // popup that is really open.
    const Case cases[] = {
        {data().midi_env_popup, 1, [this] { return editor->get_envelope_popup_button(input_env(0, 0)); }},
        {data().midi_env_popup, 9, [this] { return editor->get_envelope_popup_button(input_env(2, 2)); }},
        {data().midi_env_popup, 10, nullptr},
        {data().midi_env_popup, 11,
         [this] { return editor->get_envelope_popup_button(data().get_eq().get_band_env(0)); }},
        {data().midi_env_popup, 17,
         [this] { return editor->get_envelope_popup_button(data().get_eq().get_band_env(6)); }},
        {data().midi_env_popup, 0, nullptr},
        {data().midi_lfo_popup, 1, [this] { return editor->get_mfo_popup_button(data().get_mfo(0)); }},
        {data().midi_lfo_popup, 4, [this] { return editor->get_mfo_popup_button(data().get_mfo(3)); }},
        {data().midi_lfo_popup, 5, nullptr},
        {data().midi_lfo_popup, 6, [this] { return editor->get_mfo_popup_button(data().get_lfo(0)); }},
        {data().midi_lfo_popup, 8, [this] { return editor->get_mfo_popup_button(data().get_lfo(2)); }},
        {data().midi_lfo_popup, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice.get_info().name.toStdString() + " " + std::to_string(c.number));
        c.choice.set_value(static_cast<float>(c.number));
        tick();
        // The parameter's address decides which popup to look at, since the table mixes both
        // kinds.
        const bool envelope = &c.choice == &data().midi_env_popup;
        juce::Component* popup = envelope ? static_cast<juce::Component*>(editor->get_envelope_popup())
                                          : static_cast<juce::Component*>(editor->get_mfo_popup());
        if (c.opener == nullptr)
        {
            EXPECT_EQ(popup, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(colour_code(*c.opener()), 1.0f);
    }
}

TEST_F(PopupsTest, OptionPopupKeepsAtMostOneOptionOn)
{
    const auto& sliders = editor->get_dual_sliders();
    // Takes the first control that has an option A. Option B is then read without a check, so such
    // a control must have both.
    const auto found = std::find_if(sliders.begin(), sliders.end(), [](Velkora_Ui_DualSlider* slider)
                                    { return slider->get_config().get_option_a_parameter() != nullptr; });
    ASSERT_NE(found, sliders.end());
    Velkora_Ui_DualSlider& slider = **found;
    Parameter& a = *slider.get_config().get_option_a_parameter();
    Parameter& b = *slider.get_config().get_option_b_parameter();
    // Hovering is enough to open this popup; no click is involved.
    move_to(centre_of(*slider.get_top_button()));
    ASSERT_NE(editor->get_option_popup(), nullptr);
    Velkora_Ui_OptionPopup& popup = *editor->get_option_popup();
    // Beside the top button, and the pointer may go there.
    EXPECT_EQ(popup.getX(), editor->getLocalArea(&slider, slider.get_top_button()->getBounds()).getRight());
    // The pointer has to be inside the popup before the tick, which closes it once the pointer has
    // left. Comparing addresses shows that it is still the same popup.
    move_to(centre_of(popup.get_button_b()));
    tick();
    ASSERT_EQ(editor->get_option_popup(), &popup);

    click(popup.get_button_b());
    EXPECT_TRUE(b.get_value_as_bool());
    // Turning A on has to turn B off by itself.
    click(popup.get_button_a());
    EXPECT_TRUE(a.get_value_as_bool());
    EXPECT_FALSE(b.get_value_as_bool());
    tick();
    EXPECT_EQ(colour_code(popup.get_button_a()), 1.0f);
    EXPECT_EQ(colour_code(popup.get_button_b()), 0.0f);
    write_png(snapshot(), "popup_option");
    // Clicking the option that is on turns it off, so having none on is allowed as well.
    click(popup.get_button_a());
    EXPECT_FALSE(a.get_value_as_bool());

    // Leaving the popup closes it on the next tick.
    move_to(background_point());
    tick();
    EXPECT_EQ(editor->get_option_popup(), nullptr);
}

TEST_F(PopupsTest, MidiLearnPopupShowsAndSetsTheTouchedParametersController)
{
    MidiLearnRouter& router = processor->get_midi_learn_router();
    // Learning has to be on before the step button is touched, because only then does a click open
    // the popup.
    router.toggle_learn();
    juce::TextButton* step = editor->get_switch_button(data().get_arp().step[5]);
    ASSERT_NE(step, nullptr);
    click(*step);
    Velkora_Ui_MainwindowPopup* popup = editor->get_midi_learn_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(&popup->get_midi_control()->get_parameter(), &data().get_arp().step[5]);
    EXPECT_EQ(popup->getY(), step->getBottom());
    // A tolerance of one pixel, as centring an odd width over an even one can't be exact.
    EXPECT_NEAR(popup->getBounds().getCentreX(), step->getBounds().getCentreX(), 1);
    tick();
    write_png(snapshot(), "popup_midi_learn");

    // A number chosen by hand is the controller, taken from whoever had it.
    data().get_arp().step[6].get_midi_control().assign(21, nullptr, processor.get());
    // Ids go through item_id_of because a combo box keeps id 0 for nothing selected, so plain
    // controller numbers starting at 0 wouldn't do.
    popup->get_controller_box().setSelectedId(Velkora_Ui_MainwindowPopup::item_id_of(21), juce::sendNotificationSync);
    EXPECT_EQ(data().get_arp().step[5].get_midi_control().get_controller_number(), 21);
    EXPECT_FALSE(data().get_arp().step[6].get_midi_control().is_assigned());
    // A controller learned from MIDI shows in the box.
    router.choose_target(data().get_arp().step[5], step);
    router.learn_controller(30);
    tick();
    EXPECT_EQ(popup->get_controller_box().getSelectedId(), Velkora_Ui_MainwindowPopup::item_id_of(30));

    // The envelope popup's faders choose their remote controls while learning.
    ASSERT_TRUE(router.is_learning());
    click(*editor->get_envelope_popup_button(input_env(0, 2)));
    const float before = input_env(0, 2).release.get_value();
    // While learning, the drag only picks the remote parameter as the target. The envelope's own
    // value must not move, which is why it was read first.
    drag(envelope_popup()->get_slider(Velkora_Ui_ENVPopup::RELEASE), {0.0f, -30.0f});
    EXPECT_EQ(router.learn_target(), &data().midi_env_release);
    EXPECT_FLOAT_EQ(input_env(0, 2).release.get_value(), before);
    ASSERT_NE(editor->get_midi_learn_popup(), nullptr);

    // Closing the popup also ends learning, so the last click on the step is an ordinary one.
    click(editor->get_midi_learn_popup()->get_close_button());
    EXPECT_EQ(editor->get_midi_learn_popup(), nullptr);
    EXPECT_FALSE(router.is_learning());
    // Learning off: touching a control opens nothing.
    click(*step);
    EXPECT_EQ(editor->get_midi_learn_popup(), nullptr);
}

TEST_F(PopupsTest, EscapeClosesEnvelopeThenModulatorThenEditors)
{
    // With closing on, the clicks that open the next popup or editor would close the earlier ones.
    data().auto_close_env_popup.set_value(0.0f);
    // The opening order differs from the closing order: the modulator popup opens first but closes
    // second. So Escape follows a fixed ranking and doesn't simply undo the latest opening.
    click(*editor->get_mfo_popup_button(data().get_lfo(0)));
    click(*editor->get_envelope_popup_button(input_env(0, 0)));
    click(*editor->find_button("SETUP"));
    // Gathers what is open into one value in closing order, so one comparison also shows that an
    // Escape closed nothing else.
    const auto state = [this]
    {
        return std::make_tuple(editor->get_envelope_popup() != nullptr, editor->get_mfo_popup() != nullptr,
                               editor->get_open_editor() != nullptr);
    };
    EXPECT_EQ(state(), std::make_tuple(true, true, true));
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(state(), std::make_tuple(false, true, true));
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(state(), std::make_tuple(false, false, true));
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(state(), std::make_tuple(false, false, false));
}
}  // namespace
}  // namespace velkora
