#pragma once

#include "voice/NoteStack.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velkora
{
class MidiControllerHandler;
class VelkoraSynthData;
class VelkoraSynthesiserSound;
class VelkoraSynthesiserVoice;

// The framework synthesiser with one voice and one sound. It keeps its own note
// stack, routes note-offs and pedals to the voice itself, and renders the whole
// block in one call after all of the block's MIDI has been handled.
class VelkoraSynthesizer : public juce::Synthesiser
{
public:
    static constexpr int INITIAL_PROGRAM_CHANGE = -3;

    // Takes ownership of voice and sound. midi_learn_router may be null.
    VelkoraSynthesizer(VelkoraSynthData* synth_data, VelkoraSynthesiserVoice* voice, VelkoraSynthesiserSound* sound,
                       MidiControllerHandler* midi_learn_router);

    // The processor's block entry: holds the synthesiser's lock for the whole block.
    void render_block(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int count);
    // sample is the event's position in the block.
    void handle_midi_event(const juce::MidiMessage& message, int sample);

    // Starts the single voice directly, without the framework's voice stealing.
    void noteOn(int midi_channel, int midi_note_number, float velocity) override;
    void handlePitchWheel(int midi_channel, int wheel_value) override;
    void handleController(int midi_channel, int controller_number, int controller_value) override;
    void handleSustainPedal(int midi_channel, bool is_down) override;
    void handleSostenutoPedal(int midi_channel, bool is_down) override;
    void handleSoftPedal(int midi_channel, bool is_down) override;
    void handleProgramChange(int midi_channel, int program_number) override;
    // Ends the matching held keys at once, without their release; the voice
    // returns to a key still held, as after a note-off.
    void choke(int key, int midi_channel);
    // A host's reset: every key is let go and the voice falls silent with a short fade.
    void end_all_notes();

    const NoteStack& get_note_stack() const { return note_stack; }
    VelkoraSynthesiserVoice* get_voice() const { return voice; }
    bool is_soft_pedal_down() const { return soft_pedal_down; }
    int get_last_program_change() const { return last_program_change; }

protected:
    // The framework's own entry takes the same route, at sample 0.
    void handleMidiEvent(const juce::MidiMessage& message) override;

private:
    void check_program_change();
    bool program_change_began_with_arp() const;
    void select_and_load_program(int program);

    MidiControllerHandler* midi_learn_router;
    VelkoraSynthData* synth_data;
    VelkoraSynthesiserVoice* voice;
    int last_program_change = INITIAL_PROGRAM_CHANGE;
    NoteStack note_stack;
    bool soft_pedal_down = false;
};
}  // namespace velkora
