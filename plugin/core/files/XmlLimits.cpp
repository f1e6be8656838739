#include "files/XmlLimits.h"

#include <algorithm>
#include <cstring>

namespace velkora
{
namespace
{
// The checks walk the characters the parser will see: its UTF-8 reader turns
// overlong byte sequences into ASCII markup, so raw bytes would not do.
using Text = juce::String::CharPointerType;

constexpr const char* DOCTYPE_OPEN = "<!DOCTYPE";
constexpr const char* HEXADECIMAL_REFERENCE_OPEN = "&#x";
constexpr const char* COMMENT_OPEN = "<!--";
constexpr const char* COMMENT_CLOSE = "-->";
constexpr const char* CDATA_OPEN = "<![CDATA[";
constexpr const char* CDATA_CLOSE = "]]>";
constexpr const char* INSTRUCTION_OPEN = "<?";
constexpr const char* INSTRUCTION_CLOSE = "?>";
constexpr const char* END_TAG_OPEN = "</";

// The framework's wrapped XML: magic number, text length, text.
constexpr juce::uint32 WRAPPED_XML_MAGIC = 0x21324356;
constexpr int WRAPPED_LENGTH_OFFSET = 4;
constexpr int WRAPPED_HEADER_BYTES = 8;

int length_of(const char* ascii)
{
    return static_cast<int>(std::strlen(ascii));
}

bool starts_with(Text at, const char* ascii)
{
    return juce::CharacterFunctions::compareUpTo(at, juce::CharPointer_ASCII(ascii), length_of(ascii)) == 0;
}

// False when the text ends first: the parser stops there too.
bool skip_past(Text& at, const char* terminator)
{
    const int found = at.indexOf(juce::CharPointer_ASCII(terminator));
    if (found < 0)
        return false;
    at += found + length_of(terminator);
    return true;
}

enum class StartTagEnd
{
    open,
    self_closed,
    interrupted,
    end_of_text,
};

// Walks the rest of a start tag. A '<' inside it is left for the caller; the
// element then counts as open, which can only overestimate the depth.
StartTagEnd skip_start_tag(Text& at)
{
    for (;;)
    {
        const juce::juce_wchar character = *at;
        if (character == 0)
            return StartTagEnd::end_of_text;
        if (character == '<')
            return StartTagEnd::interrupted;
        if (character == '>')
        {
            ++at;
            return StartTagEnd::open;
        }
        if (character == '/' && at[1] == '>')
        {
            at += 2;
            return StartTagEnd::self_closed;
        }
        ++at;
        if (character == '"' || character == '\'')
        {
            while (*at != character)
                if (at.getAndAdvance() == 0)
                    return StartTagEnd::end_of_text;
            ++at;
        }
    }
}

// The deepest element nesting, or a value past the limit as soon as one is met.
int deepest_nesting(Text at)
{
    int depth = 0;
    int deepest = 0;
    for (;;)
    {
        const juce::juce_wchar character = *at;
        if (character == 0)
            return deepest;
        if (character != '<')
        {
            ++at;
            continue;
        }
        if (starts_with(at, COMMENT_OPEN))
        {
            at += length_of(COMMENT_OPEN);
            if (!skip_past(at, COMMENT_CLOSE))
                return deepest;
        }
        else if (starts_with(at, CDATA_OPEN))
        {
            at += length_of(CDATA_OPEN);
            if (!skip_past(at, CDATA_CLOSE))
                return deepest;
        }
        else if (starts_with(at, INSTRUCTION_OPEN))
        {
            at += length_of(INSTRUCTION_OPEN);
            if (!skip_past(at, INSTRUCTION_CLOSE))
                return deepest;
        }
        else if (starts_with(at, END_TAG_OPEN))
        {
            at += length_of(END_TAG_OPEN);
            depth = std::max(0, depth - 1);
        }
        else
        {
            ++at;
            deepest = std::max(deepest, ++depth);
            if (deepest > xml_limits::MAX_NESTING_DEPTH)
                return deepest;
            const StartTagEnd end = skip_start_tag(at);
            if (end == StartTagEnd::end_of_text)
                return deepest;
            if (end == StartTagEnd::self_closed)
                --depth;
        }
    }
}

// The scan above trusts quotes and end tags, which the parser's entity
// handling can skip over; the parser can never open more elements than there
// are '<' characters, so their count bounds its recursion regardless.
bool has_few_enough_elements_and_attributes(Text at)
{
    int openings = 0;
    int attributes = 0;
    for (juce::juce_wchar character = at.getAndAdvance(); character != 0; character = at.getAndAdvance())
    {
        if (character == '<' && ++openings > xml_limits::MAX_MARKUP_OPENINGS)
            return false;
        if (character == '=' && ++attributes > xml_limits::MAX_ATTRIBUTES)
            return false;
    }
    return true;
}

// Inside an element the parser skips a processing instruction as white space,
// finds text behind it, steps back to the instruction and starts over, for
// ever. Only the declaration before the root is ours, so any instruction after
// the first start tag is refused.
bool has_instruction_after_first_element(Text at)
{
    for (;;)
    {
        const int found = at.indexOf(static_cast<juce::juce_wchar>('<'));
        if (found < 0)
            return false;
        at += found + 1;
        const juce::juce_wchar next = *at;
        if (next != '?' && next != '!')
            return at.indexOf(juce::CharPointer_ASCII(INSTRUCTION_OPEN)) >= 0;
    }
}

bool is_text_within_limits(const juce::String& text)
{
    const Text start = text.getCharPointer();
    // The parser's UTF-8 reader steps over a truncated multi-byte sequence
    // by the length its first byte announces, past the terminating zero.
    if (!juce::CharPointer_UTF8::isValidString(start.getAddress(), static_cast<int>(text.getNumBytesAsUTF8())))
        return false;
    // Entity definitions are the only way for the parser's input to outgrow
    // the text; no file of ours holds a DTD. The parser steps one character
    // past a hexadecimal character reference cut by the end of its text (or of
    // an entity it parses as markup), beyond the terminating zero; the
    // framework's writer only ever writes decimal ones.
    return !text.contains(DOCTYPE_OPEN) && !text.containsIgnoreCase(HEXADECIMAL_REFERENCE_OPEN)
           && !has_instruction_after_first_element(start)
           && has_few_enough_elements_and_attributes(start) && deepest_nesting(start) <= xml_limits::MAX_NESTING_DEPTH;
}
}  // namespace

bool is_xml_within_limits(const char* text, std::size_t bytes)
{
    if (bytes > xml_limits::MAX_DOCUMENT_BYTES)
        return false;
    if (text == nullptr || bytes == 0)
        return true;
    // Checked before the text becomes a string: the framework decodes a cut
    // sequence at the end by reading beyond it, so the string made here and
    // the one made for parsing could differ.
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(bytes)))
        return false;
    return is_text_within_limits(juce::String::fromUTF8(text, static_cast<int>(bytes)));
}

std::unique_ptr<juce::XmlElement> parse_xml_within_limits(const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > xml_limits::MAX_DOCUMENT_BYTES || !is_text_within_limits(text))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> read_xml_within_limits(const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return nullptr;
    juce::MemoryBlock bytes;
    if (in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(xml_limits::MAX_DOCUMENT_BYTES + 1))
        > xml_limits::MAX_DOCUMENT_BYTES)
        return nullptr;
    // UTF-16 by its byte order mark, else UTF-8, else Windows-1252: the parser
    // never meets a broken UTF-8 sequence from a file.
    return parse_xml_within_limits(
        juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize())));
}

bool is_wrapped_xml_within_limits(const void* data, int size)
{
    if (data == nullptr || size <= WRAPPED_HEADER_BYTES || juce::ByteOrder::littleEndianInt(data) != WRAPPED_XML_MAGIC)
        return false;
    const auto length =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, WRAPPED_LENGTH_OFFSET)));
    if (length <= 0)
        return false;
    return is_xml_within_limits(static_cast<const char*>(data) + WRAPPED_HEADER_BYTES,
                                static_cast<std::size_t>(std::min(size - WRAPPED_HEADER_BYTES, length)));
}
}  // namespace velkora
