// The guard in front of the XML parser for state chunks: the framework's
// wrapped text (magic, length, UTF-8 text, zero byte) as the processor gets it.

#include "files/XmlLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velkora
{
namespace
{
constexpr std::uint32_t WRAPPED_XML_MAGIC = 0x21324356;

std::string wrapped(const std::string& text, std::uint32_t length_field, std::uint32_t magic = WRAPPED_XML_MAGIC)
{
    std::string chunk(8, '\0');
    for (int byte = 0; byte < 4; ++byte)
    {
        chunk[static_cast<std::size_t>(byte)] = static_cast<char>((magic >> (8 * byte)) & 0xff);
        chunk[static_cast<std::size_t>(4 + byte)] = static_cast<char>((length_field >> (8 * byte)) & 0xff);
    }
    return chunk + text + '\0';
}

std::string wrapped(const std::string& text)
{
    return wrapped(text, static_cast<std::uint32_t>(text.size() + 1));
}

std::string repeated(const std::string& part, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += part;
    return text;
}

std::string nested(int depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

TEST(XmlLimits, WrappedStateTextIsCheckedBeforeParsing)
{
    const std::string state = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PROJECT-1.0 MODDED_PROGRAM=\"B\u00e4ss\"/>";
    const std::string deep = "<PROJECT-1.0>" + nested(xml_limits::MAX_NESTING_DEPTH) + "</PROJECT-1.0>";
    struct Case
    {
        const char* name;
        std::string chunk;
        bool accepted;
    };
    const Case cases[] = {
        {"a saved state", wrapped(state), true},
        {"nested to the limit", wrapped("<PROJECT-1.0>" + nested(xml_limits::MAX_NESTING_DEPTH - 1) + "</PROJECT-1.0>"),
         true},
        {"nested past the limit", wrapped(deep), false},
        // Only the bytes present count, as when unwrapping.
        {"length field past the data", wrapped(state, 1u << 30), true},
        {"deep text beyond the length field", wrapped(deep, 13), true},
        // The parser would step over the zero byte behind a cut sequence.
        {"cut multi-byte sequence", wrapped("<PROJECT-1.0 MODDED_PROGRAM=\"\xed"), false},
        // Decoding it would read beyond the data.
        {"cut sequence ending the data", wrapped("<PROJECT-1.0 MODDED_PROGRAM=\"1\xf4").substr(0, 8 + 31), false},
        // Overlong UTF-8 for '<' reads as '<' to the parser.
        {"overlong markup", wrapped("<PROJECT-1.0>" + repeated("\xc0\xbc" "a>", xml_limits::MAX_NESTING_DEPTH)), false},
        {"cut hexadecimal character reference", wrapped("<PROJECT-1.0 MODDED_PROGRAM=\"&#x4"), false},
        {"decimal character reference", wrapped("<PROJECT-1.0 MODDED_PROGRAM=\"&#52;\"/>"), true},
        {"DTD", wrapped("<!DOCTYPE a [<!ENTITY e \"x\">]><PROJECT-1.0 MODDED_PROGRAM=\"&e;\"/>"), false},
        {"not wrapped", wrapped(state, static_cast<std::uint32_t>(state.size() + 1), 0x12345678), false},
        {"zero length", wrapped(state, 0), false},
        {"negative length", wrapped(state, 0x80000000u), false},
    };
    for (const Case& example : cases)
        EXPECT_EQ(is_wrapped_xml_within_limits(example.chunk.data(), static_cast<int>(example.chunk.size())),
                  example.accepted)
            << example.name;
    EXPECT_FALSE(is_wrapped_xml_within_limits(nullptr, 100));
}
}  // namespace
}  // namespace velkora
