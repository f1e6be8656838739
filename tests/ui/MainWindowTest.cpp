/*
 * Checks the window as a whole: painted colours, layout and scaling, tooltips, and what is left
 * once it closes. Resizing the editor stores the scale as a parameter, whereas a changed scale
 * parameter is applied through update_size(). A loaded theme is found in the look and feel's theme
 * table at once but reaches the component colours with the refresher's next tick. Tests that need
 * key presses, pointer moves or a display use the fixture that puts the editor on the desktop; the
 * others use the plain one and compare pixels of a snapshot or call the editor directly.
 */
#include "EditorFixture.h"
#include "EditorInput.h"

#include "MainWindowLayout.h"
#include "MidiLearnRouter.h"
#include "Velkora_Ui_Refresher.h"

#include "files/ThemeFiles.h"

#include <chrono>
#include <future>

namespace velkora
{
namespace
{
using MainWindowTest = test::EditorFixture;

// The expected colour comes from the themes now loaded, not from constants, so the same check
// works for any theme.
juce::Colour theme_colour(const UiLookAndFeel& look, SectionThemes::Section section, SectionTheme::Slot slot)
{
    return juce::Colour(look.get_themes()[section].colours[slot]);
}

// A point inside a design rectangle that no control or caption covers (near its
// top left, past the rounded corner), in the pixels of a window of this size.
juce::Point<int> free_point_of(layout::Box box, const juce::Component& window)
{
    constexpr float inset_x = 12.0f;
    constexpr float inset_y = 2.0f;
    // Width and height are rounded to whole pixels separately, so each axis gets its own factor.
    // In a window of the design size both are 1, and a box at y = 600 gives the row 602.
    const float sx = static_cast<float>(window.getWidth()) / layout::DESIGN_WIDTH;
    const float sy = static_cast<float>(window.getHeight()) / layout::DESIGN_HEIGHT;
    return {juce::roundToInt((static_cast<float>(box.x) + inset_x) * sx),
            juce::roundToInt((static_cast<float>(box.y) + inset_y) * sy)};
}

TEST_F(MainWindowTest, PaintsEverySectionInItsThemeAtEveryScale)
{
    struct Case
    {
        float scale;
        const char* theme;  // null: the default theme
    };
    // A loaded theme stays loaded, so the two default cases come before the one that loads
    // another.
    for (const Case& c : {Case{0.7f, nullptr}, Case{1.0f, nullptr}, Case{0.7f, "LIGHT1"}})
    {
        SCOPED_TRACE(c.scale);
        if (c.theme != nullptr)
        {
            ASSERT_TRUE(data().load_theme(c.theme)) << c.theme;
        }
        editor->setSize(juce::roundToInt(layout::DESIGN_WIDTH * c.scale),
                        juce::roundToInt(layout::DESIGN_HEIGHT * c.scale));
        // The size was rounded to whole pixels, so the scale worked out from it can differ
        // slightly from the one asked for.
        EXPECT_NEAR(data().ui_scale_factor.get_value(), c.scale, 0.01f);
        const juce::Image image = snapshot();
        write_png(image, juce::String("main_window_") + (c.theme != nullptr ? c.theme : "default") + "_"
                             + juce::String(c.scale, 1));

        for (const layout::Section& section : layout::SECTIONS)
        {
            // Sections without a caption hold the logo and buttons; the rest show their own colour.
            if (*section.caption == '\0')
                continue;
            SCOPED_TRACE(section.caption);
            const juce::Point<int> at = free_point_of(section.bounds, *editor);
            EXPECT_EQ(image.getPixelAt(at.x, at.y),
                      theme_colour(look_and_feel(), section.theme, SectionTheme::AREA_COLOUR));
        }
        // Between the sections: the background.
        const juce::Point<int> gap = free_point_of({0, 600, 10, 10}, *editor);
        // Just the row is taken from the scaled point. The column is fixed at 1, next to the left
        // edge of the window, at every scale.
        EXPECT_EQ(image.getPixelAt(1, gap.y),
                  theme_colour(look_and_feel(), SectionThemes::SECTION_BACKGROUND, SectionTheme::AREA_COLOUR));
    }
}

// The keyboard's separators take the background set's area colour.
TEST_F(MainWindowTest, AThemeLoadedLaterShowsOnTheNextRefresh)
{
    const int keyboard_separator = juce::MidiKeyboardComponent::keySeparatorLineColourId;
    // Loading and applying one theme first gives a known start, whatever theme was in use before.
    ASSERT_TRUE(data().load_theme("DARK"));
    processor->get_refresher()->timerCallback();
    ASSERT_TRUE(data().load_theme("LIGHT1"));
    // The expected colour is read before the tick, because the theme table already holds the new
    // theme while findColour() still returns the old one.
    const juce::Colour background = theme_colour(look_and_feel(), SectionThemes::SECTION_BACKGROUND,
                                                 SectionTheme::AREA_COLOUR);
    // This assertion covers two things: the themes differ in this colour, and loading alone has
    // not applied it. Without it the last check could pass with no refresh at all.
    ASSERT_NE(look_and_feel().findColour(keyboard_separator), background) << "the themes should differ";
    processor->get_refresher()->timerCallback();
    EXPECT_EQ(look_and_feel().findColour(keyboard_separator), background);
}

TEST_F(MainWindowTest, LaysOutChildrenInProportionAndShowsTheKeyboardFromC1)
{
    editor->setSize(layout::DESIGN_WIDTH, layout::DESIGN_HEIGHT);
    EXPECT_EQ(editor->get_keyboard().getBounds(), layout::KEYBOARD.rect());
    EXPECT_EQ(editor->get_meter().getBounds(), layout::OUTPUT_METER.rect());
    // Twice the design size keeps the factor whole, so the scaled bounds can be compared exactly.
    editor->setSize(layout::DESIGN_WIDTH * 2, layout::DESIGN_HEIGHT * 2);
    EXPECT_EQ(editor->get_keyboard().getBounds(), layout::KEYBOARD.rect() * 2);
    EXPECT_FLOAT_EQ(data().ui_scale_factor.get_value(), 2.0f);

    juce::MidiKeyboardComponent& keyboard = editor->get_keyboard();
    EXPECT_EQ(keyboard.getRangeStart(), layout::KEYBOARD_LOWEST_NOTE);
    EXPECT_EQ(keyboard.getRangeEnd(), layout::KEYBOARD_HIGHEST_NOTE);
    EXPECT_EQ(keyboard.getLowestVisibleKey(), layout::KEYBOARD_FIRST_VISIBLE_NOTE);
    // The visible keys fill the width: the last one ends at the right edge.
    const juce::Rectangle<float> last_key = keyboard.getRectangleForKey(layout::KEYBOARD_HIGHEST_NOTE);
    // The key positions are fractions of a pixel and the component has a whole width, hence the
    // tolerance of 2 pixels.
    EXPECT_NEAR(last_key.getRight(), static_cast<float>(keyboard.getWidth()), 2.0f);
}

using MainWindowOnDesktopTest = test::EditorOnDesktopTest;

TEST_F(MainWindowOnDesktopTest, CtrlPlusAndMinusScaleTheWindowWithinTheDisplay)
{
    const juce::Rectangle<int> user_area =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(editor->getScreenBounds())->userArea;
    // Starting small leaves room to grow before the display limits the size. Setting the parameter
    // does not resize the window here, so update_size() has to follow.
    data().ui_scale_factor.set_value(0.6f);
    editor->update_size();
    const int smallest = editor->getHeight();

    // The plus sign shares its key with the equals sign on many keyboards, so Ctrl with '=' has to
    // enlarge too. The number pad's plus has a key code of its own and is tried next.
    press_key(juce::KeyPress('=', juce::ModifierKeys::ctrlModifier, '='));
    EXPECT_GT(editor->getHeight(), smallest);
    press_key(juce::KeyPress(juce::KeyPress::numberPadAdd, juce::ModifierKeys::ctrlModifier, '+'));
    const int grown = editor->getHeight();
    press_key(juce::KeyPress('-', juce::ModifierKeys::ctrlModifier, '-'));
    EXPECT_LT(editor->getHeight(), grown);

    // A hundred presses are far more than needed to reach the limit, so the size after the loop is
    // the largest one allowed.
    for (int i = 0; i < 100; ++i)
        press_key(juce::KeyPress('+', juce::ModifierKeys::ctrlModifier, '+'));
    EXPECT_LE(editor->getHeight(), juce::roundToInt(Velkora_Ui_Mainwindow::MAX_SCREEN_SHARE * user_area.getHeight()));
    EXPECT_LE(editor->getWidth(), user_area.getWidth());
    // The limit must shrink both sides together: cutting just the height or just the width would
    // change the ratio.
    EXPECT_NEAR(static_cast<float>(editor->getWidth()) / static_cast<float>(editor->getHeight()), layout::DESIGN_RATIO,
                0.01f);
    // Presses beyond the limit do not pile up: one step back shrinks at once.
    const int largest = editor->getHeight();
    press_key(juce::KeyPress('-', juce::ModifierKeys::ctrlModifier, '-'));
    EXPECT_LT(editor->getHeight(), largest);
}

// The tooltip window polls the pointer: it lives only while the pointer is over the editor.
TEST_F(MainWindowOnDesktopTest, TooltipsFollowThePointerIntoAndOutOfTheWindow)
{
    ASSERT_TRUE(data().show_tooltips.get_value_as_bool());
    EXPECT_EQ(editor->get_tooltip_window(), nullptr);
    move_to(editor->getLocalBounds().getCentre().toFloat());
    ASSERT_NE(editor->get_tooltip_window(), nullptr);
    // A component without a look and feel of its own or from a parent falls back to the global
    // default, so this one is checked explicitly.
    EXPECT_EQ(&editor->get_tooltip_window()->getLookAndFeel(), processor->get_look_and_feel());
    // Moving onto a child makes the pointer leave the editor component itself, although it is
    // still inside the window. That must not remove the tooltips.
    move_to(editor->get_keyboard().getBounds().getCentre().toFloat());
    EXPECT_NE(editor->get_tooltip_window(), nullptr) << "still inside, over a child";
    move_to({-50.0f, -50.0f});
    EXPECT_EQ(editor->get_tooltip_window(), nullptr);
}

// A single Escape has to end both states, so they are set up together.
TEST_F(MainWindowOnDesktopTest, EscapeEndsLearningAndReleasesShift)
{
    MidiLearnRouter& router = processor->get_midi_learn_router();
    router.toggle_learn();
    data().shift.set_value(1.0f);
    ASSERT_TRUE(router.is_waiting_for_target());
    press_key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(router.is_waiting_for_target());
    EXPECT_FALSE(data().shift.get_value_as_bool());
}

// A controller learned on the audio thread must not wait for the message
// thread (which here is busy running this test); the highlight goes on the
// next refresh, and no highlighted component survives the window.
TEST_F(MainWindowTest, ALearnedControllerReturnsAtOnceAndTheRefreshClearsTheHighlight)
{
    MidiLearnRouter& router = processor->get_midi_learn_router();
    // The router takes any component as the one to highlight; the meter is simply at hand.
    juce::Component& target = editor->get_meter();
    router.choose_target(data().volume, &target);
    ASSERT_EQ(look_and_feel().get_highlighted_component(), &target);

    // The async policy forces a thread of its own. A deferred call would not start until someone
    // waited for its result, and wait_for() would not report it as ready.
    auto learned = std::async(std::launch::async,
                              [&router]
                              {
                                  router.handle_controller(1, 21, 64);
                              });
    // This thread does not run the message loop while it waits, so a handler that needed the
    // message thread would still be stuck after 5 seconds.
    ASSERT_EQ(learned.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(data().volume.get_midi_control().get_controller_number(), 21);
    EXPECT_EQ(look_and_feel().get_highlighted_component(), &target) << "cleared by the refresh, not the audio thread";

    processor->get_refresher()->timerCallback();
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);

    // A new target sets the highlight again, so closing the editor has something to clear, this
    // time without a tick.
    router.choose_target(data().glide, &target);
    editor.reset();
    EXPECT_EQ(look_and_feel().get_highlighted_component(), nullptr);
    EXPECT_EQ(processor->get_refresher()->registered_count(), 0);
    // With nothing registered any more, the refresher must also have stopped its timer.
    EXPECT_FALSE(processor->get_refresher()->isTimerRunning());
}

TEST_F(MainWindowTest, EveryEditorDrawsWithItsOwnProcessorsLookAndFeel)
{
    VelkoraAudioProcessor other;
    // The editor is declared after its processor, so it is destroyed first, while the processor
    // still exists.
    std::unique_ptr<juce::AudioProcessorEditor> other_editor(other.createEditorIfNeeded());
    EXPECT_EQ(&editor->getLookAndFeel(), processor->get_look_and_feel());
    EXPECT_EQ(&other_editor->getLookAndFeel(), other.get_look_and_feel());
    // The global default must stay untouched, since two processors in one process would otherwise
    // overwrite each other's look.
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), processor->get_look_and_feel());
    // The tooltip window is asked for directly, because no pointer moves over the editor in this
    // test.
    editor->update_tooltip_window(true);
    ASSERT_NE(editor->get_tooltip_window(), nullptr);
    EXPECT_EQ(&editor->get_tooltip_window()->getLookAndFeel(), processor->get_look_and_feel());
}
}  // namespace
}  // namespace velkora
