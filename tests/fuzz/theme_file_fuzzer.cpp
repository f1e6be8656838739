// Bytes as a colour theme file, loaded by the master synth data.

#include "FuzzSupport.h"

#include <cstring>

namespace
{
// Serves as the file's name and as the expected current theme after a load. It must differ from
// STARTING_THEME, or the name check could not tell a load from a refusal.
constexpr const char* THEME = "Fuzzed";
constexpr const char* STARTING_THEME = "DARK";

velkora::fuzz::MasterData& master()
{
    static velkora::fuzz::MasterData instance;
    return instance;
}

// Compares the MIDI learn colour and the colours of each section; a change to anything else in the
// themes would go unnoticed.
bool same_colours(const velkora::SectionThemes& a, const velkora::SectionThemes& b)
{
    if (a.midi_learn_colour != b.midi_learn_colour)
        return false;
    for (int set = 0; set < velkora::SectionThemes::SECTION_COUNT; ++set)
        if (a[set].colours != b[set].colours)
            return false;
    return true;
}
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
    LookAndFeelSettings& settings = *data.get_look_and_feel_settings();
    // Every input starts from the same themes and name, whatever an earlier file loaded.
    settings.themes = SectionThemes();
    settings.load_default_theme();
    data.set_current_theme_name(STARTING_THEME);
    // A copy, taken after the reset and before the load, so that it shows what a refused file must
    // leave in place.
    const SectionThemes before = settings.themes;

    const juce::File file = VelkoraSynthData::theme_file(THEME);
    fuzz::write_input(file, input);
    const bool loaded = data.load_theme(THEME);

    fuzz::check_file_holds(file, input);
    // A refused file may still mention the root, so the word is demanded only of a loaded one.
    if (loaded)
    {
        fuzz::check(data.get_current_theme_name() == THEME, "a loaded theme is not the current one");
        fuzz::check(fuzz::file_text_mentions(input, "THEME-1.0"), "a theme loaded without a theme root");
    }
    else
    {
        fuzz::check(data.get_current_theme_name() == STARTING_THEME, "a refused theme changed the theme name");
        fuzz::check(same_colours(before, settings.themes), "a refused theme changed colours");
    }
    return 0;
}
