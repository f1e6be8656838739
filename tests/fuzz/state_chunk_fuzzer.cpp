// Bytes as a state chunk, restored along the processor's path: the guard, the
// framework's unwrapping, then read_from of the master synth data. The
// processor itself is left out: linking it means building every JUCE module
// (graphics, GUI, audio processors) under the fuzzer's instrumentation, several
// minutes more on CI for code that only hands the element on.

#include "FuzzSupport.h"

#include "files/XmlLimits.h"

#include <limits>

namespace
{
using namespace velkora;

constexpr const char* STATE_ROOT = "PROJECT-1.0";
constexpr const char* OLDER_STATE_ROOT = "Sorvanta";
constexpr const char* MODDED_PROGRAM_ATTRIBUTE = "MODDED_PROGRAM";
constexpr const char* NO_MODDED_PROGRAM = "1234567899876543212433442424678";
constexpr const char* ORIGINAL_PROGRAM_MARKER = "0RIGINAL WAS: ";
constexpr const char* STATE_ERROR_NAME = "ERROR: Could not load patch!";

// The framework's wrapped XML, unwrapped as juce::AudioProcessor::getXmlFromBinary does.
constexpr juce::uint32 WRAPPED_XML_MAGIC = 0x21324356;
constexpr int WRAPPED_LENGTH_OFFSET = 4;
constexpr int WRAPPED_HEADER_BYTES = 8;

std::unique_ptr<juce::XmlElement> xml_from_binary(const void* data, int size)
{
    if (size > WRAPPED_HEADER_BYTES && juce::ByteOrder::littleEndianInt(data) == WRAPPED_XML_MAGIC)
    {
        const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, WRAPPED_LENGTH_OFFSET)));
        if (length > 0)
            return juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(data) + WRAPPED_HEADER_BYTES,
                                                         juce::jmin(size - WRAPPED_HEADER_BYTES, length)));
    }
    return {};
}

fuzz::MasterData& master()
{
    static fuzz::MasterData instance;
    return instance;
}

// Resetting costs a program load; a refused chunk is checked to change no
// value, so only a chunk that was read needs one before the next input.
bool read_last_time = true;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::use_temporary_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    VelkoraSynthData& data = master().data;
    static const std::vector<Parameter*> parameters = master().with_copies();
    if (read_last_time)
        data.load_factory_default();
    const fuzz::Snapshot before = fuzz::snapshot(parameters);
    const juce::String name_before = data.get_program_display_name();

    const int chunk_size = static_cast<int>(size);
    const auto root = is_wrapped_xml_within_limits(bytes, chunk_size) ? xml_from_binary(bytes, chunk_size) : nullptr;
    const bool is_state = root != nullptr && (root->hasTagName(STATE_ROOT) || root->hasTagName(OLDER_STATE_ROOT));
    if (root == nullptr)
    {
        data.set_program_display_name(STATE_ERROR_NAME);
    }
    else if (is_state)
    {
        data.read_from(root.get());
        const juce::String modded = root->getStringAttribute(MODDED_PROGRAM_ATTRIBUTE, NO_MODDED_PROGRAM);
        if (modded != NO_MODDED_PROGRAM)
            data.set_program_display_name(ORIGINAL_PROGRAM_MARKER + modded);
    }

    read_last_time = is_state;
    fuzz::check_in_range(parameters);
    if (!is_state)
    {
        fuzz::check(fuzz::same(before, fuzz::snapshot(parameters)), "a refused chunk changed values");
        fuzz::check(data.get_program_display_name() == (root == nullptr ? juce::String(STATE_ERROR_NAME) : name_before),
                    "a refused chunk left the wrong name");
    }
    return 0;
}
