/*
 * Plays one voice from a block's MIDI. render_block runs the events that fall inside the block
 * through handle_midi_event, renders the block in one call, then handles the events left at or
 * past its end. Held keys live in note_stack, which the voice reads through a pointer, so a key
 * has to be pushed before the voice is started for it. Methods that reach the voice take the
 * synthesiser's lock, which is re-entrant, so they can be called both from within render_block and
 * on their own.
 */
#include "voice/VelkoraSynthesizer.h"

#include "voice/MidiControllerHandler.h"
#include "voice/NoteChoke.h"
#include "voice/VelkoraSynthesiserSound.h"
#include "voice/VelkoraSynthesiserVoice.h"

#include "data/VelkoraSynthData.h"

namespace velkora
{
namespace
{
constexpr int BANK_SELECT_CONTROLLER = 0;
constexpr int SUSTAIN_CONTROLLER = 64;
constexpr int SOSTENUTO_CONTROLLER = 66;
constexpr int SOFT_CONTROLLER = 67;
// Controller values above this press a pedal.
constexpr int PEDAL_UP_MAXIMUM = 63;
// JUCE numbers MIDI channels from 1 and reports 0 for a message that has none, so a channel has to
// pass this range before it can index an array.
constexpr int FIRST_CHANNEL = 1;
constexpr int LAST_CHANNEL = 16;
}  // namespace

VelkoraSynthesizer::VelkoraSynthesizer(VelkoraSynthData* data, VelkoraSynthesiserVoice* single_voice,
                                       VelkoraSynthesiserSound* sound, MidiControllerHandler* router)
    : midi_learn_router(router)
    , synth_data(data)
    , voice(single_voice)
{
    // The base class deletes the voice, and the pointer kept here is a plain alias. The voice must
    // therefore stay in the base class's list for as long as this object is used.
    addVoice(voice);
    addSound(sound);
    // The voice keeps the address of a member. Members are destroyed before the base class deletes
    // the voice, so the voice's destructor must not touch the stack.
    voice->set_note_stack(&note_stack);
}

// A MidiBuffer is sorted by position, so the first loop can stop at the first event beyond the
// block. With count 64 and events at 10, 63 and 64, the first two act before rendering and the
// third after it, to be heard in the next block. With count 0 nothing is rendered and the second
// loop handles everything.
void VelkoraSynthesizer::render_block(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int count)
{
    const juce::ScopedLock hold(lock);
    // Comes before the events so that envelopes released by a program change belong to older
    // notes, not to one that starts in this block.
    check_program_change();
    // Key events must see this block's clock, not the previous block's.
    voice->update_clock();

    auto event = midi.cbegin();
    const auto end = midi.cend();
    if (count > 0)
    {
        // Every event of the block takes effect before its first sample.
        for (; event != end && (*event).samplePosition < count; ++event)
        {
            const auto metadata = *event;
            // Events with a negative position are dropped, here and in the loop below.
            if (metadata.samplePosition >= 0)
                handle_midi_event(metadata.getMessage(), metadata.samplePosition);
        }
        renderVoices(buffer, 0, count);
    }
    // Continues with the same iterator, so no event is handled twice.
    for (; event != end; ++event)
    {
        const auto metadata = *event;
        if (metadata.samplePosition >= 0)
            handle_midi_event(metadata.getMessage(), metadata.samplePosition);
    }
}

void VelkoraSynthesizer::check_program_change()
{
    // The counter is tested for difference, not order: several changes between two blocks count as
    // one. The start value of -3 makes the first block see a change unless the counter itself
    // reads -3.
    const int counter = synth_data->get_program_change_counter();
    if (counter == last_program_change)
        return;
    // Stored before the arp test, so a change that releases nothing is still used up and is not
    // looked at again in the next block.
    last_program_change = counter;
    if (program_change_began_with_arp())
        voice->release_all_envelopes();
}

bool VelkoraSynthesizer::program_change_began_with_arp() const
{
    return synth_data->get_arp_was_running();
}

// The order of the tests matters. JUCE treats a note-on with velocity 0 as a note-off, so it takes
// the release branch. All-notes-off and all-sound-off are controller messages too, and would end
// up in handleController if that test came first. The sample position matters to the note-off
// branch alone.
void VelkoraSynthesizer::handle_midi_event(const juce::MidiMessage& message, int sample)
{
    const int channel = message.getChannel();
    if (message.isNoteOn())
    {
        // noteOn does not push the key itself, so calling it directly starts the voice without a
        // held key on the stack.
        note_stack.push(message);
        noteOn(channel, message.getNoteNumber(), message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        voice->release_note(message, sample);
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        // The voice ignores stopNote, so this does not cut the sound.
        allNotesOff(channel, true);
    }
    else if (message.isPitchWheel())
    {
        // The base class passes this stored value to the voice when a note starts, so a wheel
        // moved between notes still counts. Channel 1 goes to index 0 and channel 16 to index 15.
        if (channel >= FIRST_CHANNEL && channel <= LAST_CHANNEL)
            lastPitchWheelValues[channel - FIRST_CHANNEL] = message.getPitchWheelValue();
        handlePitchWheel(channel, message.getPitchWheelValue());
    }
    else if (message.isAftertouch())
    {
        handleAftertouch(channel, message.getNoteNumber(), message.getAfterTouchValue());
    }
    else if (message.isChannelPressure())
    {
        handleChannelPressure(channel, message.getChannelPressureValue());
    }
    else if (message.isController())
    {
        handleController(channel, message.getControllerNumber(), message.getControllerValue());
    }
    else if (message.isProgramChange())
    {
        handleProgramChange(channel, message.getProgramChangeNumber());
    }
    else if (const auto note_choke = NoteChoke::from_message(message))
    {
        choke(note_choke->key, note_choke->channel);
    }
}

void VelkoraSynthesizer::handleMidiEvent(const juce::MidiMessage& message)
{
    handle_midi_event(message, 0);
}

void VelkoraSynthesizer::noteOn(int midi_channel, int midi_note_number, float velocity)
{
    const juce::ScopedLock hold(lock);
    for (auto* sound : sounds)
        if (sound->appliesToNote(midi_note_number) && sound->appliesToChannel(midi_channel))
            startVoice(voice, sound, midi_channel, midi_note_number, velocity);
}

// The channel is ignored: with a single voice, the latest wheel message from any channel bends it.
void VelkoraSynthesizer::handlePitchWheel(int, int wheel_value)
{
    const juce::ScopedLock hold(lock);
    voice->pitchWheelMoved(wheel_value);
}

void VelkoraSynthesizer::handleController(int midi_channel, int controller_number, int controller_value)
{
    // A value of 63 still means pedal up, and 64 is the first that means down.
    const bool pedal_down = controller_value > PEDAL_UP_MAXIMUM;
    switch (controller_number)
    {
        // Bank select ends here so that it never reaches the MIDI learn router.
        case BANK_SELECT_CONTROLLER:
            return;
        case SUSTAIN_CONTROLLER:
            handleSustainPedal(midi_channel, pedal_down);
            return;
        case SOSTENUTO_CONTROLLER:
            handleSostenutoPedal(midi_channel, pedal_down);
            return;
        case SOFT_CONTROLLER:
            handleSoftPedal(midi_channel, pedal_down);
            return;
        default:
            if (midi_learn_router != nullptr)
                midi_learn_router->handle_controller(midi_channel, controller_number, controller_value);
            return;
    }
}

void VelkoraSynthesizer::handleSustainPedal(int, bool is_down)
{
    const juce::ScopedLock hold(lock);
    voice->set_sustain_pedal(is_down);
}

void VelkoraSynthesizer::handleSostenutoPedal(int, bool is_down)
{
    const juce::ScopedLock hold(lock);
    voice->set_sostenuto_pedal(is_down);
}

void VelkoraSynthesizer::handleSoftPedal(int, bool is_down)
{
    soft_pedal_down = is_down;
}

// With keys 60 and 64 held, choking 64 takes it off the stack and the voice goes back to 60.
// Choking the last held key leaves no newest key, so the voice itself is choked. A key that is not
// held matters only when nothing is held and the voice last played it; otherwise the call returns
// and the sound goes on.
void VelkoraSynthesizer::choke(int key, int midi_channel)
{
    const juce::ScopedLock hold(lock);
    const bool active_choked = note_stack.remove_matching(key, midi_channel);
    // A released key may still ring out; it is choked by its own key or a wildcard.
    const bool ringing_choked = key < 0 || key == voice->get_last_key();
    if (!active_choked && !(note_stack.get_held_count() == 0 && ringing_choked))
        return;
    if (const juce::MidiMessage* newest = note_stack.get_newest())
        voice->start_internal(newest->getNoteNumber(), newest->getFloatVelocity(), 0, true, false, true);
    else
        voice->choke();
}

void VelkoraSynthesizer::end_all_notes()
{
    const juce::ScopedLock hold(lock);
    // Cleared before the voice is told, so the voice finds no held key to return to.
    note_stack.clear();
    voice->end_all_notes();
}

void VelkoraSynthesizer::handleProgramChange(int, int program_number)
{
    // A repeated program change for the current program costs no file access.
    if (program_number != synth_data->get_current_program())
        select_and_load_program(program_number);
}

// Reads a program file on the audio thread, as the design accepts for a MIDI
// program change: the one place where a block allocates and does I/O.
void VelkoraSynthesizer::select_and_load_program(int program)
{
    // The selection may not take effect, so the current program is read back and a file is loaded
    // only if it is the one asked for.
    synth_data->select_program(program);
    if (synth_data->get_current_program() == program)
        synth_data->load_selected_program();
}
}  // namespace velkora
