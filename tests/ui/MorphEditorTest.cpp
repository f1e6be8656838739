/*
 * Drives the morph editor with simulated mouse input and checks what arrives in the synth data.
 * SetUp opens the editor through its main window button, and the tests then compare the four
 * morph_state values, the pad's position and the controls' texts. Text checks that follow a write
 * into the data call tick first, while slider ramps need time on the message loop, so those tests
 * wait with settle_at or run_until.
 */
#include "EditorInput.h"

#include "Velkora_Ui_DragPad.h"
#include "Velkora_Ui_MorphConfig.h"
#include "Velkora_Ui_Refresher.h"

namespace velkora
{
namespace
{
class MorphEditorTest : public test::EditorOnDesktopTest
{
protected:
    // The base SetUp comes first because editor is used right after it. A fatal assertion here
    // keeps the test body from running, so tests use morph without a null check.
    void SetUp() override
    {
        EditorOnDesktopTest::SetUp();
        juce::TextButton* edit = editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_MORPH);
        ASSERT_NE(edit, nullptr);
        click(*edit);
        morph = dynamic_cast<Velkora_Ui_MorphConfig*>(editor->get_open_editor());
        ASSERT_NE(morph, nullptr);
    }

    void tick() { processor->get_refresher()->timerCallback(); }

    std::array<float, 4> sliders() const
    {
        return {data().morph_state[0].get_value(), data().morph_state[1].get_value(),
                data().morph_state[2].get_value(), data().morph_state[3].get_value()};
    }

    // Turns a share of the pad into editor coordinates. Shares outside 0 to 1 are allowed: on a
    // pad 200 wide, x = 1.6 lands 120 pixels beyond the right edge.
    juce::Point<float> on_pad(float x, float y) const
    {
        const DragPad& pad = morph->get_drag_pad().get_drag_pad();
        return editor->getLocalPoint(&pad, juce::Point<float>(x * pad.getWidth(), y * pad.getHeight()));
    }

