#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkora
{
class ButtonFlasher;

// Whoever starts a flasher owns it and deletes it when told it has finished.
class ButtonFlasherOwner
{
public:
    virtual ~ButtonFlasherOwner() = default;

    virtual void flasher_finished(ButtonFlasher& flasher) = 0;
};

// Blinks a button green or red to report whether its action worked: the
// button shows its own colour on every other tick, then gets back the colour
// mode it had. Deleting the flasher early puts the button back at once; its
// owner must delete it before the button.
class ButtonFlasher final : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int INTERVAL_MS = 400;
    static constexpr juce::uint32 SUCCESS_COLOUR = 0xff90ee90;
    static constexpr juce::uint32 FAILURE_COLOUR = 0xffff0000;

    ButtonFlasher(ButtonFlasherOwner& owner, juce::Button& button, bool success, int flashes);
    ~ButtonFlasher() override;

    ButtonFlasher(const ButtonFlasher&) = delete;
    ButtonFlasher& operator=(const ButtonFlasher&) = delete;

    juce::Button* get_button() const { return button.getComponent(); }
    bool is_success() const { return success; }
    int get_flashes() const { return flashes; }

private:
    void timerCallback() override;
    // Deferred from the last tick, so the owner never deletes a timer inside its own callback.
    void handleAsyncUpdate() override;
    void restore();

    ButtonFlasherOwner& owner;
    juce::Component::SafePointer<juce::Button> button;
    // Void when the button had no such property: it then gets none back.
    juce::var previous_use_own_colour;
    bool success;
    int flashes;
    int ticks = 0;
    bool restored = false;
};
}  // namespace velkora
