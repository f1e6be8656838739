// Bytes as a program file in bank A, loaded by the master synth data.

#include "FuzzSupport.h"

namespace
{
constexpr const char* BANK = "A";
constexpr const char* PROGRAM = "Fuzzed";

velkora::fuzz::MasterData& master()
{
    // A master with its eight copies is costly to build: once for the run.
    static velkora::fuzz::MasterData instance;
    return instance;
}

// Resetting costs a program load; a refused load is checked to change nothing,
// so only a load that took needs one before the next input.
bool loaded_last_time = true;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velkora::fuzz::use_temporary_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace velkora;
    const std::string_view input = fuzz::as_text(bytes, size);
    VelkoraSynthData& data = master().data;
    static const std::vector<Parameter*> parameters = master().with_copies();
    if (loaded_last_time)
        data.load_factory_default();

    const juce::File file = VelkoraSynthData::program_file(BANK, PROGRAM);
    fuzz::write_input(file, input);
    const fuzz::Snapshot before = fuzz::snapshot(parameters);
    const juce::String name_before = data.get_program_display_name();

    const bool loaded = data.load_program(BANK, PROGRAM);
    loaded_last_time = loaded;

    fuzz::check_file_holds(file, input);
    fuzz::check_in_range(parameters);
    if (loaded)
    {
        fuzz::check(fuzz::file_text_mentions(input, "PROJECT-1.0") || fuzz::file_text_mentions(input, "Sorvanta"),
                    "a program loaded without a program root");
    }
    else
    {
        fuzz::check(fuzz::same(before, fuzz::snapshot(parameters)), "a refused program changed values");
        fuzz::check(data.get_program_display_name() == name_before, "a refused program changed the name");
    }
    return 0;
}
