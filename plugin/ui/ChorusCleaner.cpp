/*
 * Counts 100 ms ticks, writing the time left on the button at even ticks and a blank at odd ones.
 * The last tick may clear the record, then finish() stops the timer and restores the caption, as
 * destruction does at any point.
 */
#include "ChorusCleaner.h"

namespace velkora
{
namespace
{
constexpr int TICKS_PER_SECOND = 10;
constexpr const char* CAPTION_PREFIX = "CLR ";
}  // namespace

ChorusCleaner::ChorusCleaner(juce::Button& target, bool is_forced, std::function<bool()> pointer_on,
                             std::function<void()> clear)
    : button(&target)
    , original_caption(target.getButtonText())
    , forced(is_forced)
    , pointer_on_button(std::move(pointer_on))
    , clear_record(std::move(clear))
{
    startTimer(TICK_MS);
}

ChorusCleaner::~ChorusCleaner()
{
    finish();
}

juce::String ChorusCleaner::caption_at(int ticks)
{
    if (ticks % 2 != 0)
        return {};
    // Counted in tenths, so 3, 2 and 1 read "3.0", "2.0", "1.0" like the rest.
    const int tenths = LAST_TICK - ticks;
    return CAPTION_PREFIX + juce::String(tenths / TICKS_PER_SECOND) + "." + juce::String(tenths % TICKS_PER_SECOND);
}

void ChorusCleaner::timerCallback()
{
    ++count;
    if (count >= LAST_TICK)
    {
        // The pointer is asked about only here, so leaving and returning during the countdown
        // still clears. A deleted button counts as not held, but a forced run clears even then.
        const bool held_over = button != nullptr && pointer_on_button && pointer_on_button();
        if ((forced || held_over) && clear_record)
            clear_record();
        // Still uses members, so clear_record must not delete this cleaner.
        finish();
        return;
    }
    if (button != nullptr)
        button->setButtonText(caption_at(count));
}

void ChorusCleaner::finish()
{
    stopTimer();
    if (button != nullptr)
        button->setButtonText(original_caption);
}
}  // namespace velkora
