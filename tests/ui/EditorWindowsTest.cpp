/*
 * Drives a live editor with clicks, key presses and pointer moves, and checks which window,
 * overlay or credits panel is showing afterwards. The refresher's timer callback is called by
 * hand, so a test decides when a periodic update has run before it takes a picture or reads the
 * meter. Two tests also feed audio through the processor: one from a second thread while windows
 * come and go, one on the test's own thread. Both call prepare_to_play before the first block.
 */
#include "EditorInput.h"

#include "MidiLearnRouter.h"
#include "Velkora_Ui_GlobalSettings.h"
#include "Velkora_Ui_Info.h"
#include "Velkora_Ui_Refresher.h"
#include "velkora_ui_Credits.h"
#include "velkora_ui_Overlay.h"

#include <atomic>
#include <thread>

namespace velkora
{
namespace
{
class EditorWindowsTest : public test::EditorOnDesktopTest
{
protected:
    // Runs the refresher's callback directly, so the update is finished on return instead of at
    // some later timer tick.
    void tick() { processor->get_refresher()->timerCallback(); }
    void ctrl_key(char key)
    {
        // The key code is the letter as given and the text character its lower-case form:
        // ctrl_key('W') sends code 'W' with text 'w'.
        press_key(juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, juce::CharacterFunctions::toLowerCase(key)));
    }
};

TEST_F(EditorWindowsTest, ModeButtonsOpenTheirWindowsInTheEditorArea)
{
    struct Case
    {
        int kind;
        // A dynamic_cast of null gives null, so a window that did not open fails this test just
        // like one of the wrong class.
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
    // With a window open, the order check below has something to compare: JUCE paints a child with
    // a higher index later, so it ends up on top.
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
    // The trigger is found by its type among the editor's direct children. If there is none the
    // pointer stays null, and the assertion stops the test before it is dereferenced.
    for (juce::Component* child : editor->getChildren())
        if (dynamic_cast<CreditsPoper*>(child) != nullptr)
            poper = child;
    ASSERT_NE(poper, nullptr);
    for (const bool tooltips : {false, true})
    {
        data().show_tooltips.set_value(tooltips ? 1.0f : 0.0f);
        move_to(centre_of(*poper));
        EXPECT_EQ(editor->get_credits()->isVisible(), tooltips);
        // The pointer has to leave the trigger before the next round, or the following move would
        // not count as entering it.
        move_to(centre_of(*editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_SETUP)));
        EXPECT_FALSE(editor->get_credits()->isVisible());
    }
}

// Every kind of window opened and closed while an audio thread plays a note:
// nothing may outlive its window, and the note plays on afterwards.
TEST_F(EditorWindowsTest, WindowsOpenAndCloseRepeatedlyWhileAnAudioThreadPlays)
{
    constexpr int block = 256;
    prepare_to_play(block);
    std::atomic<bool> running{true};
    std::atomic<float> peak{0.0f};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, block);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
            while (running.load())
            {
                processor->processBlock(buffer, midi);
                // The note-on goes in with the first block. No note-off follows, so the note stays
                // held for the whole run.
                midi.clear();
                peak.store(std::max(peak.load(), buffer.getMagnitude(0, block)));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    const int kinds[] = {Velkora_Ui_Mainwindow::EDITOR_OSCILLOSCOPE, Velkora_Ui_Mainwindow::EDITOR_SETUP,
                         Velkora_Ui_Mainwindow::EDITOR_MORPH, Velkora_Ui_Mainwindow::EDITOR_INFO};
    MidiLearnRouter& router = processor->get_midi_learn_router();
    // The different remainders vary what is opened together: cycle 0 takes mfo 0 and the
    // oscilloscope, cycle 7 takes mfo 3 and the info window.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        click(*editor->get_envelope_popup_button(data().get_flt(cycle % 3).get_input_env(cycle % 3)));
        click(*editor->get_mfo_popup_button(data().get_mfo(cycle % 4)));
        click(*editor->get_editor_button(kinds[cycle % 4]));
        if (cycle % 5 == 0)
        {
            router.toggle_learn();
            click(*editor->get_switch_button(data().get_arp().step[cycle % 16]));
        }
        tick();
        // Escape is pressed on even cycles only. The editor is replaced on cycles 9, 19 and so on,
        // which are odd, so it is destroyed with whatever the clicks left open.
        if (cycle % 2 == 0)
            for (int press = 0; press < 3; ++press)
                press_key(juce::KeyPress(juce::KeyPress::escapeKey));
        tick();
        if (cycle % 10 == 9)
        {
            // The whole window goes too, with whatever it has open.
            editor.reset();
            // The old editor has to be gone by now, because createEditorIfNeeded returns the
            // active editor for as long as there is one.
            editor.reset(dynamic_cast<Velkora_Ui_Mainwindow*>(processor->createEditorIfNeeded()));
            ASSERT_NE(editor, nullptr);
            editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            editor->setVisible(true);
        }
        // A learn still active is ended here, so the next toggle_learn starts from off again.
        if (router.is_learning())
            router.clear_learn();
    }
    editor.reset();
    EXPECT_EQ(processor->get_refresher()->registered_count(), 0);
    EXPECT_FALSE(processor->is_oscilloscope_open());
    peak.store(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running.store(false);
    // The thread uses running and peak by reference, so it has to end before they go out of scope.
    audio.join();
    EXPECT_GT(peak.load(), 0.001f) << "the note plays on";
}
TEST_F(EditorWindowsTest, ScopeShowsAPlayingNoteWhileTheMeterIsLit)
{
    constexpr int block = 256;
    prepare_to_play(block);
    click(*editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_OSCILLOSCOPE));
    ASSERT_TRUE(processor->is_oscilloscope_open());
    EXPECT_TRUE(data().is_osci_open.get_value_as_bool());

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 45, 0.9f), 0);
    for (int i = 0; i < 200; ++i)
    {
        processor->processBlock(buffer, midi);
        midi.clear();
    }
    // Processing ran on this thread, so all 200 blocks of 256 samples, 51200 in total, are through
    // before the tick that precedes the meter check.
    tick();
    EXPECT_GT(editor->get_meter().get_lit_segments(), 0);
    editor->get_open_editor()->repaint();
    write_png(snapshot(), "window_scope_note_meter");

    // Closed, the scope is gone from the processor; the setting follows.
    click(*editor->get_editor_button(Velkora_Ui_Mainwindow::EDITOR_OSCILLOSCOPE));
    EXPECT_FALSE(processor->is_oscilloscope_open());
    EXPECT_FALSE(data().is_osci_open.get_value_as_bool());
}
}  // namespace
}  // namespace velkora
