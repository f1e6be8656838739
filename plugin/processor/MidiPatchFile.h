#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velkora
{
class MidiFeedbackSink;
class VelkoraSynthData;

// The controller assignments are global: every instance shares them through
// "patch.midi" in the data folder, never through programs or the host's state.

juce::File midi_patch_file();

// Controller n on channel 1 is n (1 to 127), on channel 2 it is 128 + n.
bool is_storable_controller_number(int number);

// The document: per program parameter, then per global parameter, the
// controller number and the parameter it was learned together with.
std::unique_ptr<juce::XmlElement> midi_patch_to_xml(const VelkoraSynthData& data);

// A missing, unreadable or foreign file changes nothing; an entry that makes no
// sense (bad or out-of-range number, unknown linked parameter) is skipped alone.
// Never writes the file.
void load_midi_patch(const juce::File& file, const VelkoraSynthData& data, MidiFeedbackSink& processor);

// Through a temporary file, so a failed write leaves the old file whole.
bool save_midi_patch(const juce::File& file, const VelkoraSynthData& data);
}  // namespace velkora
