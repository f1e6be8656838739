#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velkora
{
// The looper's hold-to-clear countdown on its "FILL" button: the caption counts
// down from 3.2 seconds and the record buffer is cleared at the end, if the
// pointer is still on the button (or in any case, when forced). Stopping early
// clears nothing; either way the caption comes back.
class ChorusCleaner : private juce::Timer
{
public:
    static constexpr int TICK_MS = 100;
    // Ticks until the end: 3.2 seconds.
    static constexpr int LAST_TICK = 32;

    // pointer_on_button answers whether the pointer is on the button now.
    ChorusCleaner(juce::Button& button, bool forced, std::function<bool()> pointer_on_button,
                  std::function<void()> clear_record);
    ~ChorusCleaner() override;

    bool is_running() const { return isTimerRunning(); }
    bool is_forced() const { return forced; }
    // The caption at tick count c: "CLR 2.8" on even ticks, empty on odd ones.
    static juce::String caption_at(int count);

private:
    void timerCallback() override;
    void finish();

    juce::Component::SafePointer<juce::Button> button;
    const juce::String original_caption;
    const bool forced;
    std::function<bool()> pointer_on_button;
    std::function<void()> clear_record;
    int count = 0;
};
}  // namespace velkora
