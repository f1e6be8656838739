/*
 * Feeds made-up pointer, key and modifier events to an open editor and records the parameter
 * gestures it reports. The editor must be on the desktop first, since only then does it have a
 * peer to take the events. Clicks, double clicks and drags are built from single mouse events,
 * which share one advancing clock and one set of held modifiers.
 */
#pragma once

#include "EditorFixture.h"
#include "UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velkora::test
{
// The editor on the desktop, driven the way the windowing system drives it:
// pointer, keys and modifiers go in through the window's peer.
class EditorOnDesktopTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        ASSERT_NE(editor->getPeer(), nullptr);
    }

    void TearDown() override
    {
        // This is static state of JUCE, so a modifier still held here would carry over into the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        EditorFixture::TearDown();
    }

    juce::Point<float> centre_of(const juce::Component& component) const
    {
        return editor->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
    }

    void mouse(juce::Point<float> at, juce::ModifierKeys modifiers)
    {
        // Each event a little later than the last, as real ones are.
        event_time += 30;
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, modifiers,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, event_time);
    }

    void move_to(juce::Point<float> at) { mouse(at, held_modifiers); }
    void press_at(juce::Point<float> at)
    {
        // A move without a button comes first, so that the pointer is already over the target when
        // the button goes down.
        mouse(at, held_modifiers);
        mouse(at, held_modifiers.withFlags(juce::ModifierKeys::leftButtonModifier));
    }
    // Leaving out the button flag is what makes this a release.
    void release_at(juce::Point<float> at) { mouse(at, held_modifiers); }
    void click(const juce::Component& component)
    {
        const juce::Point<float> at = centre_of(component);
        press_at(at);
        release_at(at);
    }
    void drag(const juce::Component& component, juce::Point<float> by)
    {
        const juce::Point<float> from = centre_of(component);
        press_at(from);
        // A drag by 50 pixels arrives as moves to 10, 20, 30, 40 and 50, with the button held
        // throughout.
        constexpr int steps = 5;
        for (int step = 1; step <= steps; ++step)
            mouse(from + by * (static_cast<float>(step) / steps),
                  held_modifiers.withFlags(juce::ModifierKeys::leftButtonModifier));
        release_at(from + by);
    }
    void double_click(const juce::Component& component)
    {
        click(component);
        // The second press comes 100 ms after the first, at the same spot.
        event_time += 10;
        click(component);
    }

    void press_key(const juce::KeyPress& key) { editor->getPeer()->handleKeyPress(key); }
    void hold_modifiers(juce::ModifierKeys modifiers)
    {
        held_modifiers = modifiers;
        // Set before the peer is told, because that call carries no modifiers itself.
        juce::ModifierKeys::currentModifiers = modifiers;
        editor->getPeer()->handleModifierKeysChange();
    }
    void type_text(const juce::String& text)
    {
        for (const juce::juce_wchar character : text)
            press_key(juce::KeyPress(static_cast<int>(character), {}, character));
    }

    static void run_message_loop(int milliseconds) { ui_test::run_message_loop(milliseconds); }
    static bool run_until(const std::function<bool()>& done, int timeout_ms)
    {
        return ui_test::run_message_loop_until(done, timeout_ms);
    }

    juce::int64 event_time = juce::Time::currentTimeMillis();
    juce::ModifierKeys held_modifiers;
};

// Records the gestures the editor reports to the host.
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    // A complete gesture on parameter 3 is recorded as {3, true} followed by {3, false}.
    struct Gesture
    {
        int index;
        bool begin;
        bool operator==(const Gesture&) const = default;
    };

    // Must be overridden because the listener declares it pure virtual; value changes are not
    // recorded.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        gestures.push_back({index, true});
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        gestures.push_back({index, false});
    }

    std::vector<Gesture> gestures;
};
}  // namespace velkora::test
