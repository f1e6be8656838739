#pragma once

// Shared by the fuzz targets: a private home folder, and checks that abort, so
// that a broken invariant is recorded as a finding like a crash.

#include "data/VelkoraSynthData.h"
#include "parameters/Parameter.h"
#include "parameters/RuntimeNotifyer.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velkora::fuzz
{
[[noreturn]] inline void fail(const char* what, const juce::String& detail = {})
{
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

inline void check(bool condition, const char* what, const juce::String& detail = {})
{
    if (!condition)
        fail(what, detail);
}

// HOME and XDG_CONFIG_HOME (and so the data folder) point at a new folder
// under the temporary folder, removed at a normal exit: a target never reads
// or writes the real data folder, however it is started.
inline void use_temporary_home()
{
    static const std::string home = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkora-fuzz-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a temporary home");
        return pattern;
    }();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
}

inline std::string_view as_text(const std::uint8_t* bytes, std::size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

// Whether the text a reader makes of these file bytes (UTF-16 by its byte
// order mark, else UTF-8 or Windows-1252) holds the word in any case: the
// framework matches tag names ignoring case.
inline bool file_text_mentions(std::string_view bytes, const char* word)
{
    return juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size())).containsIgnoreCase(word);
}

// The file now holds exactly these bytes; an empty input leaves no file, as
// the framework deletes a file replaced by nothing.
inline void write_input(const juce::File& file, std::string_view bytes)
{
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithData(bytes.data(), bytes.size()))
        fail("cannot write the input file", file.getFullPathName());
}

// A reader never writes the file it reads.
inline void check_file_holds(const juce::File& file, std::string_view bytes)
{
    if (bytes.empty())
    {
        check(!file.exists(), "an empty input file came into being", file.getFullPathName());
        return;
    }
    juce::MemoryBlock held;
    check(file.loadFileAsData(held) && std::string_view(static_cast<const char*>(held.getData()), held.getSize()) == bytes,
          "the file read was changed", file.getFullPathName());
}

inline void check_in_range(const Parameter& parameter)
{
    const ParameterInfo& info = parameter.get_info();
    // The message is built only on failure: this runs for thousands of parameters per input.
    const float value = parameter.get_value();
    if (!(std::isfinite(value) && value >= info.min_value && value <= info.max_value))
        fail("value out of range", info.name + " = " + juce::String(value));
    if (!parameter.has_modulation())
        return;
    const float amount = parameter.get_modulation_amount();
    if (!(std::isfinite(amount) && amount >= -1.0f && amount <= 1.0f))
        fail("modulation amount out of range", info.name + " = " + juce::String(amount));
}

inline void check_in_range(const std::vector<Parameter*>& parameters)
{
    for (const Parameter* parameter : parameters)
        check_in_range(*parameter);
}

// Values and amounts, to tell that a refused load changed nothing.
using Snapshot = std::vector<std::pair<float, float>>;

inline Snapshot snapshot(const std::vector<Parameter*>& parameters)
{
    Snapshot values;
    values.reserve(parameters.size());
    for (const Parameter* parameter : parameters)
        values.emplace_back(parameter->get_value(), parameter->get_modulation_amount());
    return values;
}

// Compared bit for bit, so that NaN compares equal to itself.
inline bool same(const Snapshot& before, const Snapshot& after)
{
    return before.size() == after.size()
           && std::memcmp(before.data(), after.data(), before.size() * sizeof(Snapshot::value_type)) == 0;
}

// A master synth data without processor or editor, as the data layer's tests build it.
struct MasterData
{
    RuntimeNotifyer notifyer;
    VelkoraSynthData data{MASTER_DATA_ID, {.runtime_notifyer = &notifyer}};

    // The master's parameters and those of its eight morph copies, which a
    // program or state loads too.
    std::vector<Parameter*> with_copies() const
    {
        std::vector<Parameter*> parameters = data.get_all_parameters();
        for (int group = 0; group < MORPH_GROUP_COUNT; ++group)
            for (const VelkoraSynthData* copy : {&data.get_left_morph_data(group), &data.get_right_morph_data(group)})
                parameters.insert(parameters.end(), copy->get_all_parameters().begin(),
                                  copy->get_all_parameters().end());
        return parameters;
    }
};
}  // namespace velkora::fuzz
