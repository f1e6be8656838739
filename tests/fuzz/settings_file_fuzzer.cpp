// Bytes as the settings file, loaded by the settings loader of a master synth data.

#include "FuzzSupport.h"

#include "files/DataFolder.h"

namespace
{
constexpr const char* FIRST_USE_MARKER = "version.cfg";
constexpr const char* FIRST_USE_VERSION = "1.1";
constexpr const char* SETTINGS_ROOT = "SETTINGS-1.0";
constexpr const char* STARTING_THEME = "DARK";

velkora::fuzz::MasterData& master()
{
    static velkora::fuzz::MasterData instance;
    return instance;
}

// Back to what a new master holds, as far as settings reach: every global
// parameter read from an element without attributes takes its default.
void reset(velkora::VelkoraSynthData& data)
{
    const juce::XmlElement no_attributes(SETTINGS_ROOT);
    for (velkora::Parameter* parameter : data.get_global_parameters())
        velkora::VelkoraSynthData::read_parameter(no_attributes, *parameter);
    data.set_stereo(data.stereo.get_value() != 0.0f);
    data.set_current_theme_name(STARTING_THEME);
    velkora::LookAndFeelSettings& look = *data.get_look_and_feel_settings();
    look.themes = velkora::SectionThemes();
    look.load_default_theme();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velkora::fuzz::use_temporary_home();
    // Marks the first use as done: unpacking the factory banks is not what is fuzzed here.
    const juce::File marker = velkora::data_folder().getChildFile(FIRST_USE_MARKER);
    if (!marker.getParentDirectory().createDirectory() || !marker.replaceWithText(FIRST_USE_VERSION))
        velkora::fuzz::fail("cannot write the first-use marker");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace velkora;
    const std::string_view input = fuzz::as_text(bytes, size);
    VelkoraSynthData& data = master().data;
    reset(data);
    const fuzz::Snapshot before = fuzz::snapshot(data.get_global_parameters());
    const int restore_time_before = data.get_restore_time_ms();

    const juce::File file = VelkoraSynthData::settings_file();
    fuzz::write_input(file, input);
    data.load_settings();

    fuzz::check_file_holds(file, input);
    fuzz::check_in_range(data.get_global_parameters());
    fuzz::check(data.get_restore_time_ms() >= 0, "negative restore time", juce::String(data.get_restore_time_ms()));
    fuzz::check(data.record.get_value() == 0.0f, "recording is on after loading settings");
    if (!fuzz::file_text_mentions(input, SETTINGS_ROOT))
    {
        fuzz::check(fuzz::same(before, fuzz::snapshot(data.get_global_parameters())),
                    "settings without a settings root changed values");
        fuzz::check(data.get_current_theme_name() == STARTING_THEME, "settings without a settings root changed the theme");
        fuzz::check(data.get_restore_time_ms() == restore_time_before,
                    "settings without a settings root changed the restore time");
    }
    return 0;
}
