/*
 * Checks the stack of held keys: a press adds a key, a release takes it out, and the newest press
 * also fills an active slot. Held keys and slot are separate state, so the slot can be empty while
 * keys are still held. Each test builds its own stack and reads it back after presses and
 * releases.
 */
#include "voice/NoteStack.h"

#include <gtest/gtest.h>

namespace velkora
{
namespace
{
juce::MidiMessage on(int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity));
}

juce::MidiMessage off(int note)
{
    return juce::MidiMessage::noteOff(1, note);
}

TEST(NoteStack, KeepsOneEntryPerNoteOldestFirstAndTheNewestInTheSlot)
{
    NoteStack stack;
    stack.push(on(60, 10));
    stack.push(on(64, 20));
    // The repeated note is dropped, so entry 0 keeps velocity 10 and 64 stays active.
    stack.push(on(60, 30));

    ASSERT_EQ(stack.get_held_count(), 2);
    EXPECT_EQ(stack.get_held(0).getNoteNumber(), 60);
    EXPECT_EQ(stack.get_held(0).getVelocity(), 10);
    EXPECT_EQ(stack.get_newest()->getNoteNumber(), 64);
    ASSERT_NE(stack.get_active(), nullptr);
    EXPECT_EQ(stack.get_active()->getNoteNumber(), 64);
}

TEST(NoteStack, ReleasingTheActiveKeyEmptiesTheSlotUntilTheNextPress)
{
    NoteStack stack;
    stack.push(on(60));
    stack.push(on(64));

    stack.remove(off(60));
    EXPECT_TRUE(stack.is_active_note(64));

    stack.remove(off(64));
    EXPECT_EQ(stack.get_held_count(), 0);
    EXPECT_EQ(stack.get_active(), nullptr);

    stack.push(on(67));
    stack.push(on(69));
    // 67 is still held but does not move back into the slot.
    stack.remove(off(69));
    EXPECT_EQ(stack.get_active(), nullptr);
    EXPECT_EQ(stack.get_newest()->getNoteNumber(), 67);

    stack.push(on(71));
    EXPECT_TRUE(stack.is_active_note(71));
}

TEST(NoteStack, RemovingAKeyThatIsNotHeldChangesNothing)
{
    NoteStack stack;
    stack.push(on(60));
    stack.remove(off(61));
    EXPECT_EQ(stack.get_held_count(), 1);
    EXPECT_TRUE(stack.is_active_note(60));
}
}  // namespace
}  // namespace velkora