    // A drag from the pad's centre to a place given as a share of the pad.
    void drag_pad_to(float x, float y)
    {
        press_at(on_pad(0.5f, 0.5f));
        constexpr int steps = 4;
        const juce::Point<float> from = on_pad(0.5f, 0.5f);
        const juce::Point<float> to = on_pad(x, y);
        // Moves a quarter of the way per step, the last one landing on the target before the
        // release. The cast matters: integer division would give 0 until the last step.
        for (int step = 1; step <= steps; ++step)
            mouse(from + (to - from) * (static_cast<float>(step) / steps),
                  juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        release_at(to);
    }

    // The comparison is exact, so a ramp has to end on its target and not merely near it.
    bool settle_at(const std::array<float, 4>& expected)
    {
        return run_until([&] { return sliders() == expected; }, 5000);
    }

    Velkora_Ui_MorphConfig* morph = nullptr;
};

TEST_F(MorphEditorTest, BoxesListBanksAToDUnderHeadingsAndLoadIntoOneSideOfOneGroup)
{
    const auto& names = data().get_program_names();
    juce::ComboBox& box = morph->get_program_box(2, false);
    int listed = 0;
    // Headings need no allowance, because getNumItems leaves them out of its count.
    for (int bank = 0; bank < Velkora_Ui_MorphConfig::LISTED_BANKS; ++bank)
        listed += names[static_cast<std::size_t>(bank)].size();
    EXPECT_EQ(box.getNumItems(), listed);
    ASSERT_GT(names[1].size(), 1);
    // The second program of bank B.
    const int id = morph->get_first_id_of_bank(1) + 1;
    // Read before the choice, so the checks below can show that the other group and the other side
    // kept their programs.
    const juce::String other_box_text = morph->get_program_box(0, false).getText();
    const juce::String right_text = data().get_morph_source_name(2, true);
    box.setSelectedId(id, juce::sendNotificationSync);
    EXPECT_EQ(data().get_morph_source_name(2, false), names[1][1]);
    EXPECT_EQ(box.getText(), names[1][1]);
    EXPECT_EQ(data().get_morph_source_name(2, true), right_text);
    EXPECT_EQ(morph->get_program_box(0, false).getText(), other_box_text);
    EXPECT_EQ(data().get_morph_source_name(0, false), other_box_text);
}

TEST_F(MorphEditorTest, SetToCurrentCopiesTheSoundAndNamesTheSideUser)
{
    Parameter& wave = data().get_osc(1).wave;
    // Both sides start with a library program, so a later "USER" can only come from the set
    // buttons.
    data().get_program_library().load_program_to_morph_side(0, false, 0, 0);
    data().get_program_library().load_program_to_morph_side(0, true, 0, 0);
    const juce::String left_name = data().get_morph_source_name(0, false);
    ASSERT_NE(left_name, "USER");
    wave.set_value(wave.get_info().max_value);
    click(morph->get_set_button(0, Velkora_Ui_MorphConfig::RIGHT));
    EXPECT_EQ(data().get_morph_source_name(0, true), "USER");
    EXPECT_EQ(data().get_morph_source_name(0, false), left_name);
    EXPECT_FLOAT_EQ(data().get_right_morph_data(0).get_osc(1).wave.get_value(), wave.get_info().max_value);
    click(morph->get_set_button(3, Velkora_Ui_MorphConfig::BOTH));
    EXPECT_EQ(data().get_morph_source_name(3, false), "USER");
    EXPECT_EQ(data().get_morph_source_name(3, true), "USER");
    tick();
    EXPECT_EQ(morph->get_program_box(0, true).getText(), "USER");
}

TEST_F(MorphEditorTest, MotorTimeTextSwitchesToSecondsAtOneSecond)
{
    // 999 and 1000 stand on either side of the switch, and 1540 shows that seconds carry one
    // decimal.
    const std::pair<int, const char*> cases[] = {{20, "20@ms"}, {999, "999@ms"}, {1000, "1@s"}, {1540, "1.5@s"}};
    for (const auto& [milliseconds, text] : cases)
    {
        data().morph_motor_time.set_value(static_cast<float>(milliseconds));
        tick();
        EXPECT_EQ(morph->get_smooth_knob().getProperties()[UiLookAndFeel::KNOB_TEXT].toString(), text);
    }
    morph->get_smooth_knob().setValue(300.0, juce::sendNotificationSync);
    EXPECT_EQ(data().morph_motor_time.get_value_as_int(), 300);
}

TEST_F(MorphEditorTest, PadTargetsFollowThePositionWithinTheirRange)
{
    struct Case
    {
        float x;
        float y;
        std::array<float, 4> targets;
    };
    // Groups 0 to 3 belong to the corners clockwise from the top left. Halfway from the centre to
    // a corner gives its group 0.5, and halfway to the right edge gives 0.25 to both right-hand
    // groups.
    const Case cases[] = {
        {0.5f, 0.5f, {0, 0, 0, 0}},  {0.0f, 0.0f, {1, 0, 0, 0}},    {1.0f, 0.0f, {0, 1, 0, 0}},
        {1.0f, 1.0f, {0, 0, 1, 0}},  {0.0f, 1.0f, {0, 0, 0, 1}},    {0.25f, 0.25f, {0.5f, 0, 0, 0}},
        {0.75f, 0.5f, {0, 0.25f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        const std::array<float, 4> targets = DragPad::targets_at(c.x, c.y);
        for (std::size_t m = 0; m < 4; ++m)
            EXPECT_NEAR(targets[m], c.targets[m], 1.0e-6f) << c.x << ", " << c.y << " group " << m;
    }
}

TEST_F(MorphEditorTest, DraggingRampsTheSlidersAndStopsAtThePadsEdges)
{
    data().morph_motor_time.set_value(100.0f);
    // Beyond the top-right corner: held at the corner.
    drag_pad_to(1.6f, -0.7f);
    EXPECT_EQ(morph->get_drag_pad().get_position(), juce::Point<float>(1.0f, 0.0f));
    EXPECT_TRUE(settle_at({0, 1, 0, 0}));
    // Beyond the bottom-left one.
    drag_pad_to(-2.0f, 3.0f);
    EXPECT_EQ(morph->get_drag_pad().get_position(), juce::Point<float>(0.0f, 1.0f));
    EXPECT_TRUE(settle_at({0, 0, 0, 1}));

    // A double click while the ramps run replaces them with ramps to the left sides.
    data().morph_motor_time.set_value(2000.0f);
    drag_pad_to(0.0f, 0.0f);
    // About 60 of 2000 ms, or 3% of the ramp. Slider 0 starts from 0 because the previous drag
    // settled there, so it must now be strictly between its ends.
    run_message_loop(60);
    const float moving = data().morph_state[0].get_value();
    EXPECT_GT(moving, 0.0f);
    EXPECT_LT(moving, 1.0f);
    // Shortened before the double click, so the ramps that it starts finish quickly.
    data().morph_motor_time.set_value(100.0f);
    double_click(morph->get_drag_pad().get_drag_pad());
    EXPECT_EQ(morph->get_drag_pad().get_position(), juce::Point<float>(0.5f, 0.5f));
    EXPECT_TRUE(settle_at({0, 0, 0, 0}));
    write_png(snapshot(), "morph_editor");
}

TEST_F(MorphEditorTest, TwentyMillisecondsReachTheTargetInOneStep)
{
    data().morph_motor_time.set_value(20.0f);
    // The wait below ends at the first non-zero value it sees, so a ramp of several steps would
    // most likely be caught at a fraction.
    drag_pad_to(1.0f, 1.0f);
    // The first value the slider takes is already the target.
    ASSERT_TRUE(run_until([this] { return data().morph_state[2].get_value() != 0.0f; }, 5000));
    EXPECT_FLOAT_EQ(data().morph_state[2].get_value(), 1.0f);
}
}  // namespace
}  // namespace velkora
