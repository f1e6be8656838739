#include "EditorInput.h"

#include "Velkora_Ui_GlobalSettings.h"
#include "Velkora_Ui_Info.h"
#include "Velkora_Ui_Refresher.h"
#include "velkora_ui_Credits.h"
#include "velkora_ui_Overlay.h"

namespace velkora
{
namespace
{
class EditorWindowsTest : public test::EditorOnDesktopTest
{
protected:
    void tick() { processor->get_refresher()->timerCallback(); }
    void ctrl_key(char key)
    {
        press_key(juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, juce::CharacterFunctions::toLowerCase(key)));
    }
};

TEST_F(EditorWindowsTest, ModeButtonsOpenTheirWindowsInTheEditorArea)
{
    struct Case
    {
        int kind;
        std::function<bool(juce::Component*)> is_kind;
        const char* snapshot;
    };
    const Case cases[] = {
        {Velkora_Ui_Mainwindow::EDITOR_SETUP,
         [](juce::Component* c) { return dynamic_cast<Velkora_Ui_GlobalSettings*>(c) != nullptr; }, "window_setup"},
        {Velkora_Ui_Mainwindow::EDITOR_INFO,
         [](juce::Component* c) { return dynamic_cast<Velkora_Ui_Info*>(c) != nullptr; }, "window_info"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snapshot);
        click(*editor->get_editor_button(c.kind));
        ASSERT_TRUE(c.is_kind(editor->get_open_editor()));
        tick();
        write_png(snapshot(), c.snapshot);
        // Other windows are not re-made on a resize, only laid out again.
        juce::Component* open = editor->get_open_editor();
        editor->setSize(editor->getWidth() * 9 / 10, editor->getHeight() * 9 / 10);
        EXPECT_EQ(editor->get_open_editor(), open);
        press_key(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_EQ(editor->get_open_editor(), nullptr);
    }
}

TEST_F(EditorWindowsTest, ShortcutsShowTheOverlayAndTheCreditsOverEverything)
{
    click(*editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_MORPH));
    ctrl_key('W');
    ASSERT_TRUE(editor->get_overlay()->isVisible());
    EXPECT_EQ(editor->get_overlay()->getBounds(), editor->getLocalBounds());
    EXPECT_GT(editor->getIndexOfChildComponent(editor->get_overlay()),
              editor->getIndexOfChildComponent(editor->get_open_editor()));
    write_png(snapshot(), "window_overlay");
    ctrl_key('W');
    ctrl_key('I');
    ASSERT_TRUE(editor->get_credits()->isVisible());
    EXPECT_EQ(editor->getLocalBounds().getCentre(), editor->get_credits()->getBounds().getCentre());
    tick();
    write_png(snapshot(), "window_credits");
    ctrl_key('A');
    EXPECT_FALSE(editor->get_credits()->isVisible());
}

TEST_F(EditorWindowsTest, CreditsTriggerOverTheLogoFollowsTheTooltipsSetting)
{
    juce::Component* poper = nullptr;
    for (juce::Component* child : editor->getChildren())
        if (dynamic_cast<CreditsPoper*>(child) != nullptr)
            poper = child;
    ASSERT_NE(poper, nullptr);
    for (const bool tooltips : {false, true})
    {
        data().show_tooltips.set_value(tooltips ? 1.0f : 0.0f);
        move_to(centre_of(*poper));
        EXPECT_EQ(editor->get_credits()->isVisible(), tooltips);
        move_to(centre_of(*editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_SETUP)));
        EXPECT_FALSE(editor->get_credits()->isVisible());
    }
}
}  // namespace
}  // namespace velkora
