/*
 * Counts timer ticks, the first taken in the constructor, and turns the button's colour property
 * on at odd ticks and off at even ones. The last tick defers to an async update, which restores
 * the property before telling the owner.
 */
#include "ButtonFlasher.h"

#include "UiLookAndFeel.h"

namespace velkora
{
ButtonFlasher::ButtonFlasher(ButtonFlasherOwner& owner_, juce::Button& button_, bool success_, int flashes_)
    : owner(owner_)
    , button(&button_)
    , previous_use_own_colour(button_.getProperties()[UiLookAndFeel::USE_OWN_COLOUR])
    , success(success_)
    , flashes(flashes_)
{
    // The result shows at once, not a tick later.
    timerCallback();
    if (ticks < 2 * flashes)
        startTimer(INTERVAL_MS);
}

ButtonFlasher::~ButtonFlasher()
{
    stopTimer();
    cancelPendingUpdate();
    restore();
}

void ButtonFlasher::timerCallback()
{
    ++ticks;
    // With flashes = 2, ticks 1 and 3 light the button, tick 2 does not, and tick 4 ends the run
    // after about 1.2 seconds.
    if (ticks >= 2 * flashes)
    {
        stopTimer();
        triggerAsyncUpdate();
        return;
    }
    if (button == nullptr)
        return;
    button->setColour(juce::TextButton::buttonColourId, juce::Colour(success ? SUCCESS_COLOUR : FAILURE_COLOUR));
    button->getProperties().set(UiLookAndFeel::USE_OWN_COLOUR, ticks % 2 == 1);
    button->repaint();
}

void ButtonFlasher::handleAsyncUpdate()
{
    restore();
    // Deletes this flasher: nothing may follow.
    owner.flasher_finished(*this);
}

void ButtonFlasher::restore()
{
    // The destructor calls this again after handleAsyncUpdate(); the flag keeps that second call
    // from overwriting a later change.
    if (restored)
        return;
    restored = true;
    if (button == nullptr)
        return;
    if (previous_use_own_colour.isVoid())
        button->getProperties().remove(UiLookAndFeel::USE_OWN_COLOUR);
    else
        button->getProperties().set(UiLookAndFeel::USE_OWN_COLOUR, previous_use_own_colour);
    button->repaint();
}
}  // namespace velkora
