#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace velkora
{
// The keys held down, oldest first, one entry per note number, and the active
// slot: the most recent note-on that is still held, or none once that key was
// released. Owned by the synthesiser, read by the voice. Room for every note
// number is reserved up front, so the audio thread never grows it.
class NoteStack
{
public:
    static constexpr int NOTE_NUMBER_COUNT = 128;

    NoteStack();

    void push(const juce::MidiMessage& note_on);
    // Removes the oldest held entry of the message's note number and clears the
    // active slot if it holds that number.
    void remove(const juce::MidiMessage& message);
    // Removes every held entry of the key on the MIDI channel (1 to 16); -1
    // matches any key or channel. Answers whether the active slot was among them.
    bool remove_matching(int key, int channel);
    void clear();

    int get_held_count() const { return static_cast<int>(held_notes.size()); }
    // index 0 is the oldest.
    const juce::MidiMessage& get_held(int index) const { return held_notes[static_cast<std::size_t>(index)]; }
    // Null when no key is held.
    const juce::MidiMessage* get_newest() const { return held_notes.empty() ? nullptr : &held_notes.back(); }
    // Null when the slot is empty.
    const juce::MidiMessage* get_active() const { return active_slot ? &*active_slot : nullptr; }
    bool is_active_note(int note) const { return active_slot && active_slot->getNoteNumber() == note; }

private:
    std::vector<juce::MidiMessage> held_notes;
    std::optional<juce::MidiMessage> active_slot;
};
}  // namespace velkora
