#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
// The plug-in's folder for banks, themes, settings, MIDI assignments and the
// crash log: "Quillfen/Velkora/" under the user's application-data folder.
juce::File data_folder();
}  // namespace velkora
