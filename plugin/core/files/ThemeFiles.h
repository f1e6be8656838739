#pragma once

#include "data/SectionTheme.h"

#include <juce_core/juce_core.h>

namespace velkora
{
// Adds a COLOURS child holding every slot of the nine sets as c_{set}_{slot}
// = lowercase hexadecimal ARGB without leading zeros. The MIDI-learn colour is
// never written.
void write_colours(juce::XmlElement& parent, const SectionThemes& themes);

// Reads the COLOURS child: c_{set}_{slot}, else the older {set}_{slot}, else
// the slot keeps its colour; ml_col sets the MIDI-learn colour (opaque red
// when absent). Without a COLOURS child nothing changes.
void read_colours(const juce::XmlElement& parent, SectionThemes& themes);

juce::String colour_text(std::uint32_t argb);
}  // namespace velkora
