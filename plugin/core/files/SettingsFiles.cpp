/*
 * Keeps the session settings and the colour themes in XML files under the data folder. Settings go
 * out and come back as one document holding the restore time, the global parameters, the current
 * theme's name and the colours, while each theme has a file with colours alone. Colours pass
 * through the look-and-feel settings, and without these the colour methods do nothing. Methods
 * that take a theme name check it before using its file, and current_theme_name links the theme
 * methods to the saved session.
 */
#include "files/SettingsFiles.h"

#include "data/VelkoraSynthData.h"
#include "files/DataFolder.h"
#include "files/SafeFiles.h"
#include "files/ThemeFiles.h"

#include <algorithm>

namespace velkora
{
namespace
{
constexpr const char* SETTINGS_FILE = "session.vkcfg";
constexpr const char* SETTINGS_ROOT = "SETTINGS-1.0";
constexpr const char* THEME_ROOT = "THEME-1.0";
constexpr const char* THEMES_FOLDER = "Themes";
constexpr const char* THEME_EXTENSION = ".vkcol";
constexpr const char* THEME_PATTERN = "*.vkcol";
constexpr const char* RESTORE_TIME = "RESTORE_TIME_IN_MS";
constexpr const char* LAST_THEME = "LAST_THEME";
constexpr const char* LAST_SAMPLE = "LAST_SAMPLE";
// Becomes the current theme name when a theme is saved while none is current.
constexpr const char* MISSING_ORIGINAL = "SAVED AS - MISSING ORIGINAL";
// A stored restore time outside this range is a damaged file, not a wish.
constexpr int LONGEST_RESTORE_TIME_MS = 60000;
}  // namespace

SettingsFiles::SettingsFiles(VelkoraSynthData& owner)
    : data(owner)
{
}

juce::File SettingsFiles::settings_file()
{
    return data_folder().getChildFile(SETTINGS_FILE);
}

// Creates the folder if needed, so listing or checking a theme name also leaves it on disk.
juce::File SettingsFiles::themes_folder()
{
    const juce::File folder = data_folder().getChildFile(THEMES_FOLDER);
    folder.createDirectory();
    return folder;
}

juce::File SettingsFiles::theme_file(const juce::String& name)
{
    return themes_folder().getChildFile(name + THEME_EXTENSION);
}

// A leading dot is refused because the listing skips hidden files, and such a theme would not show
// up where dot files are hidden. The parent comparison also rejects names that resolve to another
// folder.
bool SettingsFiles::is_safe_theme_name(const juce::String& name)
{
    return is_safe_file_name(name) && !name.startsWith(".")
           && theme_file(name).getParentDirectory() == themes_folder();
}

bool SettingsFiles::delete_theme(const juce::String& name)
{
    return is_safe_theme_name(name) && move_to_trash(theme_file(name));
}

void SettingsFiles::write_colours(juce::XmlElement& element) const
{
    // The namespace is needed: inside the class the plain name finds this member, which hides the
    // free function.
    if (const LookAndFeelSettings* look_and_feel = data.get_look_and_feel_settings())
        velkora::write_colours(element, look_and_feel->themes);
}

void SettingsFiles::read_colours(const juce::XmlElement& element)
{
    if (LookAndFeelSettings* look_and_feel = data.get_look_and_feel_settings())
        velkora::read_colours(element, look_and_feel->themes);
}

// The reference points at the member list, so the next scan changes what an earlier caller still
// holds.
const juce::StringArray& SettingsFiles::scan_themes()
{
    theme_names = file_names_in(themes_folder(), THEME_PATTERN);
    return theme_names;
}

juce::String SettingsFiles::unique_theme_name(const juce::String& name) const
{
    return unique_name(name,
                       [](const juce::String& candidate)
                       {
                           return theme_file(candidate);
                       });
}

// Picks a free name instead of overwriting, and the new theme becomes current only once its file
// is written.
bool SettingsFiles::create_theme(const juce::String& name)
{
    if (!is_safe_theme_name(name))
        return false;
    const juce::String unique = unique_theme_name(name);
    juce::XmlElement document(THEME_ROOT);
    write_colours(document);
    if (!write_xml_safely(document, theme_file(unique)))
        return false;
    current_theme_name = unique;
    return true;
}

// Writes over the named file, unlike create_theme. A current theme name that is already set stays,
// whichever file is written.
bool SettingsFiles::save_theme(const juce::String& name)
{
    if (!is_safe_theme_name(name))
        return false;
    if (current_theme_name.isEmpty())
        current_theme_name = MISSING_ORIGINAL;
    juce::XmlElement document(THEME_ROOT);
    write_colours(document);
    return write_xml_safely(document, theme_file(name));
}

// The present colours and theme name stay untouched unless the file parses and carries the theme
// root.
bool SettingsFiles::load_theme(const juce::String& name)
{
    if (!is_safe_theme_name(name))
        return false;
    const auto document = read_xml(theme_file(name));
    if (document == nullptr || !document->hasTagName(THEME_ROOT))
        return false;
    read_colours(*document);
    current_theme_name = name;
    return true;
}

void SettingsFiles::save_settings()
{
    if (!data_folder().createDirectory())
        return;
    juce::XmlElement document(SETTINGS_ROOT);
    document.setAttribute(RESTORE_TIME, restore_time_ms);
    // Uses the program format, so a global parameter at its default leaves no attribute and reads
    // back as the default.
    for (const Parameter* parameter : data.get_global_parameters())
        ProgramLibrary::write_parameter(document, *parameter);
    document.setAttribute(LAST_THEME, current_theme_name);
    // The process-wide status text is not kept by this build: always empty.
    document.setAttribute(LAST_SAMPLE, juce::String());
    write_colours(document);
    write_xml_safely(document, settings_file());
}

void SettingsFiles::load_settings()
{
    // Comes before the early return, so a first start without a settings file still gets the
    // factory content.
    data.unpack_factory_content_once();
    const auto document = read_xml(settings_file());
    if (document == nullptr || !document->hasTagName(SETTINGS_ROOT))
        return;
    // Limits the stored time to the allowed range: 90000 becomes 60000 and -5 becomes 0.
    restore_time_ms = std::clamp(document->getIntAttribute(RESTORE_TIME, RESTORE_TIME_MS_DEFAULT), 0,
                                 LONGEST_RESTORE_TIME_MS);
    // LF_1_show_values_always is written with the settings but not read back from them.
    const LookAndFeelSettings* look_and_feel = data.get_look_and_feel_settings();
    // Null when there is no look and feel; the loop then skips nothing.
    const Parameter* show_values_always = look_and_feel != nullptr ? &look_and_feel->show_values_always : nullptr;
    for (Parameter* parameter : data.get_global_parameters())
        if (parameter != show_values_always)
            ProgramLibrary::read_parameter(*document, *parameter);
    // Has to follow the loop, which has just loaded the stereo value passed on here.
    data.set_stereo(data.stereo.get_value() != 0.0f);
    // Recording is never running when an instance starts.
    data.record.set_value(0.0f);
    // Restores the name alone. The colours come from the settings document and not from the
    // theme's file, so unsaved colour changes return and a deleted theme does no harm.
    current_theme_name = document->getStringAttribute(LAST_THEME, {});
    read_colours(*document);
}
}  // namespace velkora
