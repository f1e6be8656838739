/*
 * Keeps the held keys in press order and, beside them, the key that counts as active. Pushing a
 * key that is not yet held makes it active. Releasing the active key empties the slot even while
 * older keys stay down, and the newest held entry is then the one to fall back to.
 */
#include "voice/NoteStack.h"

#include <algorithm>

namespace velkora
{
NoteStack::NoteStack()
{
    held_notes.reserve(NOTE_NUMBER_COUNT);
}

void NoteStack::push(const juce::MidiMessage& note_on)
{
    const int note = note_on.getNoteNumber();
    const auto same_note = [note](const juce::MidiMessage& held) { return held.getNoteNumber() == note; };
    // A repeated note-on for a held key is ignored, so the first message keeps its place and
    // velocity.
    if (std::any_of(held_notes.begin(), held_notes.end(), same_note))
        return;

    held_notes.push_back(note_on);
    if (!active_slot)
    {
        active_slot = note_on;
        return;
    }
    const int active_note = active_slot->getNoteNumber();
    const auto holds_active = [active_note](const juce::MidiMessage& held)
    { return held.getNoteNumber() == active_note; };
    if (std::any_of(held_notes.rbegin(), held_notes.rend(), holds_active))
        active_slot = note_on;
}

void NoteStack::remove(const juce::MidiMessage& message)
{
    // The number alone decides; the channel of the note-off plays no part.
    const int note = message.getNoteNumber();
    const auto found = std::find_if(held_notes.begin(), held_notes.end(),
                                    [note](const juce::MidiMessage& held) { return held.getNoteNumber() == note; });
    if (found != held_notes.end())
        held_notes.erase(found);
    if (is_active_note(note))
        active_slot.reset();
}

bool NoteStack::remove_matching(int key, int channel)
{
    const auto matches = [key, channel](const juce::MidiMessage& held)
    { return (key < 0 || held.getNoteNumber() == key) && (channel < 0 || held.getChannel() == channel); };
    // The entries left keep their order, so the last one is still the newest.
    held_notes.erase(std::remove_if(held_notes.begin(), held_notes.end(), matches), held_notes.end());
    if (!active_slot || !matches(*active_slot))
        return false;
    active_slot.reset();
    return true;
}

void NoteStack::clear()
{
    held_notes.clear();
    active_slot.reset();
}
}  // namespace velkora
