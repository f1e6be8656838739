#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace velkora
{
// juce::XmlDocument recurses once per nesting level (in parsing and in
// freeing), expands DTD entities without bound, reads a whole file into memory
// and has faults that input can reach (see XmlLimits.cpp): a hostile
// program, theme, settings or MIDI file or state chunk could exhaust the stack
// or the heap, read past its text or hang the parser. The readers also look
// every parameter up among an element's attributes one by one, so attributes
// by the hundred thousand stall a load for minutes. Documents are checked
// against these limits before the parser sees them. Everything the plug-in
// writes lies far inside: the largest factory program is under 10 KB with nine
// elements two levels deep; a program with every parameter of the master and
// its eight copies away from its default is 128 KB with about 3000 attributes.
namespace xml_limits
{
constexpr std::size_t MAX_DOCUMENT_BYTES = 4 * 1024 * 1024;
constexpr int MAX_NESTING_DEPTH = 64;
// Each '<' may open an element, so this bounds the parser's depth whatever the
// scan misses: a level takes up to 500 bytes of stack in a release build and
// several KB under AddressSanitizer, and a host's thread may have only 1 MB.
constexpr int MAX_MARKUP_OPENINGS = 256;
// Each attribute needs an '='.
constexpr int MAX_ATTRIBUTES = 16384;
}  // namespace xml_limits

// Whether the parser may see this UTF-8 text: not too large, valid UTF-8, no
// DTD, no hexadecimal character reference, no processing instruction inside
// the elements, not too many elements or attributes, not nested too deeply.
// The parser stops at a zero byte, and so does the check.
bool is_xml_within_limits(const char* text, std::size_t bytes);

// Null when the text is refused or is not XML.
std::unique_ptr<juce::XmlElement> parse_xml_within_limits(const juce::String& text);

// Reads at most the size limit, so a huge or endless file (a device, a pipe) is
// refused without being read whole. Null when missing, refused or not XML.
// External entities are never resolved against the file system.
std::unique_ptr<juce::XmlElement> read_xml_within_limits(const juce::File& file);

// For the framework's wrapped state chunk (magic, length, UTF-8 text): whether
// its text may be parsed. False for data that is not such a chunk.
bool is_wrapped_xml_within_limits(const void* data, int size);
}  // namespace velkora
