#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velkora::clap_wrapper
{
// What CLAP asks of a plug-in beyond the framework's processor calls. A
// processor may implement it; the wrapper falls back to plain behaviour when
// it does not.
class ProcessorExtensions
{
public:
    virtual ~ProcessorExtensions() = default;

    // Audio thread, between blocks: a host's reset clears buffers and ends every
    // sounding note.
    virtual void reset_for_host() = 0;
    // Audio thread, while the block's events are read: a choke for key (-1 any)
    // on MIDI channel 1 to 16 (-1 any), placed into the block's MIDI at sample
    // so that it keeps its order with the notes.
    virtual void add_note_choke(juce::MidiBuffer& midi, int key, int channel, int sample) = 0;
    // The display text of any normalised value of a host index, and its inverse:
    // the text of a value reads back to a value with the same text.
    virtual juce::String text_for_value(int index, float normalised) = 0;
    virtual bool value_for_text(int index, const juce::String& text, float& normalised) = 0;
    // Main thread: restores a state chunk and answers whether it was taken.
    virtual bool restore_state(const void* data, int size) = 0;
};
}  // namespace velkora::clap_wrapper
