/*
 * Sets up the interface switches and fills the colour sets from a theme embedded in the program.
 * The theme is parsed as XML and read into the same structure that a later call would overwrite.
 */
#include "data/LookAndFeelSettings.h"

#include "data/ParameterNames.h"

#include "files/ThemeFiles.h"

#include "VelkoraResources.h"

namespace velkora
{
namespace
{
constexpr const char* PREFIX = "LF";
// The four return switches carry id 0, the value display id 1.
constexpr int RETURN_ID = 0;
constexpr int DISPLAY_ID = 1;

juce::String lf_name(int id, const char* label)
{
    return persistent_name(PREFIX, id, label);
}
}  // namespace

// The undo switch alone starts switched on. The theme is loaded in the body, when the colour sets
// it writes to already exist.
LookAndFeelSettings::LookAndFeelSettings()
    : is_global_user_return(false, lf_name(RETURN_ID, "is_global_user_return"),
                            single_short_name(PREFIX, "is_global_user_return"))
    , is_global_factory_return(false, lf_name(RETURN_ID, "is_global_factory_return"),
                               single_short_name(PREFIX, "is_global_factory_return"))
    , is_global_program_return(false, lf_name(RETURN_ID, "is_global_program_return"),
                               single_short_name(PREFIX, "is_global_program_return"))
    , is_global_undo_return(true, lf_name(RETURN_ID, "is_global_undo_return"),
                            single_short_name(PREFIX, "is_global_undo_return"))
    , show_values_always(false, lf_name(DISPLAY_ID, "show_values_always"),
                         single_short_name(PREFIX, "show_values_always"))
{
    load_default_theme();
}

// If the embedded text does not parse, the colours stay as they were: the built-in defaults during
// construction, or whatever was loaded before a later call.
void LookAndFeelSettings::load_default_theme()
{
    const auto document = juce::parseXML(
        juce::String::createStringFromData(VelkoraResources::DARK_vkcol, VelkoraResources::DARK_vkcolSize));
    if (document != nullptr)
        read_colours(*document, themes);
}
}  // namespace velkora
