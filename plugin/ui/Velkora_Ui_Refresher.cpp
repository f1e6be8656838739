/*
 * Keeps a list of raw, non-owning pointers and refreshes them in registration order on each timer
 * tick. The lock guards the list itself, while the refresh calls run outside it.
 */
#include "Velkora_Ui_Refresher.h"

#include "Velkora_Ui_Refreshable.h"

#include <algorithm>

namespace velkora
{
Velkora_Ui_Refresher::Velkora_Ui_Refresher(VelkoraAudioProcessor& owner, UiLookAndFeel& look, MidiLearnRouter& router,
                                           VelkoraSynthData& data, VelkoraSynthesiserVoice& synth_voice)
    : processor(owner)
    , look_and_feel(look)
    , midi_learn_router(router)
    , synth_data(data)
    , voice(synth_voice)
{
}

Velkora_Ui_Refresher::~Velkora_Ui_Refresher()
{
    // Ends the callbacks before the list and its lock are destroyed.
    stopTimer();
}

void Velkora_Ui_Refresher::add(Velkora_Ui_Refreshable* refreshable)
{
    const juce::ScopedLock scoped(lock);
    refreshables.push_back(refreshable);
}

void Velkora_Ui_Refresher::remove(Velkora_Ui_Refreshable* refreshable)
{
    const juce::ScopedLock scoped(lock);
    // A pointer that is not in the list is ignored, which lets objects be destroyed normally after
    // clear().
    refreshables.erase(std::remove(refreshables.begin(), refreshables.end(), refreshable), refreshables.end());
}

void Velkora_Ui_Refresher::clear()
{
    const juce::ScopedLock scoped(lock);
    refreshables.clear();
}

int Velkora_Ui_Refresher::registered_count() const
{
    const juce::ScopedLock scoped(lock);
    return static_cast<int>(refreshables.size());
}

void Velkora_Ui_Refresher::timerCallback()
{
    // By index, re-reading the list each step: a refresh may open a popup
    // (appended, refreshed this tick) or close one (its successor waits a tick).
    for (std::size_t i = 0;; ++i)
    {
        Velkora_Ui_Refreshable* next = nullptr;
        {
            const juce::ScopedLock scoped(lock);
            if (i >= refreshables.size())
                break;
            next = refreshables[i];
        }
        // With A, B and C listed, if B removes itself at index 1, C moves to index 1 while the
        // loop goes on to 2.
        next->refresh();
    }
}
}  // namespace velkora
