#pragma once

#include <juce_core/juce_core.h>

namespace velkora
{
// Names that become file names (programs, themes) must stay inside their
// folder: empty, ".", "..", any path separator or control character is refused.
bool is_safe_file_name(const juce::String& name);

// Writes the document through a temporary file beside the target and renames it
// over the target, so a failed or interrupted write never destroys the old
// file. The format: standard header line, CR LF line ends, attributes wrapped
// at 60 columns. Answers whether the target now holds the document.
bool write_xml_safely(const juce::XmlElement& document, const juce::File& target);

// Writes text the same way.
bool write_text_safely(const juce::String& text, const juce::File& target);

// Parses a file; null when it is missing, not XML, or refused by the XML limits.
std::unique_ptr<juce::XmlElement> read_xml(const juce::File& file);

// The names (file names without extension) of the files matching the pattern
// directly in the folder, in natural order (digit runs compare by value);
// hidden files (leftover temporaries) are skipped.
juce::StringArray file_names_in(const juce::File& folder, const juce::String& pattern);

// name, else name + " - 1", " - 2", ... : the first for which file_for answers
// a file that does not exist.
juce::String unique_name(const juce::String& name, const std::function<juce::File(const juce::String&)>& file_for);

// Moves a file into the data folder's "Trash" folder under a name that
// overwrites nothing there; answers whether it moved.
bool move_to_trash(const juce::File& file);
}  // namespace velkora
